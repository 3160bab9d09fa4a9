#include "formats/Wad.h"
#include "containers/Errors.h"
#include "containers/Opener.h"
#include "formats/FormatTestSupport.h"
#include "support/ContainerBytes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quiver {
namespace {

using test::BuildWad;
using test::ListedEntries;
using test::ReadFile;
using test::TByteBuilder;
using test::TNamedData;
using test::TTempDir;
using test::WriteFile;

TEST(WADDirectory, SameNamedRecordsAreEachTheirOwnEntry)
{
    std::unique_ptr<TContainerFile> wad =
        CreateContainer("maps.wad", BuildWad({{"ALPHA", "first"}, {"BETA", "second"}, {"ALPHA", "third"}}, "PWAD"));
    std::vector<TNamedData> listed = {{"ALPHA", "first"}, {"BETA", "second"}, {"ALPHA", "third"}};
    EXPECT_EQ(ListedEntries(*wad), listed);
    EXPECT_EQ(wad->ListFiles().size(), 3u);
    // A lookup by name finds the first of them.
    EXPECT_EQ(wad->GetFileInfo("alpha"), wad->Files().Info(0));
    std::unique_ptr<TFile> first = wad->OpenFile("ALPHA");
    EXPECT_EQ(first->Fsize(), 5);
    EXPECT_FALSE(wad->CanRename());
    EXPECT_FALSE(wad->HasDirs());
}

TEST(WADDirectory, ReadsRecordsWhereverTheyPointWithFullAndZeroSizedNames)
{
    TTempDir dir;
    // IWAD as bytes; the directory comes before the data, which lie out of order.
    TByteBuilder bytes;
    bytes.Bytes({0x49, 0x57, 0x41, 0x44}).LE32(4).LE32(12);
    bytes.LE32(76 + 3).LE32(2).Str("EIGHTCHR");
    bytes.LE32(0).LE32(0).Fixed("F_START", 8);
    bytes.LE32(76).LE32(3).Str(std::string("AB\0garbag", 8));
    bytes.LE32(81).LE32(0).Fixed("F_END", 8);
    bytes.Str("abc").Str("de");
    std::unique_ptr<TContainerFile> wad = CreateContainer("doom.wad", bytes.Text());
    std::vector<TNamedData> listed = {{"EIGHTCHR", "de"}, {"F_START", ""}, {"AB", "abc"}, {"F_END", ""}};
    EXPECT_EQ(ListedEntries(*wad), listed);
    EXPECT_EQ(wad->Files().Info(1)->GetString(1), "0");

    // A zero-sized entry extracts to an empty file.
    std::unique_ptr<TFile> marker = wad->OpenFilebyFI(wad->Files().Info(1));
    {
        std::unique_ptr<TDiskFile> out = CreateDiskFile(dir.File("F_START"));
        CopyFileData(*marker, *out, marker->Fsize());
    }
    EXPECT_EQ(ReadFile(dir.File("F_START")), "");

    auto& header = dynamic_cast<TWADDirectory&>(*wad).Header();
    EXPECT_EQ(std::string(header.begin(), header.end()), bytes.Text().substr(0, 12));
}

TEST(WADDirectory, IsReadOnly)
{
    TTempDir dir;
    WriteFile(dir.File("x.wad"), BuildWad({{"A", "a"}}, "PWAD"));
    std::unique_ptr<TContainerFile> wad = CreateContainer(dir.File("x.wad"));
    const std::string readOnly = dir.File("x.wad") + " cannot be changed: WAD containers are read only";
    try {
        wad->GetContainerCreator(dir.File("new.wad"));
        FAIL();
    } catch (const EQuiverError& error) {
        EXPECT_EQ(error.what(), readOnly);
    }
    try {
        wad->RenameFiles({{"B", wad->Files().Info(0)}});
        FAIL();
    } catch (const EQuiverError& error) {
        EXPECT_EQ(error.what(), readOnly);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("new.wad")));
    EXPECT_EQ(ReadFile(dir.File("x.wad")), BuildWad({{"A", "a"}}, "PWAD"));
    EXPECT_EQ(wad->Files().Name(0), "A");
}

}  // namespace
}  // namespace quiver
