// quiver-cli thumbnail as the file managers run it: the picture that stands for each
// kind of container, made small, checked against pixels worked out in the test.

#include "cli/CliRunner.h"
#include "cli/PngFiles.h"
#include "support/ContainerBytes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quiver::test {
namespace {

namespace fs = std::filesystem;

// A palette in which colour i is (i, 0, 255 - i).
std::string Palette()
{
    std::string rgb;
    for (int i = 0; i < 256; ++i)
        rgb += {static_cast<char>(i), '\0', static_cast<char>(255 - i)};
    return rgb;
}

// A Doom patch of one post a column, every pixel of column x index first + x.
std::string Patch(int width, int height, int first)
{
    TByteBuilder b;
    b.LE16(static_cast<std::int16_t>(width)).LE16(static_cast<std::int16_t>(height)).LE16(0).LE16(0);
    for (int x = 0; x < width; ++x)
        b.LE32(8 + 4 * width + x * (height + 5));
    for (int x = 0; x < width; ++x) {
        b.Byte(0).Byte(static_cast<std::uint8_t>(height)).Byte(0);
        b.Fill(static_cast<std::size_t>(height), static_cast<std::uint8_t>(first + x)).Byte(0).Byte(0xFF);
    }
    return b.Text();
}

std::string Lmp(int width, int height, int index)
{
    TByteBuilder b;
    b.LE32(width).LE32(height).Fill(static_cast<std::size_t>(width * height), static_cast<std::uint8_t>(index));
    return b.Text();
}

class CliThumbnailTest : public ::testing::Test {
protected:
    TRunResult Run(const std::vector<std::string>& args) { return RunQuiverCli(args, dir.Path().string()); }
    std::string PathOf(const std::string& name) const { return (dir.Path() / name).string(); }

    TTempDir dir;
};

TEST_F(CliThumbnailTest, EachKindShowsThePictureThatStandsForIt)
{
    const struct {
        const char* Name;
        std::string Bytes;
        // The colour index of the thumbnail's first pixel, and its size.
        int Index;
        unsigned Width;
        unsigned Height;
    } cases[] = {
        {"a WAD's TITLEPIC, not its first picture",
         BuildWad({{"PLAYPAL", Palette()}, {"M_DOOM", Patch(4, 4, 50)}, {"TITLEPIC", Patch(4, 2, 100)}}), 100, 4, 2},
        {"a PAK's first picture that decodes",
         BuildPak({{"gfx\\palette.lmp", Palette()}, {"gfx\\broken.lmp", "\x40\x00"}, {"gfx\\good.lmp", Lmp(3, 3, 7)}}),
         7, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(PathOf("c.bin"), c.Bytes);
        fs::remove(PathOf("t.png"));
        TRunResult result = Run({"thumbnail", "c.bin", "t.png"});
        ASSERT_EQ(result.Status, 0) << result.Err;
        const TPng png = ReadPng(PathOf("t.png"));
        EXPECT_EQ(png.Width, c.Width);
        EXPECT_EQ(png.Height, c.Height);
        EXPECT_EQ((std::vector<int>{png.At(0, 0)[0], png.At(0, 0)[1], png.At(0, 0)[2], png.At(0, 0)[3]}),
                  (std::vector<int>{c.Index, 0, 255 - c.Index, 255}));
    }
}

// Each pixel of a smaller picture is the mean of those it covers: columns 100 to 107
// made 2 wide give the means of 100..103 and 104..107.
TEST_F(CliThumbnailTest, APictureIsMadeToFitTheSizeAsked)
{
    WriteFile(PathOf("doom.wad"), BuildWad({{"PLAYPAL", Palette()}, {"TITLEPIC", Patch(8, 4, 100)}}));
    TRunResult result = Run({"thumbnail", "--size", "2", "doom.wad", "t.png"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    const TPng png = ReadPng(PathOf("t.png"));
    ASSERT_EQ(png.Width, 2u);
    ASSERT_EQ(png.Height, 1u);
    EXPECT_NEAR(png.At(0, 0)[0], 101.5, 0.6);
    EXPECT_NEAR(png.At(1, 0)[0], 105.5, 0.6);
}

TEST_F(CliThumbnailTest, WithoutAPictureNothingIsWritten)
{
    WriteFile(PathOf("text.gob"), BuildGob({{"README.TXT", "no pictures here"}}));
    TRunResult result = Run({"thumbnail", "text.gob", "t.png"});
    EXPECT_EQ(result.Status, 1);
    EXPECT_TRUE(Contains(result.Err, "holds no picture")) << result.Err;
    EXPECT_FALSE(fs::exists(PathOf("t.png")));
    EXPECT_EQ(Run({"thumbnail", "--size", "0", "text.gob", "t.png"}).Status, 2);
}

TEST_F(CliThumbnailTest, FreedoomShowsItsTitlePicture)
{
    const std::string wad = FindFreedoomWad("freedoom2.wad");
    if (wad.empty())
        GTEST_SKIP() << "freedoom2.wad is not installed";
    TRunResult result = Run({"thumbnail", "--size", "256", wad, "t.png"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    const TPng png = ReadPng(PathOf("t.png"));
    EXPECT_EQ(png.Width, 256u);
    EXPECT_EQ(png.Height, 160u) << "TITLEPIC is 320 x 200";
}

}  // namespace
}  // namespace quiver::test
