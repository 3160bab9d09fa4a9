// The WAD reader against real data: Debian's freedoom package ships two IWADs with
// thousands of lumps, a THINGS lump (and others) in every map and zero-sized markers.

#include "containers/ByteIO.h"
#include "containers/NameCompare.h"
#include "containers/Opener.h"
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
    auto field = [&](std::size_t at) { return GetLE32(reinterpret_cast<const unsigned char*>(bytes.data()) + at); };
    const std::int32_t count = field(4);
    const std::int32_t directory = field(8);

    std::unique_ptr<TContainerFile> wad = CreateContainer(path);
    ASSERT_GT(count, 1000);
    ASSERT_EQ(wad->Files().Count(), static_cast<std::size_t>(count));

    std::size_t things = 0;
    std::size_t markers = 0;
    std::set<std::string> thingsContents;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::size_t record = static_cast<std::size_t>(directory) + 16 * static_cast<std::size_t>(i);
        const std::string nameField = bytes.substr(record + 8, 8);
        const std::string name = nameField.substr(0, nameField.find('\0'));
        const TFileEntry& entry = wad->Files()[static_cast<std::size_t>(i)];
        ASSERT_EQ(entry.Name, name) << i;

        std::unique_ptr<TFile> lump = wad->OpenFilebyFI(entry.Info);
        ASSERT_EQ(lump->Fsize(), field(record + 4)) << name;
        std::string data(static_cast<std::size_t>(lump->Fsize()), '\0');
        ASSERT_EQ(lump->Fread(data.data(), lump->Fsize()), lump->Fsize()) << name;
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
    for (std::size_t i = 0; i < firstThings; ++i)
        EXPECT_FALSE(SameText(wad->Files().Name(i), "THINGS"));
    EXPECT_GT(markers, 10u);
}

INSTANTIATE_TEST_SUITE_P(Freedoom, FreedoomWad, testing::Values("freedoom1.wad", "freedoom2.wad"));

}  // namespace
}  // namespace quiver
