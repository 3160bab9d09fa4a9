// The edits every writable kind goes through: a new empty container, an add, a
// replacement, a delete, each ending in a container that lists the right bytes and a
// backup that holds the previous ones.

#include "containers/ContainerKinds.h"
#include "containers/EditLists.h"
#include "containers/Errors.h"
#include "containers/NameCompare.h"
#include "containers/Opener.h"
#include "containers/Rebuild.h"
#include "formats/FormatKinds.h"
#include "formats/FormatTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quiver {
namespace {

using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

class EditAllKindsTest : public ::testing::TestWithParam<test::TFormatKind> {
protected:
    std::string NewEmptyContainer()
    {
        std::string path = dir.File(GetParam().FileName);
        auto creator = FindContainerKind(GetParam().Kind)->Creator(path);
        creator->PrepareHeader({});
        creator->Finish();
        return path;
    }

    std::vector<std::string> Contents(TContainerFile& container)
    {
        std::vector<std::string> data;
        for (const TFileEntry& entry : container.Files())
            data.push_back(test::ReadAll(*container.OpenFilebyFI(entry.Info)));
        return data;
    }

    TTempDir dir;
};

TEST_P(EditAllKindsTest, AddReplaceAndDeleteKeepEveryOtherByte)
{
    std::string path = NewEmptyContainer();
    auto container = CreateContainer(path);
    ASSERT_EQ(container->Files().Count(), 0u);

    std::filesystem::create_directory(dir.Path() / "in");
    std::string big = test::Pattern(70000, 1), small = "small", other = test::Pattern(32768, 2);
    WriteFile(dir.File("in/first.txt"), big);
    WriteFile(dir.File("in/second.txt"), small);
    WriteFile(dir.File("in/empty.txt"), "");
    container->AddFiles({dir.File("in/first.txt"), dir.File("in/second.txt"), dir.File("in/empty.txt")});
    EXPECT_EQ(Contents(*container), (std::vector<std::string>{big, small, ""}));

    std::string beforeReplace = ReadFile(path);
    WriteFile(dir.File("in/second.txt"), other);
    container->AddFiles({dir.File("in/second.txt")});
    if (GetParam().ReplacesByFileName)
        EXPECT_EQ(Contents(*container), (std::vector<std::string>{big, other, ""}));
    else
        EXPECT_EQ(Contents(*container), (std::vector<std::string>{big, small, "", other}));
    EXPECT_EQ(ReadFile(BackupName(path)), beforeReplace);

    std::string beforeDelete = ReadFile(path);
    RebuildContainer(*container, MakeDeleteRebuildList(*container, {container->Files().Info(0)}));
    container = CreateContainer(path);
    EXPECT_EQ(Contents(*container).front(), GetParam().ReplacesByFileName ? other : small);
    EXPECT_EQ(container->Files().Count(), GetParam().ReplacesByFileName ? 2u : 3u);
    EXPECT_EQ(ReadFile(BackupName(path)), beforeDelete);

    for (const auto& file : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_NE(file.path().extension(), ".tmp") << file.path();
}

TEST_P(EditAllKindsTest, AFailedAddLeavesTheContainerAsItWas)
{
    std::string path = NewEmptyContainer();
    auto container = CreateContainer(path);
    WriteFile(dir.File("keep.txt"), "keep");
    container->AddFiles({dir.File("keep.txt")});
    std::string before = ReadFile(path);
    EXPECT_THROW(container->AddFiles({dir.File("missing.txt")}), EQuiverError);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(Contents(*CreateContainer(path)), std::vector<std::string>{"keep"});
}

// A stream over shared bytes in memory that counts the writes made through it.
class TCountingFile final : public TFile {
public:
    TCountingFile(std::unique_ptr<TMemoryFile> file, int& writes) : FFile(std::move(file)), FWrites(writes) {}
    std::string GetFullName() const override { return FFile->GetFullName(); }
    std::string GetShortName() const override { return FFile->GetShortName(); }
    std::int64_t Fread(void* buffer, std::int64_t count) override { return FFile->Fread(buffer, count); }
    std::int64_t Fwrite(const void* buffer, std::int64_t count) override
    {
        ++FWrites;
        return FFile->Fwrite(buffer, count);
    }
    std::int64_t Fsize() override { return FFile->Fsize(); }
    std::int64_t Fpos() override { return FFile->Fpos(); }
    void Fseek(std::int64_t position) override { FFile->Fseek(position); }

private:
    std::unique_ptr<TMemoryFile> FFile;
    int& FWrites;
};

TEST_P(EditAllKindsTest, RenamesInPlaceGoToTheFileInOneWrite)
{
    // A kill between two writes would leave some of the names given and not others.
    if (!GetParam().CanRename)
        GTEST_SKIP() << GetParam().Name << " containers are not renamed in place";
    std::string path = dir.File(GetParam().FileName);
    {
        auto creator = FindContainerKind(GetParam().Kind)->Creator(path);
        test::WriteEntries(*creator, {{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}, {"d.txt", "d"}});
    }
    TMemoryFile bytes(path, ReadFile(path));
    int writes = 0;
    auto container = FindContainerKind(GetParam().Kind)->Reader(path, [&]() -> std::unique_ptr<TFile> {
        return std::make_unique<TCountingFile>(bytes.Reopen(), writes);
    });
    const TFileList& files = container->Files();
    ASSERT_TRUE(container->RenameFiles({{"x.txt", files.Info(0)}, {"y.txt", files.Info(1)}, {"z.txt", files.Info(3)}}));
    EXPECT_EQ(writes, 1);
    auto reread = CreateContainer(GetParam().FileName, bytes.Bytes());
    EXPECT_EQ(test::EntryNames(*reread),
              (std::vector<std::string>{GetParam().RenamedName("x.txt"), GetParam().RenamedName("y.txt"),
                                        GetParam().WrittenName("c.txt"), GetParam().RenamedName("z.txt")}));
}

INSTANTIATE_TEST_SUITE_P(WritableKinds, EditAllKindsTest, ::testing::ValuesIn(test::WritableKinds()), test::KindLabel);

TEST(EditDirectoryKinds, AddedFilesGoToTheirKindsSubdirectory)
{
    struct Case {
        ContainerKind Kind;
        const char* FileName;
        const char* Expected;
    };
    for (const Case& c : {Case{ckPAK, "pak0.pak", "progs\\grunt.mdl"}, Case{ckGOO, "jk.goo", "cog\\door.cog"}}) {
        TTempDir dir;
        std::string path = dir.File(c.FileName);
        auto creator = FindContainerKind(c.Kind)->Creator(path);
        creator->PrepareHeader({});
        creator->Finish();
        auto container = CreateContainer(path);
        std::string file = dir.File(std::string(c.Expected).substr(std::string(c.Expected).find('\\') + 1));
        WriteFile(file, "data");
        RebuildContainer(*container, MakeAddRebuildList(*container, ExpandAddList({file}, container->Kind())));
        container = CreateContainer(path);
        ASSERT_EQ(container->Files().Count(), 1u);
        EXPECT_TRUE(SameText(container->Files().Name(0), c.Expected)) << container->Files().Name(0);
        EXPECT_EQ(container->Dirs().Count(), 1u);
    }
}

TEST(EditReadOnlyKind, AWadIsNeverRewritten)
{
    TTempDir dir;
    std::string path = dir.File("doom.wad");
    std::string bytes =
        test::TByteBuilder().Str("PWAD").LE32(1).LE32(16).Str("abcd").LE32(12).LE32(4).Fixed("LUMP", 8).Text();
    WriteFile(path, bytes);
    auto container = CreateContainer(path);
    WriteFile(dir.File("new.txt"), "new");
    try {
        container->AddFiles({dir.File("new.txt")});
        FAIL();
    } catch (const EQuiverError& error) {
        EXPECT_NE(std::string(error.what()).find("read only"), std::string::npos) << error.what();
    }
    // Also where no temporary file could be made, the refusal is the one the user needs.
    struct TUnwritableDirectory : TRebuildFileSystem {
        bool CreateNewFile(const std::string& path) override { throw EInOutError(ioAccessDenied, path); }
    } unwritable;
    try {
        RebuildContainer(*container, MakeDeleteRebuildList(*container, {container->Files().Info(0)}), {}, unwritable);
        FAIL();
    } catch (const EQuiverError& error) {
        EXPECT_NE(std::string(error.what()).find("WAD containers are read only"), std::string::npos) << error.what();
    }
    EXPECT_EQ(ReadFile(path), bytes);
    EXPECT_FALSE(std::filesystem::exists(BackupName(path)));
}

}  // namespace
}  // namespace quiver
