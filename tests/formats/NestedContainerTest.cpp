// An entry reached by a nested path is a file of its own: it is judged and opened as a
// container by its own bytes, and nothing is read from the entries stored after it.

#include "containers/Errors.h"
#include "containers/Opener.h"
#include "formats/FormatTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quiver {
namespace {

using test::TByteBuilder;
using test::TTempDir;
using test::WriteFile;

// A GOB holding the entries back to back from offset 8, its directory after them.
std::string OuterGob(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string data;
    TByteBuilder directory;
    directory.LE32(static_cast<std::int32_t>(entries.size()));
    for (const auto& [name, bytes] : entries) {
        directory.LE32(static_cast<std::int32_t>(8 + data.size())).LE32(static_cast<std::int32_t>(bytes.size()));
        directory.Fixed(name, 13);
        data += bytes;
    }
    return TByteBuilder().Str("GOB\n").LE32(static_cast<std::int32_t>(8 + data.size())).Str(data).Text() +
           directory.Text();
}

class NestedContainerTest : public ::testing::Test {
protected:
    void SetUp() override { ClearOpenContainers(); }
    void TearDown() override { ClearOpenContainers(); }

    std::string Outer(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        std::string path = dir.File("outer.gob");
        WriteFile(path, OuterGob(entries));
        return path;
    }

    TTempDir dir;
};

TEST_F(NestedContainerTest, AShortEntryIsJudgedByItsOwnBytesNotByTheEntryAfterIt)
{
    std::string outer =
        Outer({{"tiny.dat", "PA"}, {"next.dat", "CK and more"}, {"tiny.gob", "GO"}, {"last", "B 1234"}});
    EXPECT_EQ(GetContainerType(outer + ">tiny.dat"), ckNone);
    EXPECT_EQ(GetContainerType(outer + ">tiny.gob"), ckGOB);
    EXPECT_EQ(GetContainerType(outer + ">next.dat"), ckNone);
}

TEST_F(NestedContainerTest, AHeaderCutByTheEntrysEndFailsAsOnDisk)
{
    const std::string cut = TByteBuilder().Str("PWAD").LE16(1).Text();
    const std::string outer = Outer({{"x.wad", cut}, {"after.dat", TByteBuilder().LE16(0).LE32(12).Text()}});
    WriteFile(dir.File("x.wad"), cut);
    for (const std::string& path : {outer + ">x.wad", dir.File("x.wad")}) {
        try {
            CreateContainer(path);
            ADD_FAILURE() << path << " opened";
        } catch (const EQuiverError& error) {
            EXPECT_EQ(error.what(), path + " is damaged: the file ends inside its 12-byte header");
        }
    }
}

TEST_F(NestedContainerTest, AnEntryOfAContainerInAnEntryEndsWhereThatEntryEnds)
{
    // The inner GOB's CUT claims 100 bytes, running past the end of the inner GOB; the
    // outer file goes on with after.dat, whose bytes must not be handed out as CUT's.
    const std::string inner = TByteBuilder()
                                  .Str("GOB\n")
                                  .LE32(8 + 4)
                                  .Str("good")
                                  .LE32(2)
                                  .LE32(8)
                                  .LE32(4)
                                  .Fixed("GOOD", 13)
                                  .LE32(8)
                                  .LE32(100)
                                  .Fixed("CUT", 13)
                                  .Text();
    const std::string outer = Outer({{"inner.gob", inner}, {"after.dat", test::Pattern(100)}});
    auto container = CreateContainer(outer + ">inner.gob");
    ASSERT_EQ(container->Files().Count(), 2u);
    EXPECT_EQ(test::ReadEntry(*container, "GOOD"), "good");

    std::unique_ptr<TFile> cut = container->OpenFile("CUT");
    TMemoryFile sink("sink");
    try {
        CopyFileData(*cut, sink, cut->Fsize());
        ADD_FAILURE() << "CUT was extracted whole";
    } catch (const EQuiverError& error) {
        EXPECT_NE(std::string(error.what()).find(outer + ">inner.gob>CUT"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace quiver
