// Which palette a picture is shown in, and reading bounded entry bytes.

#include "decoders/PaletteLookup.h"
#include "decoders/DecoderTestSupport.h"
#include "decoders/EntryBytes.h"
#include "support/ContainerBytes.h"

#include "containers/Opener.h"

#include <gtest/gtest.h>

namespace quiver {
namespace {

std::size_t PaletteOf(const std::vector<std::string>& names, ContainerKind kind, const std::string& picture)
{
    TFileList files;
    for (const std::string& name : names)
        files.Add(name, 768, 0);
    const std::size_t index = files.IndexOf(picture);
    return FindPaletteEntry(files, ClassifyEntries(files, kind), index);
}

TEST(PaletteLookup, TheSameDirectoryComesFirstThenTowardsTheRoot)
{
    const std::vector<std::string> names = {
        "misc\\dflt.cmp", "mat\\sub\\x.cmp", "mat\\sub\\deep\\y.cmp", "mat\\sub\\wall.mat", "other\\z.cmp",
        "mat\\floor.mat", "top.cmp",         "elsewhere\\far.mat"};
    EXPECT_EQ(PaletteOf(names, ckGOB2, "mat\\sub\\wall.mat"), 1u);                           // same directory
    EXPECT_EQ(PaletteOf(names, ckGOB2, "mat\\floor.mat"), 6u);                               // the root is an ancestor
    EXPECT_EQ(PaletteOf({"a\\p.cmp", "b\\q.cmp", "c\\pic.mat"}, ckGOB2, "c\\pic.mat"), 0u);  // none nearer
}

TEST(PaletteLookup, AmongEqualsPlaypalComesBeforeOthers)
{
    EXPECT_EQ(PaletteOf({"ONE.PAL", "TWO.PAL", "WALL.BM"}, ckGOB, "WALL.BM"), 0u);
    TFileList files;
    for (const char* name : {"FAKE.PAL", "PLAYPAL", "TITLEPIC"})
        files.Add(name, 768, 0);
    std::vector<TEntryType> types = {etDfPalette, etDoomPlaypal, etDoomGraphic};
    EXPECT_EQ(FindPaletteEntry(files, types, 2), 1u);
    EXPECT_EQ(PaletteOf({"WALL.BM"}, ckGOB, "WALL.BM"), TFileList::npos);
}

TEST(PaletteLookup, TheContainersOwnPaletteElseGreyLevels)
{
    test::TTempDir dir;
    std::string vga(768, '\0');
    vga[0] = 63;
    const std::string path = dir.File("df.gob");
    test::WriteFile(path, test::BuildGob({{"SECBASE.PAL", vga}, {"WALL.BM", "x"}}));
    std::unique_ptr<TContainerFile> gob = CreateContainer(path);
    const std::vector<TEntryType> types = ClassifyEntries(gob->Files(), gob->Kind());
    EXPECT_EQ(PaletteFor(*gob, types, 1).Colors[0], (TRgb{255, 0, 0}));

    const std::string bare = dir.File("bare.gob");
    test::WriteFile(bare, test::BuildGob({{"WALL.BM", "x"}}));
    std::unique_ptr<TContainerFile> none = CreateContainer(bare);
    EXPECT_EQ(PaletteFor(*none, ClassifyEntries(none->Files(), none->Kind()), 0), TPalette::Grey());
}

TEST(PaletteLookup, ADamagedPaletteIsNamed)
{
    test::TTempDir dir;
    const std::string path = dir.File("df.gob");
    test::WriteFile(path, test::BuildGob({{"SHORT.PAL", "abc"}, {"WALL.BM", "x"}}));
    std::unique_ptr<TContainerFile> gob = CreateContainer(path);
    test::ExpectDecodeError([&] { PaletteFor(*gob, ClassifyEntries(gob->Files(), gob->Kind()), 1); },
                            {"SHORT.PAL", "Dark Forces palette"});
}

TEST(PaletteLookup, APickedFileGoesByItsNameElseItsLevels)
{
    std::vector<std::uint8_t> low(768, 63);
    std::vector<std::uint8_t> high(768, 200);
    EXPECT_EQ(DecodePaletteFile("any.bin", low).Colors[5], (TRgb{255, 255, 255}));
    EXPECT_EQ(DecodePaletteFile("any.bin", high).Colors[5], (TRgb{200, 200, 200}));
    EXPECT_EQ(DecodePaletteFile("dir\\PLAYPAL", low).Colors[5], (TRgb{63, 63, 63}));
    EXPECT_EQ(DecodePaletteFile("x.pal", high).Colors[5], (TRgb{255, 255, 255}));
    test::ExpectDecodeError([] { DecodePaletteFile("tiny.bin", std::vector<std::uint8_t>(10)); }, {"10 bytes"});
}

TEST(EntryBytes, AtMostTheLimitIsReadAndTheFullSizeIsKept)
{
    test::TTempDir dir;
    const std::string path = dir.File("c.gob");
    test::WriteFile(path, test::BuildGob({{"A.TXT", "0123456789"}, {"B.TXT", "after"}}));
    std::unique_ptr<TContainerFile> gob = CreateContainer(path);
    const TEntryBytes cut = ReadEntryBytes(*gob, gob->Files().Info(0), 4);
    EXPECT_EQ(std::string(cut.Bytes.begin(), cut.Bytes.end()), "0123");
    EXPECT_EQ(cut.FullSize, 10);
    EXPECT_TRUE(cut.CutShort());
    const TEntryBytes whole = ReadEntryBytes(*gob, gob->Files().Info(0), 100);
    EXPECT_EQ(std::string(whole.Bytes.begin(), whole.Bytes.end()), "0123456789");
    EXPECT_FALSE(whole.CutShort());
}

TEST(EntryBytes, AnEntryBeyondTheEndOfItsContainerFailsWithItsName)
{
    test::TTempDir dir;
    const std::string path = dir.File("c.gob");
    test::TByteBuilder b;
    b.Str("GOB\n").LE32(8).LE32(1).LE32(8).LE32(1000).Fixed("LOST.TXT", 13);
    test::WriteFile(path, b.Text());
    std::unique_ptr<TContainerFile> gob = CreateContainer(path);
    try {
        ReadEntryBytes(*gob, gob->Files().Info(0));
        ADD_FAILURE() << "read an entry past the end";
    } catch (const EQuiverError& error) {
        EXPECT_NE(std::string(error.what()).find("LOST.TXT"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace quiver
