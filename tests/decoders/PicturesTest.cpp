// The picture decoders against pictures laid out byte by byte.

#include "decoders/Pictures.h"
#include "decoders/Decode.h"
#include "decoders/DecoderSamples.h"
#include "decoders/DecoderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quiver {
namespace {

using test::DistinctPalette;
using test::ExpectClear;
using test::ExpectDecodeError;
using test::ExpectIndex;

// The check for lumps that nothing else makes pictures: what a patch writer makes passes,
// text and near-misses do not.
TEST(DoomPatch, TheStrictCheckTakesOnlyWhatAPatchWriterMakes)
{
    const std::vector<std::uint8_t> patch = test::PatchWithGap().Data();
    auto changed = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
        std::vector<std::uint8_t> copy = patch;
        copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(at),
                   copy.begin() + static_cast<std::ptrdiff_t>(std::min(copy.size(), at + bytes.size())));
        copy.insert(copy.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
        return copy;
    };
    std::vector<std::uint8_t> padded = patch;
    padded.insert(padded.end(), 3, 0);
    std::vector<std::uint8_t> trailing = patch;
    trailing.insert(trailing.end(), 8, 0);
    const std::string text = "[PRBOOM]\nThis lump is text, not a picture at all.\n";
    const struct {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
        bool Patch;
    } cases[] = {
        {"a patch", patch, true},
        {"a patch padded to a multiple of 4", padded, true},
        {"8 bytes after the columns", trailing, false},
        {"a second post overlapping the first", changed(21, {0}), false},
        {"a post reaching below the picture", changed(27, {1, 3}), false},
        {"a post of no pixels", changed(17, {0}), false},
        {"a column without its end", std::vector<std::uint8_t>(patch.begin(), patch.end() - 1), false},
        {"text", std::vector<std::uint8_t>(text.begin(), text.end()), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsStrictDoomPatch(c.Bytes), c.Patch) << c.Name;
}

TEST(DoomPatch, OffsetsAndIndicesAreKept)
{
    const TImage image = DecodeDoomPatch(test::PatchWithGap().Data(), DistinctPalette());
    EXPECT_TRUE(image.HasOffsets);
    EXPECT_EQ(image.Offsets, (TPictureOffsets{-1, 2}));
    EXPECT_EQ(image.Indices.size(), static_cast<std::size_t>(image.Width * image.Height));
    EXPECT_EQ(image.Palette, DistinctPalette());
    EXPECT_EQ(image.TransparentIndex, -1) << "its gaps are no index";
}

TEST(DoomPatch, PostsFillTheirRowsAndAGapStaysTransparent)
{
    const TImage image = DecodeDoomPatch(test::PatchWithGap().Data(), DistinctPalette());
    ASSERT_EQ(image.Width, 2);
    ASSERT_EQ(image.Height, 3);
    ExpectIndex(image, 0, 0, 10);
    ExpectClear(image, 0, 1);
    ExpectIndex(image, 0, 2, 12);
    ExpectIndex(image, 1, 0, 20);
    ExpectIndex(image, 1, 1, 21);
    ExpectIndex(image, 1, 2, 22);
    EXPECT_TRUE(image.HasTransparency);
}

TEST(DoomPatch, ATopDeltaNotPastThePreviousPostAddsToItsRow)
{
    // One column 1 x 302: a post at row 200, then top delta 100, which lands at row 300.
    test::TByteBuilder b;
    b.LE16(1).LE16(302).LE16(0).LE16(0).LE32(12);
    b.Bytes({200, 1, 0, 7, 0}).Bytes({100, 1, 0, 8, 0}).Byte(0xFF);
    const TImage image = DecodeDoomPatch(b.Data(), DistinctPalette());
    ExpectIndex(image, 0, 200, 7);
    ExpectIndex(image, 0, 300, 8);
    ExpectClear(image, 0, 100);
}

TEST(DoomPatch, PixelsBelowTheLastRowAreDropped)
{
    test::TByteBuilder b;
    b.LE16(1).LE16(2).LE16(0).LE16(0).LE32(12).Bytes({1, 3, 0, 4, 5, 6, 0}).Byte(0xFF);
    const TImage image = DecodeDoomPatch(b.Data(), DistinctPalette());
    ExpectClear(image, 0, 0);
    ExpectIndex(image, 0, 1, 4);
}

TEST(DoomPatch, ColumnsThatShareOnePostAreEachDrawn)
{
    test::TByteBuilder b;
    b.LE16(3).LE16(1).LE16(0).LE16(0).LE32(20).LE32(20).LE32(20).Bytes({0, 1, 0, 9, 0}).Byte(0xFF);
    const TImage image = DecodeDoomPatch(b.Data(), DistinctPalette());
    for (int x = 0; x < 3; ++x)
        ExpectIndex(image, x, 0, 9);
    EXPECT_FALSE(image.HasTransparency);
}

TEST(DoomPatch, LooksLikeOneOnlyWithAColumnTableInsideTheLump)
{
    EXPECT_TRUE(LooksLikeDoomPatch(test::PatchWithGap().Data()));
    EXPECT_FALSE(LooksLikeDoomPatch(test::FlatOf(4096).Data()));
    test::TByteBuilder b;
    b.LE16(2).LE16(3).LE16(0).LE16(0).LE32(16).LE32(400).Bytes({0, 1, 0, 1, 0, 0xFF});
    EXPECT_FALSE(LooksLikeDoomPatch(b.Data()));
}

struct TFlatCase {
    std::size_t Bytes;
    int Width;
    int Height;
};

class DoomFlatSizes : public testing::TestWithParam<TFlatCase> {};

TEST_P(DoomFlatSizes, TheSizeGivesTheShapeAndRowsRunTopDown)
{
    const TFlatCase& c = GetParam();
    const TImage image = DecodeDoomFlat(test::FlatOf(c.Bytes).Data(), DistinctPalette());
    ASSERT_EQ(image.Width, c.Width);
    ASSERT_EQ(image.Height, c.Height);
    ExpectIndex(image, 0, 0, 0);
    ExpectIndex(image, 1, 0, 1);
    ExpectIndex(image, 0, 1, c.Width % 256);
    EXPECT_FALSE(image.HasTransparency);
}

INSTANTIATE_TEST_SUITE_P(Flats, DoomFlatSizes,
                         testing::Values(TFlatCase{4096, 64, 64}, TFlatCase{8192, 64, 128}, TFlatCase{16384, 128, 128},
                                         TFlatCase{4160, 64, 65}, TFlatCase{100, 10, 10}));

TEST(DoomFlat, ASizeOfNeitherShapeIsRefused)
{
    ExpectDecodeError([] { DecodeDoomFlat(test::FlatOf(4097).Data(), DistinctPalette()); }, {"Doom flat", "4097"});
    ExpectDecodeError([] { DecodeDoomFlat({}, DistinctPalette()); }, {"no pixels"});
}

TEST(QuakePicture, RowsRunTopDownAndColour255IsTransparent)
{
    const TImage image = DecodeQuakePicture(test::QuakePicture3x2().Data(), DistinctPalette());
    ASSERT_EQ(image.Width, 3);
    ASSERT_EQ(image.Height, 2);
    ExpectIndex(image, 2, 0, 3);
    ExpectClear(image, 0, 1);
    ExpectIndex(image, 2, 1, 6);
    EXPECT_TRUE(image.HasTransparency);
}

TEST(QuakeConchars, IsA128SquareWhereColour0IsTransparent)
{
    const TImage image = DecodeQuakeConchars(test::FlatOf(16384).Data(), DistinctPalette());
    ASSERT_EQ(image.Width, 128);
    ExpectClear(image, 0, 0);
    ExpectIndex(image, 1, 0, 1);
    ExpectIndex(image, 0, 1, 128);
}

TEST(DfBm, PlainColumnsRunBottomUp)
{
    const TImage image = DecodeDfBm(test::BmPlain().Data(), DistinctPalette());
    ASSERT_EQ(image.Width, 2);
    ASSERT_EQ(image.Height, 3);
    ExpectIndex(image, 0, 2, 1);
    ExpectIndex(image, 0, 0, 3);
    ExpectIndex(image, 1, 2, 4);
    ExpectIndex(image, 1, 0, 6);
    EXPECT_FALSE(image.HasTransparency);
}

TEST(DfBm, RleColumnsRepeatAndCopy)
{
    const TImage image = DecodeDfBm(test::BmRle().Data(), DistinctPalette());
    ASSERT_EQ(image.Height, 4);
    for (int y = 0; y < 4; ++y)
        ExpectIndex(image, 0, y, 7);
    ExpectIndex(image, 1, 3, 1);
    ExpectIndex(image, 1, 2, 2);
    ExpectIndex(image, 1, 1, 9);
    ExpectIndex(image, 1, 0, 9);
}

TEST(DfBm, Rle0RunsAreColour0WhichTheTransparentFlagClears)
{
    const TImage image = DecodeDfBm(test::BmRle0().Data(), DistinctPalette());
    ExpectClear(image, 0, 3);
    ExpectClear(image, 0, 2);
    ExpectIndex(image, 0, 1, 5);
    ExpectIndex(image, 0, 0, 6);
    EXPECT_TRUE(image.HasTransparency);
}

TEST(DfBm, AMultipleBmShowsItsFirstFrame)
{
    const TImage image = DecodeDfBm(test::BmMultiple().Data(), DistinctPalette());
    ASSERT_EQ(image.Width, 2);
    ASSERT_EQ(image.Height, 2);
    ExpectIndex(image, 0, 1, 1);
    ExpectIndex(image, 0, 0, 2);
    ExpectIndex(image, 1, 1, 3);
    ExpectIndex(image, 1, 0, 4);
}

TEST(QuakeMiptex, TheFullSizeLevelWithTheTexturesName)
{
    const TImage image = DecodeQuakeMiptex(test::Miptex().Data(), DistinctPalette());
    ASSERT_EQ(image.Width, 2);
    EXPECT_EQ(image.Indices, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    ExpectIndex(image, 1, 1, 4);
    EXPECT_EQ(image.Fields.Tag, "QMIP");
    EXPECT_EQ(std::string(image.Fields.Data.begin(), image.Fields.Data.end()),
              std::string("brick1\0\0\0\0\0\0\0\0\0\0", 16));

    test::TByteBuilder far;
    far.Str("far").Fill(13, 0).LE32(2).LE32(2).LE32(1000).LE32(0).LE32(0).LE32(0);
    ExpectDecodeError([&] { DecodeQuakeMiptex(far.Data(), DistinctPalette()); },
                      {"Quake texture", "2 x 2", "offset 1000"});
}

TEST(DfBm, EveryFrameOfAMultipleBmWithItsIndicesAndFields)
{
    const std::vector<TImage> frames = DecodeDfBmFrames(test::BmMultiple().Data(), DistinctPalette());
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].Indices, (std::vector<std::uint8_t>{2, 4, 1, 3})) << "rows top down";
    EXPECT_EQ(frames[1].Indices, (std::vector<std::uint8_t>(4, 9)));
    for (const TImage& frame : frames) {
        EXPECT_EQ(frame.Fields.Tag, "DFBM");
        EXPECT_EQ(frame.Fields.Data, (std::vector<std::uint8_t>{0x36, 0, 0, 10})) << "flags, compression, rate 10";
        EXPECT_EQ(frame.TransparentIndex, -1) << "flags 0x36 leave colour 0 opaque";
    }
    const std::vector<TImage> single = DecodeDfBmFrames(test::BmPlain().Data(), DistinctPalette());
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].Fields.Data, (std::vector<std::uint8_t>{0x36, 0, 0xFF, 0xFF})) << "rate -1: no multiple BM";
}

