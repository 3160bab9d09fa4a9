// Pictures and sounds made into the games' formats, read back by the decoders: what an
// import writes must decode to the picture it was given.

#include "decoders/Import.h"
#include "decoders/Decode.h"
#include "decoders/DecoderSamples.h"
#include "decoders/DecoderTestSupport.h"
#include "decoders/Encode.h"
#include "decoders/Pictures.h"
#include "decoders/Sounds.h"

#include <gtest/gtest.h>

#include <functional>

namespace quiver {
namespace {

using test::DistinctPalette;

// A picture as a paletted file gives it: indices of the distinct palette, each pixel
// coloured from them; hole pixels are transparent.
TSourcePicture Paletted(int width, int height, const std::function<int(int, int)>& indexAt,
                        const std::function<bool(int, int)>& hole = {})
{
    TSourcePicture source;
    TImage& image = source.Image;
    image.Width = width;
    image.Height = height;
    image.Palette = DistinctPalette();
    source.PaletteSize = 256;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto index = static_cast<std::uint8_t>(indexAt(x, y));
            const TRgb colour = image.Palette.Colors[index];
            const bool clear = hole && hole(x, y);
            image.Indices.push_back(index);
            image.Pixels.insert(image.Pixels.end(),
                                {colour.R, colour.G, colour.B, clear ? std::uint8_t{0} : std::uint8_t{255}});
            image.HasTransparency = image.HasTransparency || clear;
        }
    return source;
}

// The same picture as a truecolour file, each colour a little off the palette's.
TSourcePicture Truecolour(TSourcePicture source)
{
    source.Image.Indices.clear();
    source.PaletteSize = 0;
    for (std::size_t i = 0; i < source.Image.Pixels.size(); i += 4)
        source.Image.Pixels[i] = static_cast<std::uint8_t>(source.Image.Pixels[i] ^ 1);
    return source;
}

struct TPictureKind {
    const char* Name;
    TImportKind Kind;
    // Decodes the entry's first picture in the distinct palette.
    std::function<TImage(TBytes)> Decode;
    // What a hole becomes: -1 left out (a clear pixel), an index, or -2 refused.
    int Hole;
    int Width = 16;
    int Height = 16;
};

const TPalette& Palette()
{
    static const TPalette palette = DistinctPalette();
    return palette;
}

std::vector<TPictureKind> PictureKinds()
{
    return {
        {"patch", ikPatch, [](TBytes b) { return DecodeDoomPatch(b, Palette()); }, -1},
        {"flat", ikFlat, [](TBytes b) { return DecodeDoomFlat(b, Palette()); }, -2, 64, 64},
        {"lmp", ikLmp, [](TBytes b) { return DecodeQuakePicture(b, Palette()); }, 255},
        {"mip", ikMip, [](TBytes b) { return DecodeQuakeMiptex(b, Palette()); }, -2},
        {"bm", ikBm, [](TBytes b) { return DecodeDfBm(b, Palette()); }, 0},
        {"mat", ikMat, [](TBytes b) { return DecodeJkMat(b, Palette()); }, 0},
        {"pcx", ikPcx, [](TBytes b) { return DecodePcx(b, Palette()); }, -2},
    };
}

std::vector<std::uint8_t> Import(const TPictureKind& kind, const TSourcePicture& source)
{
    TImportOptions options;
    options.Kind = kind.Kind;
    options.Palette = &Palette();
    options.TextureName = "brick";
    return ImportPicture({source}, options);
}

// Indices below 224 (Quake's fullbright colours are never matched) and never 0 or
// 255, which some kinds make see-through.
int Ordinary(int x, int y)
{
    return 1 + (x * 7 + y * 13) % 200;
}

TEST(ImportPicture, EveryKindKeepsThePaletteIndicesOfAPictureInItsPalette)
{
    for (const TPictureKind& kind : PictureKinds()) {
        SCOPED_TRACE(kind.Name);
        const TSourcePicture source = Paletted(kind.Width, kind.Height, Ordinary);
        const TImage image = kind.Decode(Import(kind, source));
        ASSERT_EQ(image.Width, kind.Width);
        ASSERT_EQ(image.Height, kind.Height);
        EXPECT_EQ(image.Indices, source.Image.Indices);
    }
}

TEST(ImportPicture, EveryKindMatchesTruecolourToTheNearestColour)
{
    for (const TPictureKind& kind : PictureKinds()) {
        if (kind.Kind == ikPcx)
            continue;  // a PCX keeps a truecolour picture's own colours
        SCOPED_TRACE(kind.Name);
        const TSourcePicture paletted = Paletted(kind.Width, kind.Height, Ordinary);
        const TImage image = kind.Decode(Import(kind, Truecolour(paletted)));
        EXPECT_EQ(image.Indices, paletted.Image.Indices);
    }
}

TEST(ImportPicture, HolesBecomeEachKindsSeeThroughPixelsOrAreRefused)
{
    const auto hole = [](int x, int y) { return x == 3 && y < 5; };
    for (const TPictureKind& kind : PictureKinds()) {
        SCOPED_TRACE(kind.Name);
        for (bool paletted : {true, false}) {
            SCOPED_TRACE(paletted ? "paletted" : "truecolour");
            TSourcePicture source = Paletted(kind.Width, kind.Height, Ordinary, hole);
            if (!paletted)
                source = Truecolour(source);
            if (kind.Hole == -2) {
                EXPECT_NE(test::ErrorOf([&] { Import(kind, source); }).find("no see-through pixels"),
                          std::string::npos);
                continue;
            }
            const TImage image = kind.Decode(Import(kind, source));
            for (int y = 0; y < kind.Height; ++y)
                for (int x = 0; x < kind.Width; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y * kind.Width + x);
                    if (hole(x, y)) {
                        EXPECT_EQ(image.Pixels[4 * i + 3], 0) << x << ", " << y;
                        if (kind.Hole >= 0)
                            EXPECT_EQ(image.Indices[i], kind.Hole);
                    } else {
                        EXPECT_EQ(image.Indices[i], Ordinary(x, y)) << x << ", " << y;
                    }
                }
        }
    }
}

