// The WAD reader against real data: Debian's freedoom package ships two IWADs with
// thousands of lumps, a THINGS lump (and others) in every map and zero-sized markers.

#include "containers/ByteIO.h"
#include "containers/EditLists.h"
#include "containers/NameCompare.h"
#include "containers/Opener.h"
#include "containers/Rebuild.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace quiver {
namespace {

class FreedoomWad : public testing::TestWithParam<const char*> {};

TEST_P(FreedoomWad, EveryLumpIsListedAndReachedThroughItsOwnRecord)
{
    const std::string path = test::FindFreedoomWad(GetParam());
    if (path.empty())
        GTEST_SKIP() << GetParam() << " not found: install Debian's freedoom package";

    const std::string bytes = test::ReadFile(path);
    // Reads a little-endian 32-bit number straight from the file's bytes, so the expected values
    // don't come from the reader under test. The header holds the lump count at byte 4 and the
    // directory's offset at byte 8.
    auto field = [&](std::size_t at) { return GetLE32(reinterpret_cast<const unsigned char*>(bytes.data()) + at); };
    const std::int32_t count = field(4);
    const std::int32_t directory = field(8);

    std::unique_ptr<TContainerFile> wad = CreateContainer(path);
    ASSERT_GT(count, 1000);
    // The loop below indexes Files() up to the count in the header, so a shorter list has to end
    // the test here.
    ASSERT_EQ(wad->Files().Count(), static_cast<std::size_t>(count));

    std::size_t things = 0;
    std::size_t markers = 0;
    // Distinct THINGS contents. A reader that resolved records by name would open the first THINGS
    // every time and leave a single element here.
    std::set<std::string> thingsContents;
    for (std::int32_t i = 0; i < count; ++i) {
        // A directory record takes 16 bytes: data offset at 0, size at 4, name at 8. With the
        // directory at 1000, record 3 starts at 1048.
        const std::size_t record = static_cast<std::size_t>(directory) + 16 * static_cast<std::size_t>(i);
        const std::string nameField = bytes.substr(record + 8, 8);
        // A name of eight characters has no zero byte: find then gives npos and substr keeps the
        // whole field.
        const std::string name = nameField.substr(0, nameField.find('\0'));
        const TFileEntry& entry = wad->Files()[static_cast<std::size_t>(i)];
        ASSERT_EQ(entry.Name, name) << i;

        std::unique_ptr<TFile> lump = wad->OpenFilebyFI(entry.Info);
        ASSERT_EQ(lump->Fsize(), field(record + 4)) << name;
        std::string data(static_cast<std::size_t>(lump->Fsize()), '\0');
        ASSERT_EQ(lump->Fread(data.data(), lump->Fsize()), lump->Fsize()) << name;
        // Compared inside ASSERT_TRUE so that a mismatch prints the name and index and not the
        // binary data of the lump.
        ASSERT_TRUE(data == bytes.substr(static_cast<std::size_t>(field(record)), data.size())) << name << " " << i;

        if (name == "THINGS") {
            ++things;
            thingsContents.insert(data);
        }
        markers += data.empty();
    }
    // Every map has its own THINGS; a lookup by name finds the first.
    EXPECT_GT(things, 20u);
    EXPECT_GT(thingsContents.size(), things / 2);
    const std::size_t firstThings = wad->Files().IndexOf("things");
    ASSERT_NE(firstThings, TFileList::npos);
    EXPECT_EQ(wad->GetFileInfo("Things"), wad->Files().Info(firstThings));
    // No lump before the found index may match in any letter case, which proves that the lookup
    // stopped at the first.
    for (std::size_t i = 0; i < firstThings; ++i)
        EXPECT_FALSE(SameText(wad->Files().Name(i), "THINGS"));
    EXPECT_GT(markers, 10u);
}

INSTANTIATE_TEST_SUITE_P(Freedoom, FreedoomWad, testing::Values("freedoom1.wad", "freedoom2.wad"));

// A lump as the directory of a WAD's bytes gives it: its name and its data.
std::vector<test::TNamedData> LumpsOf(const std::string& bytes)
{
    auto field = [&](std::size_t at) {
        return static_cast<std::size_t>(GetLE32(reinterpret_cast<const unsigned char*>(bytes.data()) + at));
    };
    std::vector<test::TNamedData> lumps;
    for (std::size_t i = 0; i < field(4); ++i) {
        const std::size_t record = field(8) + 16 * i;
        const std::string name = bytes.substr(record + 8, 8);
        // A zero-sized marker gives empty data here. substr throws if the offset lies past the end
        // of the bytes.
        lumps.push_back({name.substr(0, name.find('\0')), bytes.substr(field(record), field(record + 4))});
    }
    return lumps;
}

TEST(FreedoomEdit, ADeleteAndAnAddLeaveEveryOtherLumpByteIdenticalAndInPlace)
{
    const std::string source = test::FindFreedoomWad("freedoom2.wad");
    if (source.empty())
        GTEST_SKIP() << "freedoom2.wad not found: install Debian's freedoom package";
    test::TTempDir dir;
    const std::string path = dir.File("freedoom2.wad");
    // The edits replace the file at path, so they work on a copy and leave the installed IWAD
    // alone.
    std::filesystem::copy_file(source, path);
    const std::vector<test::TNamedData> original = LumpsOf(test::ReadFile(path));

    std::unique_ptr<TContainerFile> wad = CreateContainer(path);
    // The second map's THINGS: a name that a lookup would find elsewhere first.
    std::size_t deleted = wad->Files().IndexOf("MAP02") + 1;
    ASSERT_EQ(wad->Files().Name(deleted), "THINGS");
    RebuildContainer(*wad, MakeDeleteRebuildList(*wad, {wad->Files().Info(deleted)}));
    // Opened again so that the positions below count the list without the deleted lump.
    wad = CreateContainer(path);
    test::WriteFile(dir.File("flat.raw"), test::Pattern(64 * 64, 3));
    const std::size_t flatsEnd = NamespaceEndPosition(*wad, "F");
    RebuildContainer(*wad, MakeInsertRebuildList(*wad, flatsEnd, ExpandAddList({dir.File("flat.raw")}, ckWAD)));

    std::vector<test::TNamedData> expected = original;
    // The same order as the edits: flatsEnd was taken after the delete, so inserting before
    // erasing would put FLAT one place off if the deleted lump comes before it.
    expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(deleted));
    expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(flatsEnd), {"FLAT", test::Pattern(64 * 64, 3)});
    const std::string written = test::ReadFile(path);
    EXPECT_EQ(written.substr(0, 4), "IWAD");
    const std::vector<test::TNamedData> lumps = LumpsOf(written);
    ASSERT_EQ(lumps.size(), expected.size());
    for (std::size_t i = 0; i < lumps.size(); ++i)
        ASSERT_TRUE(lumps[i] == expected[i]) << i << " " << lumps[i].Name << " " << expected[i].Name;
}

}  // namespace
}  // namespace quiver