// Frames may all point at the same bytes: their pixels together are bounded, not the
// file's size.
TEST(DfBm, FramesSharingTheirBytesCannotMultiplyThePixels)
{
    test::TByteBuilder b;
    test::BmHeader(b, 1, 0, 0x36, 0, 0, -2, 5000);
    b.Byte(10).Byte(2);
    for (int i = 0; i < 5000; ++i)
        b.LE32(4 * 5000);
    b.LE16(3000).LE16(3000).LE16(3000).LE16(3000).LE32(0).Byte(12).Fill(11, 0).Byte(0x36).Fill(3, 0);
    b.Fill(3000 * 3000, 1);
    ExpectDecodeError([&] { DecodeDfBmFrames(b.Data(), DistinctPalette()); }, {"frames hold more than"});
}

TEST(DfBm, AColumnShortOfItsPixelsIsDamaged)
{
    test::TByteBuilder b;
    test::BmHeader(b, 1, 4, 0x36, 1, 2).Bytes({0x82, 7}).LE32(0);
    ExpectDecodeError([&] { DecodeDfBm(b.Data(), DistinctPalette()); }, {"column 0", "2 of 4 pixels"});
}

TEST(Pcx, RunsAndLiteralsUseThePicturesOwnPalette)
{
    const TImage image = DecodePcx(test::PcxRun().Data(), DistinctPalette());
    ASSERT_EQ(image.Width, 4);
    ASSERT_EQ(image.Height, 2);
    auto expectColour = [&](int x, int y, int index) {
        const std::uint8_t* pixel = image.At(x, y);
        EXPECT_EQ((std::vector<int>{pixel[0], pixel[1], pixel[2], pixel[3]}),
                  (std::vector<int>{255 - index, index, 0, 255}))
            << x << ", " << y;
    };
    for (int x = 0; x < 4; ++x)
        expectColour(x, 0, 7);
    expectColour(0, 1, 1);
    expectColour(1, 1, 2);
    expectColour(2, 1, 0xC5);
    expectColour(3, 1, 3);
}