TEST(ImportPicture, ReservedColoursAreNeverMatched)
{
    // Quake's fullbright colours and the see-through colour 0 of a BM with holes: a
    // truecolour pixel of exactly such a colour takes the nearest other.
    const struct {
        const char* Name;
        TImportKind Kind;
        int Reserved;
        bool Holes;
    } cases[] = {
        {"fullbright in an lmp", ikLmp, 240, false},      {"the hole colour of an lmp", ikLmp, 255, false},
        {"fullbright in a texture", ikMip, 230, false},   {"colour 0 of a BM with holes", ikBm, 0, true},
        {"colour 0 of a MAT with holes", ikMat, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSourcePicture source = Truecolour(Paletted(
            16, 16, [&](int x, int y) { return x == 1 && y == 1 ? c.Reserved : Ordinary(x, y); },
            [&](int x, int y) { return c.Holes && x == 0 && y == 0; }));
        const TRgb exact = Palette().Colors[static_cast<std::size_t>(c.Reserved)];
        source.Image.Pixels[4 * 17] = exact.R;
        source.Image.Pixels[4 * 17 + 1] = exact.G;
        source.Image.Pixels[4 * 17 + 2] = exact.B;
        TImportOptions options;
        options.Kind = c.Kind;
        options.Palette = &Palette();
        options.TextureName = "x";
        const std::vector<std::uint8_t> bytes = ImportPicture({source}, options);
        const TImage image = c.Kind == ikLmp   ? DecodeQuakePicture(bytes, Palette())
                             : c.Kind == ikMip ? DecodeQuakeMiptex(bytes, Palette())
                             : c.Kind == ikBm  ? DecodeDfBm(bytes, Palette())
                                               : DecodeJkMat(bytes, Palette());
        EXPECT_NE(image.Indices[17], c.Reserved);
        EXPECT_EQ(image.Pixels[4 * 17 + 3], 255);
    }
}

TEST(ImportPicture, SizesAKindCannotHoldAreRefused)
{
    const struct {
        const char* Name;
        TImportKind Kind;
        int Width;
        int Height;
        const char* Says;
    } cases[] = {
        {"a flat neither square nor 64 wide", ikFlat, 32, 64, "square or 64 pixels wide"},
        {"a texture not in multiples of 16", ikMip, 24, 16, "multiples of 16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TImportOptions options;
        options.Kind = c.Kind;
        options.Palette = &Palette();
        EXPECT_NE(test::ErrorOf([&] { ImportPicture({Paletted(c.Width, c.Height, Ordinary)}, options); }).find(c.Says),
                  std::string::npos);
    }
    TImportOptions noPalette;
    noPalette.Kind = ikPatch;
    EXPECT_NE(test::ErrorOf([&] { ImportPicture({Paletted(4, 4, Ordinary)}, noPalette); }).find("no palette"),
              std::string::npos);
}

TEST(ImportPicture, PatchesKeepOffsetsAndSpritesStandAtTheirBottomCentre)
{
    TSourcePicture placed = Paletted(10, 20, Ordinary);
    placed.Image.HasOffsets = true;
    placed.Image.Offsets = {-3, 40};
    const TSourcePicture unplaced = Paletted(10, 20, Ordinary);
    const struct {
        const char* Name;
        const TSourcePicture& Source;
        bool Sprite;
        TPictureOffsets Offsets;
    } cases[] = {
        {"grAb offsets", placed, true, {-3, 40}},
        {"a sprite without", unplaced, true, {5, 20}},
        {"a patch without", unplaced, false, {0, 0}},
    };
    for (const auto& c : cases) {
        TImportOptions options;
        options.Palette = &Palette();
        options.Sprite = c.Sprite;
        EXPECT_EQ(DecodeDoomPatch(ImportPicture({c.Source}, options), Palette()).Offsets, c.Offsets) << c.Name;
    }
}

// Posts are at most 128 pixels, and rows past 254 are reached through relative top
// deltas: a tall picture with holes in odd places decodes to itself.
TEST(ImportPicture, TallPatchesAndLongRunsDecodeToThemselves)
{
    const auto hole = [](int x, int y) { return (x == 1 && y > 3 && y < 300) || (x == 2 && y % 97 == 0) || y == 600; };
    const TSourcePicture source = Paletted(3, 700, Ordinary, hole);
    TImportOptions options;
    options.Palette = &Palette();
    const std::vector<std::uint8_t> bytes = ImportPicture({source}, options);
    const TImage image = DecodeDoomPatch(bytes, Palette());
    for (int y = 0; y < 700; ++y)
        for (int x = 0; x < 3; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * 3 + x);
            ASSERT_EQ(image.Pixels[4 * i + 3], hole(x, y) ? 0 : 255) << x << ", " << y;
            if (!hole(x, y))
                ASSERT_EQ(image.Indices[i], source.Image.Indices[i]) << x << ", " << y;
        }
}

TEST(ImportPicture, BmFlagsAndTextureNamesComeBackFromTheirFields)
{
    TSourcePicture bm = Paletted(8, 8, Ordinary);
    bm.Image.Fields = {"DFBM", {0x3A, 0, 0xFF, 0xFF}};
    TImportOptions options;
    options.Kind = ikBm;
    options.Palette = &Palette();
    EXPECT_EQ(DecodeDfBm(ImportPicture({bm}, options), Palette()).Fields.Data[0], 0x3A);

    TSourcePicture mip = Paletted(16, 16, Ordinary);
    mip.Image.Fields = {"QMIP", test::TByteBuilder().Fixed("+0slime", 16).Data()};
    options.Kind = ikMip;
    options.TextureName = "fallback";
    const TImage texture = DecodeQuakeMiptex(ImportPicture({mip}, options), Palette());
    EXPECT_EQ(texture.Fields.Data, mip.Image.Fields.Data);
}

TEST(ImportPicture, FramesBecomeTheCelsOfOneMat)
{
    TImportOptions options;
    options.Kind = ikMat;
    options.Palette = &Palette();
    const std::vector<TSourcePicture> frames = {Paletted(16, 16, Ordinary),
                                                Paletted(16, 16, [](int x, int y) { return Ordinary(y, x); })};
    const std::vector<TImage> cels = DecodeJkMatCels(ImportPicture(frames, options), Palette());
    ASSERT_EQ(cels.size(), 2u);
    EXPECT_EQ(cels[0].Indices, frames[0].Image.Indices);
    EXPECT_EQ(cels[1].Indices, frames[1].Image.Indices);
}

TEST(ImportSound, SoundsAreMixedToEightBitMonoAtTheirRate)
{
    TSound stereo;
    stereo.Rate = 22050;
    stereo.Channels = 2;
    stereo.Bits = 16;
    // Frames: (max, max), (min, min), (max, min): mixed to 255, 0 and the middle.
    for (std::int16_t sample : {32767, 32767, -32768, -32768, 32767, -32768})
        stereo.Samples.insert(stereo.Samples.end(),
                              {static_cast<std::uint8_t>(sample), static_cast<std::uint8_t>(sample >> 8)});
    const std::vector<std::uint8_t> expected = {255, 0, 128};
    const TSound dmx = DecodeDmxSound(ImportSound(stereo, ikSound));
    EXPECT_EQ(dmx.Rate, 22050);
    EXPECT_EQ(dmx.Samples, expected) << "the padding added is the padding the game skips";

    const TSound voc = DecodeVoc(ImportSound(stereo, ikVoc));
    EXPECT_EQ(voc.Samples, expected);
    EXPECT_EQ(voc.Channels, 1);
    EXPECT_NEAR(voc.Rate, 22050, 300) << "a VOC block's rate code is coarse";

    TSound fast = stereo;
    fast.Rate = 96000;
    EXPECT_NE(test::ErrorOf([&] { ImportSound(fast, ikSound); }).find("65535"), std::string::npos);
}

TEST(ImportPlace, APictureForAWadTakesTheKindOfTheSectionItLandsIn)
{
    const std::vector<std::string> names = {"PLAYPAL", "S_START", "TROOA1",  "S_END", "F_START",
                                            "FLOOR1",  "F_END",   "P_START", "WALL1", "P_END"};
    TFileList files;
    for (const std::string& name : names)
        files.Add(name, 0, 0);
    const struct {
        std::size_t Position;
        TImportKind Kind;
        bool Sprite;
    } cases[] = {{0, ikPatch, false}, {2, ikPatch, true},  {3, ikPatch, true},  {4, ikPatch, false},
                 {6, ikFlat, false},  {8, ikPatch, false}, {10, ikPatch, false}};
    for (const auto& c : cases) {
        bool sprite = false;
        EXPECT_EQ(WadPictureKindAt(files, c.Position, sprite), c.Kind) << c.Position;
        EXPECT_EQ(sprite, c.Sprite) << c.Position;
    }
}

}  // namespace
}  // namespace quiver
