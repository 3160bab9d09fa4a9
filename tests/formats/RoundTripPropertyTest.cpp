// Random entry lists for every writable kind, from fixed seeds: what the writer is given
// reads back under the kind's name rule with the same sizes, order and bytes, and a
// rename or move followed by a rebuild keeps every byte.

#include "containers/ContainerKinds.h"
#include "containers/EditLists.h"
#include "containers/NameCompare.h"
#include "containers/Opener.h"
#include "containers/Rebuild.h"
#include "formats/FormatKinds.h"
#include "formats/FormatTestSupport.h"
#include "support/NoticeRecorder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace quiver {
namespace {

using test::Below;
using test::TFormatKind;
using test::TNamedData;
using test::TRandom;
using test::TTempDir;

class RoundTripPropertyTest : public ::testing::TestWithParam<TFormatKind> {
protected:
    // Entries with random names and data; sizes 0, 32768 and 32769 always among them,
    // and some names given again, with letters folded to lower case.
    std::vector<TNamedData> RandomEntries(TRandom& random)
    {
        std::vector<std::size_t> sizes = {0, 32768, 32769};
        for (std::size_t n = Below(random, 6); n > 0; --n)
            sizes.push_back(Below(random, 3) == 0 ? 1 + Below(random, 70000) : Below(random, 300));
        std::shuffle(sizes.begin(), sizes.end(), random);
        std::vector<TNamedData> entries;
        for (std::size_t size : sizes) {
            std::string name;
            if (!entries.empty() && Below(random, 4) == 0) {
                name = entries[Below(random, entries.size())].Name;
                std::transform(name.begin(), name.end(), name.begin(),
                               [&](char c) { return Below(random, 2) ? FoldCase(c) : c; });
            } else {
                name = GetParam().RandomName(random);
            }
            std::string data(size, '\0');
            for (char& c : data)
                c = static_cast<char>(random());
            entries.push_back({name, data});
        }
        return entries;
    }

    std::string Path() const { return dir.File(GetParam().FileName); }

    TTempDir dir;
    test::TNoticeRecorder notices;
};

INSTANTIATE_TEST_SUITE_P(WritableKinds, RoundTripPropertyTest, ::testing::ValuesIn(test::WritableKinds()),
                         test::KindLabel);

TEST_P(RoundTripPropertyTest, WrittenEntriesReadBackAndSurviveARenameAndARebuild)
{
    const TFormatKind& kind = GetParam();
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TRandom random(seed);
        const std::vector<TNamedData> given = RandomEntries(random);

        test::WriteEntries(*FindContainerKind(kind.Kind)->Creator(Path()), given);
        std::unique_ptr<TContainerFile> container = CreateContainer(Path());
        ASSERT_EQ(container->Kind(), kind.Kind);
        std::vector<TNamedData> expected;
        for (const TNamedData& entry : given)
            expected.push_back({kind.WrittenName(entry.Name), entry.Data});
        ASSERT_EQ(test::ListedEntries(*container), expected);

        // Rename or move a few entries, each to a name nothing else has: in place
        // where the kind can, through a rebuild where it cannot.
        std::vector<TRenameItem> renames;
        std::vector<TRebuildItem> renamedRebuild;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const TFileInfo* info = container->Files().Info(i);
            if (Below(random, 2) == 0) {
                renamedRebuild.push_back({expected[i].Name, info, {}});
                continue;
            }
            // No extension: a WAD lump name holds none.
            std::string fresh = "r" + std::to_string(i) + (kind.Kind == ckWAD ? "" : ".dat");
            if (container->HasDirs())
                fresh = "Moved" + std::to_string(i) + "\\" + FileNamePart(expected[i].Name);
            renames.push_back({fresh, container->Files().Info(i)});
            renamedRebuild.push_back({fresh, info, {}});
            expected[i].Name = kind.RenamedName ? kind.RenamedName(fresh) : kind.WrittenName(fresh);
        }
        const std::string before = test::ReadFile(Path());
        if (kind.RenamedName) {
            ASSERT_TRUE(container->RenameFiles(renames));
            EXPECT_EQ(test::ReadFile(Path()).size(), before.size());
        } else {
            RebuildContainer(*container, renamedRebuild);
            container = CreateContainer(Path());
        }
        ASSERT_EQ(test::ListedEntries(*container), expected);

        // A rebuild in a shuffled order without one entry keeps every other byte, the
        // stored names included: no name rule applies to them again.
        std::vector<std::size_t> order(expected.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        order.pop_back();
        std::vector<TRebuildItem> rebuild;
        std::vector<TNamedData> rebuilt;
        for (std::size_t i : order) {
            rebuild.push_back({expected[i].Name, container->Files().Info(i), {}});
            rebuilt.push_back(expected[i]);
        }
        const std::string beforeRebuild = test::ReadFile(Path());
        RebuildContainer(*container, rebuild);
        EXPECT_EQ(test::ListedEntries(*CreateContainer(Path())), rebuilt);
        EXPECT_EQ(test::ReadFile(BackupName(Path())), beforeRebuild);
    }
    EXPECT_TRUE(notices.Notices.empty());
}

}  // namespace
}  // namespace quiver