TEST(Pcx, ARunMayReachIntoTheNextScanLine)
{
    test::TByteBuilder b;
    test::PcxHeader(b, 2, 2, 1, 2).Bytes({0xC4, 9});
    const TImage image = DecodePcx(b.Data(), DistinctPalette());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            ExpectIndex(image, x, y, 9);
}

TEST(Pcx, ThreePlanesAreRedGreenAndBlue)
{
    test::TByteBuilder b;
    test::PcxHeader(b, 1, 1, 3, 2).Bytes({10, 0, 20, 0, 30, 0});
    const TImage image = DecodePcx(b.Data(), DistinctPalette());
    EXPECT_EQ((std::vector<int>{image.Pixels[0], image.Pixels[1], image.Pixels[2], image.Pixels[3]}),
              (std::vector<int>{10, 20, 30, 255}));
}

TEST(Pcx, OtherDepthsAreRefusedByName)
{
    test::TByteBuilder b;
    test::PcxHeader(b, 8, 1, 4, 1).Bytes({0, 0, 0, 0});
    ExpectDecodeError([&] { DecodePcx(b.Data(), DistinctPalette()); }, {"4 planes", "not decoded"});
}

TEST(JkMat, TheFirstMipmapOfAnEightBitTextureWithItsTransparentColour)
{
    const TImage image = DecodeJkMat(test::Mat8().Data(), DistinctPalette());
    ASSERT_EQ(image.Width, 2);
    ASSERT_EQ(image.Height, 2);
    ExpectClear(image, 0, 0);
    ExpectIndex(image, 1, 0, 1);
    ExpectIndex(image, 0, 1, 2);
    ExpectIndex(image, 1, 1, 3);
}

