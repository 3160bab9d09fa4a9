// Containers cut short, as a half-finished download leaves them, and entries whose data
// runs past the end of their file: every kind opens with the entries it still holds
// whole or fails with an error naming the file, a cut never reads as sound, and an entry
// that is not whole never hands out bytes as if it were. The cut files are read from
// memory.

#include "containers/Errors.h"
#include "containers/Opener.h"
#include "formats/FormatKinds.h"
#include "formats/FormatTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace quiver {
namespace {

using test::TFormatKind;

// An entry read the way extraction reads it: Fsize bytes through CopyFileData.
std::string Extract(TContainerFile& container, const TFileInfo* info)
{
    std::unique_ptr<TFile> file = container.OpenFilebyFI(info);
    TMemoryFile sink("sink");
    CopyFileData(*file, sink, file->Fsize());
    return sink.Bytes();
}

struct TRecord {
    std::string Name;
    std::int64_t Offset;
    std::int64_t Size;
};

std::vector<TRecord> Records(const TContainerFile& container)
{
    std::vector<TRecord> records;
    for (const TFileEntry& entry : container.Files())
        records.push_back({std::string(entry.Name), entry.Info->Offset, entry.Info->Size});
    return records;
}

class TruncationTest : public ::testing::TestWithParam<TFormatKind> {};

INSTANTIATE_TEST_SUITE_P(AllKinds, TruncationTest, ::testing::ValuesIn(test::FormatKinds()), test::KindLabel);

TEST_P(TruncationTest, EveryPrefixOpensWithItsWholeEntriesNeverAsSoundOrFailsNamingTheFile)
{
    const TFormatKind& kind = GetParam();
    const std::string whole = kind.Writable ? test::WrittenBy(kind.Kind, kind.TruncationSample) : kind.LaidOutSample();
    const std::string name = kind.FileName;
    const std::vector<TRecord> full = Records(*CreateContainer(name, whole));
    ASSERT_EQ(full.size(), 3u);

    for (std::size_t length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE("first " + std::to_string(length) + " of " + std::to_string(whole.size()) + " bytes");
        std::unique_ptr<TContainerFile> container;
        try {
            container = CreateContainer(name, whole.substr(0, length));
        } catch (const EQuiverError& error) {
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
            continue;
        }
        // What is listed is what was written, from the start, record for record.
        const std::vector<TRecord> listed = Records(*container);
        ASSERT_LE(listed.size(), full.size());
        // A cut never passes as sound: the read notes damage, or an entry is cut short,
        // as the check command tells.
        const bool entryCut = std::any_of(listed.begin(), listed.end(), [&](const TRecord& record) {
            return record.Size > static_cast<std::int64_t>(length) - record.Offset;
        });
        if (length == whole.size()) {
            EXPECT_EQ(container->Damage(), "");
        } else {
            EXPECT_TRUE(!container->Damage().empty() || entryCut) << "the cut reads as sound";
        }
        for (std::size_t i = 0; i < listed.size(); ++i) {
            const TRecord& record = listed[i];
            EXPECT_EQ(record.Name, full[i].Name);
            EXPECT_EQ(record.Offset, full[i].Offset);
            EXPECT_EQ(record.Size, full[i].Size);
            const TFileInfo* info = container->Files().Info(i);
            // An empty entry reaches no byte, so it is whole wherever it points.
            if (record.Size == 0 || record.Offset + record.Size <= static_cast<std::int64_t>(length)) {
                EXPECT_EQ(Extract(*container, info),
                          whole.substr(static_cast<std::size_t>(record.Offset), static_cast<std::size_t>(record.Size)))
                    << record.Name;
                continue;
            }
            try {
                Extract(*container, info);
                ADD_FAILURE() << record.Name << " was extracted though it is cut";
            } catch (const EQuiverError& error) {
                EXPECT_NE(std::string(error.what()).find(name + ">" + record.Name), std::string::npos) << error.what();
            }
        }
    }
}

// Entries whose data runs past the end of the file or starts before it, beside sound
// ones, for every kind that stores offsets.
class OverrunTest : public ::testing::TestWithParam<TFormatKind> {
protected:
    test::TTempDir dir;
};

INSTANTIATE_TEST_SUITE_P(KindsWithOffsets, OverrunTest,
                         ::testing::ValuesIn(test::FormatKinds([](const TFormatKind& kind) {
                             return kind.Overrun != nullptr;
                         })),
                         test::KindLabel);

TEST_P(OverrunTest, AnEntryOutsideTheFileFailsNamingItAndTheSoundOnesStillExtract)
{
    const std::string name = GetParam().FileName;
    const std::string bytes = GetParam().Overrun();
    const std::string soundData = "01234567";
    auto container = CreateContainer(name, bytes);
    ASSERT_EQ(container->Files().Count(), 3u);
    // Looked up with case ignored, named in errors as stored.
    auto stored = [&](const char* entry) {
        return std::string(container->Files().Name(container->Files().IndexOf(entry)));
    };

    // The sound entry first: its bytes are what the copy buffer holds when the cut one
    // is read, and none of them may come out as the cut entry's data.
    EXPECT_EQ(Extract(*container, container->GetFileInfo("SOUND")), soundData);
    for (const char* entry : {"CUT", "BEFORE"}) {
        try {
            std::string data = Extract(*container, container->GetFileInfo(entry));
            ADD_FAILURE() << entry << " gave " << data.size() << " bytes";
        } catch (const EQuiverError& error) {
            EXPECT_NE(std::string(error.what()).find(name + ">" + stored(entry)), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(Extract(*container, container->GetFileInfo("SOUND")), soundData);

    // The same through a nested path, which names a file on disk.
    const std::string path = dir.File(name);
    test::WriteFile(path, bytes);
    TMemoryFile nested("nested");
    auto sound = OpenFileByPath(path + ">" + stored("SOUND"));
    CopyFileData(*sound, nested, sound->Fsize());
    EXPECT_EQ(nested.Bytes(), soundData);
    auto cut = OpenFileByPath(path + ">" + stored("CUT"));
    EXPECT_THROW(CopyFileData(*cut, nested, cut->Fsize()), EQuiverError);
    ClearOpenContainers();
}

}  // namespace
}  // namespace quiver
