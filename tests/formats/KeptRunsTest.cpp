// A rebuild hands the kept entries whose data lie back to back in the old file to the
// writer as runs, copied at once. Whatever the old file's layout, the new file must be
// the one the writer makes of the same entries added one by one, and a damaged entry
// must fail the rebuild with the words it fails with alone.

#include "containers/ContainerKinds.h"
#include "containers/Errors.h"
#include "containers/Opener.h"
#include "containers/Rebuild.h"
#include "formats/FormatKinds.h"
#include "formats/FormatTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quiver {
namespace {

using test::ListedEntries;
using test::Pattern;
using test::ReadFile;
using test::TFormatKind;
using test::TNamedData;
using test::TPlaced;
using test::TTempDir;
using test::WriteFile;

std::int32_t Length(const std::string& data)
{
    return static_cast<std::int32_t>(data.size());
}

const std::string Data = Pattern(211200, 5);

// Runs long enough for the kernel's copy, a zero-size entry inside a run, a gap, an
// entry stored before the ones listed ahead of it, one that shares another's bytes,
// and a zero-size entry at the very end.
const std::vector<TPlaced> Layout = {
    {"first.dat", 0, 70000},       {"empty.dat", 70000, 0}, {"second.dat", 70000, 5000},  {"third.dat", 75100, 40000},
    {"fourth.dat", 115100, 30000}, {"early.dat", 10, 200},  {"fifth.dat", 145100, 66000}, {"sixth.dat", 211100, 100},
    {"again.dat", 211100, 100},    {"tail.dat", 211200, 0},
};

// The first difference, rather than two long strings.
void ExpectSameBytes(const std::string& actual, const std::string& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    auto [at, _] = std::mismatch(actual.begin(), actual.end(), expected.begin());
    EXPECT_TRUE(at == actual.end()) << "the bytes differ from offset " << (at - actual.begin());
}

// LFD keeps a block header before each entry's data, so its entries never lie back to
// back and it has no case here.
class KeptRunsTest : public ::testing::TestWithParam<TFormatKind> {
protected:
    std::string Path() const { return dir.File(GetParam().FileName); }

    std::unique_ptr<TContainerFile> Open(const std::vector<TPlaced>& entries)
    {
        WriteFile(Path(), GetParam().Placed(entries, Data));
        return CreateContainer(Path());
    }

    TTempDir dir;
};

TEST_P(KeptRunsTest, ARebuildWritesTheFileOfTheEntriesAddedOneByOne)
{
    const std::string big = dir.File("big.new"), small = dir.File("small.new");
    WriteFile(big, Pattern(90000, 7));
    WriteFile(small, "small");
    constexpr int Big = -1, Small = -2;
    struct TRebuildCase {
        const char* Name;
        std::vector<int> Items;  // positions in the listing, or a new file
    };
    const TRebuildCase cases[] = {
        {"every entry kept", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"one taken out of a run, new files between and after", {0, 1, 3, 4, Big, 5, 6, 7, 8, 9, Small}},
        {"kept in reverse order", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
    };
    for (const TRebuildCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TContainerFile> container = Open(Layout);
        const std::vector<TNamedData> listed = ListedEntries(*container);
        std::vector<TRebuildItem> items;
        std::vector<TNamedData> expected;
        for (int item : c.Items) {
            if (item >= 0) {
                const auto position = static_cast<std::size_t>(item);
                items.push_back({listed[position].Name, container->Files().Info(position), {}});
                expected.push_back(listed[position]);
            } else {
                const std::string& path = item == Big ? big : small;
                items.push_back({FileNamePart(path), nullptr, path});
                expected.push_back({FileNamePart(path), ReadFile(path)});
            }
        }
        RebuildContainer(*container, items);
        ExpectSameBytes(ReadFile(Path()), test::WrittenBy(GetParam().Kind, expected));
    }
}

TEST_P(KeptRunsTest, ADamagedEntryInARunFailsTheRebuildAsItFailsAlone)
{
    // fourth.dat follows third.dat back to back.
    const TPlaced damages[] = {
        {"fourth.dat", 115100, Length(Data) - 115100 + 100000},
        {"fourth.dat", 115100, -5},
    };
    for (const TPlaced& damaged : damages) {
        SCOPED_TRACE(damaged.Size);
        std::vector<TPlaced> layout = Layout;
        layout[4] = damaged;
        std::unique_ptr<TContainerFile> container = Open(layout);
        const std::string original = ReadFile(Path());
        std::string alone;
        try {
            test::RewriteContainer(*container, dir.File("alone" + PathExt(GetParam().FileName)));
        } catch (const EQuiverError& error) {
            alone = error.what();
        }
        ASSERT_NE(alone.find(">fourth.dat: "), std::string::npos) << alone;
        std::vector<TRebuildItem> items;
        for (std::size_t i = 0; i < container->Files().Count(); ++i)
            items.push_back({std::string(container->Files().Name(i)), container->Files().Info(i), {}});
        try {
            RebuildContainer(*container, items);
            ADD_FAILURE() << "no error";
        } catch (const EQuiverError& error) {
            EXPECT_EQ(error.what(), Path() + " was not changed: " + alone);
        }
        EXPECT_EQ(ReadFile(Path()), original);
    }
}

INSTANTIATE_TEST_SUITE_P(WritableKinds, KeptRunsTest,
                         ::testing::ValuesIn(test::FormatKinds([](const TFormatKind& kind) {
                             return kind.Writable && kind.Placed != nullptr;
                         })),
                         test::KindLabel);

TEST(KeptRuns, EveryEntryOfALongRunIsToldToProgressInOrder)
{
    // More back-to-back bytes than one run takes, so the copy goes in several.
    const std::int32_t part = 3 * 1024 * 1024;
    const std::string data = Pattern(3 * part + 10, 9);
    const std::vector<TPlaced> layout = {
        {"a.dat", 0, part}, {"b.dat", part, part}, {"c.dat", 2 * part, part}, {"d.dat", 3 * part, 10}};
    TTempDir dir;
    const std::string path = dir.File("pak0.pak");
    WriteFile(path, test::BuildPakPlaced(layout, data));
    std::unique_ptr<TContainerFile> container = CreateContainer(path);
    const std::vector<TNamedData> listed = ListedEntries(*container);
    std::vector<TRebuildItem> items;
    for (std::size_t i = 0; i < listed.size(); ++i)
        items.push_back({listed[i].Name, container->Files().Info(i), {}});
    std::vector<std::size_t> told;
    RebuildContainer(*container, items, [&](std::size_t done, std::size_t total) {
        EXPECT_EQ(total, items.size());
        told.push_back(done);
    });
    EXPECT_EQ(told, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    ExpectSameBytes(ReadFile(path), test::WrittenBy(ckPAK, listed));
}

}  // namespace
}  // namespace quiver