// The game's loader takes the key colour from the cel's header; the record's index,
// which some tools write apart from it, does not count.
TEST(JkMat, TheCelsKeyColourWinsOverTheRecords)
{
    test::TByteBuilder b;
    b.Str("MAT ").LE32(0x32).LE32(2).LE32(1).LE32(1).LE32(0).LE32(8).Fill(48, 0);
    b.LE32(8).LE32(1).Fill(32, 0);                      // the record names index 1
    b.LE32(2).LE32(2).LE32(1).LE32(2).LE32(0).LE32(1);  // the cel keys index 2
    b.Bytes({0, 1, 2, 3});
    const TImage image = DecodeJkMat(b.Data(), DistinctPalette());
    EXPECT_EQ(image.TransparentIndex, 2);
    ExpectIndex(image, 0, 0, 0);
    ExpectIndex(image, 1, 0, 1);
    ExpectClear(image, 0, 1);
    EXPECT_EQ(image.Indices, (std::vector<std::uint8_t>{0, 1, 2, 3}));
}

TEST(JkMat, EveryCelFollowsTheMipmapsOfTheOneBefore)
{
    test::TByteBuilder b;
    b.Str("MAT ").LE32(0x32).LE32(2).LE32(2).LE32(2).LE32(0).LE32(8).Fill(48, 0);
    b.LE32(8).LE32(0).Fill(32, 0).LE32(8).LE32(0).Fill(32, 0);
    b.LE32(4).LE32(2).LE32(0).LE32(0).LE32(0).LE32(2);  // 4 x 2, then a 2 x 1 mipmap
    b.Bytes({1, 2, 3, 4, 5, 6, 7, 8}).Bytes({9, 9});
    b.LE32(1).LE32(1).LE32(0).LE32(0).LE32(0).LE32(1);
    b.Byte(42);
    const std::vector<TImage> cels = DecodeJkMatCels(b.Data(), DistinctPalette());
    ASSERT_EQ(cels.size(), 2u);
    EXPECT_EQ(cels[0].Indices, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(cels[1].Width, 1);
    EXPECT_EQ(cels[1].Indices, (std::vector<std::uint8_t>{42}));
    EXPECT_EQ(DecodeJkMat(b.Data(), DistinctPalette()).Indices, cels[0].Indices) << "the preview's is the first";
    const std::vector<std::uint8_t> cut(b.Data().begin(), b.Data().end() - 1);
    ExpectDecodeError([&] { DecodeJkMatCels(cut, DistinctPalette()); }, {"cel 1"});
}

// The count the export makes files by: the header's, never more than the entry can hold.
TEST(PictureFrameCount, TheHeadersCountBoundedByTheEntrysSize)
{
    test::TByteBuilder claims;
    test::BmHeader(claims, 1, 0, 0x36, 0, 0, -2, 30000);
    claims.Byte(10).Byte(2).Fill(16, 0);
    test::TByteBuilder manyCels;
    manyCels.Str("MAT ").LE32(0x32).LE32(2).LE32(1).LE32(0x7FFFFFFF).LE32(0).LE32(8).Fill(48, 0);
    test::TByteBuilder colours;
    colours.Str("MAT ").LE32(0x32).LE32(0).LE32(1).LE32(5).LE32(0).LE32(8).Fill(48, 0);
    const struct {
        const char* Name;
        TEntryType Type;
        std::vector<std::uint8_t> Bytes;
        std::size_t Frames;
    } cases[] = {
        {"a multiple BM", etDfBm, test::BmMultiple().Data(), 2},
        {"a single BM", etDfBm, test::BmPlain().Data(), 1},
        {"a BM claiming 30000 frames in 50 bytes", etDfBm, claims.Data(), 4},
        {"a MAT of one cel", etJkMat, test::Mat8().Data(), 1},
        {"a MAT claiming 2^31 - 1 cels in 76 bytes", etJkMat, manyCels.Data(), 3},
        {"a colour MAT", etJkMat, colours.Data(), 1},
        {"a header cut short", etJkMat, {'M', 'A', 'T'}, 1},
        {"a flat", etDoomFlat, test::FlatOf(4096).Data(), 1},
    };
    for (const auto& c : cases) {
        const TBytes header = TBytes(c.Bytes).first(std::min(c.Bytes.size(), PictureHeaderBytes));
        EXPECT_EQ(PictureFrameCount(c.Type, header, static_cast<std::int64_t>(c.Bytes.size())), c.Frames) << c.Name;
    }
}

TEST(JkMat, SixteenBitTexturesAre565)
{
    test::TByteBuilder b;
    b.Str("MAT ").LE32(0x32).LE32(2).LE32(1).LE32(1).LE32(1).LE32(16).Fill(48, 0);
    b.LE32(8).LE32(0).Fill(32, 0);
    b.LE32(1).LE32(1).LE32(0).LE32(0).LE32(0).LE32(1);
    b.LE16(static_cast<std::int16_t>(0xF800));  // pure red
    const TImage image = DecodeJkMat(b.Data(), DistinctPalette());
    EXPECT_EQ((std::vector<int>{image.Pixels[0], image.Pixels[1], image.Pixels[2], image.Pixels[3]}),
              (std::vector<int>{255, 0, 0, 255}));
}

TEST(JkMat, AColourMatIsASwatchOfItsColour)
{
    test::TByteBuilder b;
    b.Str("MAT ").LE32(0x32).LE32(0).LE32(1).LE32(0).LE32(0).LE32(8).Fill(48, 0);
    b.LE32(0).LE32(42).Fill(16, 0);
    const TImage image = DecodeJkMat(b.Data(), DistinctPalette());
    ExpectIndex(image, 0, 0, 42);
    ExpectIndex(image, image.Width - 1, image.Height - 1, 42);
}

// The palette a Half-Life picture carries: a count, then RGB triples; colour i is
// (i, 2i, 3i) as DistinctPalette has it where that fits a byte.
void AddCarriedPalette(test::TByteBuilder& b, int colours)
{
    b.Byte(static_cast<std::uint8_t>(colours & 0xFF)).Byte(static_cast<std::uint8_t>(colours >> 8));
    for (int i = 0; i < colours; ++i) {
        const TRgb colour = DistinctPalette().Colors[static_cast<std::size_t>(i)];
        b.Byte(colour.R).Byte(colour.G).Byte(colour.B);
    }
}

TEST(HalfLifePicture, ShowsItsPixelsInThePaletteItCarries)
{
    test::TByteBuilder b;
    b.LE32(2).LE32(2).Byte(1).Byte(2).Byte(3).Byte(255);
    AddCarriedPalette(b, 256);
    const TImage image = DecodeHalfLifePicture(b.Data());
    ASSERT_EQ(image.Width, 2);
    ASSERT_EQ(image.Height, 2);
    ExpectIndex(image, 0, 0, 1);
    ExpectIndex(image, 1, 1, 255);
    EXPECT_EQ(DecodePicture(etHalfLifePicture, b.Data(), TPalette::Grey()).Pixels, image.Pixels)
        << "the palette given is not used";
}

TEST(HalfLifeMiptex, TheFullSizeLevelInItsPaletteAndABraceNameMakes255Clear)
{
    for (const char* name : {"wall", "{fence"}) {
        SCOPED_TRACE(name);
        // 8 x 8, so the smallest level is 1 x 1.
        test::TByteBuilder b;
        b.Fixed(name, 16).LE32(8).LE32(8).LE32(40).LE32(40 + 64).LE32(40 + 64 + 16).LE32(40 + 64 + 16 + 4);
        for (int i = 0; i < 64; ++i)
            b.Byte(i == 63 ? 255 : static_cast<std::uint8_t>(i % 4));
        b.Fill(16 + 4 + 1, 0);
        AddCarriedPalette(b, 256);
        const TImage image = DecodeHalfLifeMiptex(b.Data());
        ASSERT_EQ(image.Width, 8);
        ExpectIndex(image, 1, 0, 1);
        if (name[0] == '{')
            ExpectClear(image, 7, 7);
        else
            ExpectIndex(image, 7, 7, 255);
        EXPECT_EQ(std::string(image.Fields.Data.begin(), image.Fields.Data.end()).substr(0, std::strlen(name)), name);
    }
}

TEST(HalfLifePicture, APaletteThatIsMissingOrOfNoColoursIsAnError)
{
    test::TByteBuilder none;
    none.LE32(1).LE32(1).Byte(0);
    ExpectDecodeError([&] { DecodeHalfLifePicture(none.Data()); }, {"Half-Life picture", "colour count"});
    test::TByteBuilder zero;
    zero.LE32(1).LE32(1).Byte(0).Byte(0).Byte(0);
    ExpectDecodeError([&] { DecodeHalfLifePicture(zero.Data()); }, {"Half-Life picture", "0 colours"});
    test::TByteBuilder shortPalette;
    shortPalette.LE32(1).LE32(1).Byte(0).Byte(2).Byte(0).Byte(1).Byte(2).Byte(3);
    ExpectDecodeError([&] { DecodeHalfLifePicture(shortPalette.Data()); }, {"Half-Life picture", "2 colours"});
}

}  // namespace
}  // namespace quiver
