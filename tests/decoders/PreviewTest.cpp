// What the preview makes of each kind of entry, read from a container in memory: the
// picture in the container's palette, the map outline, the sound, text or a hex dump,
// and a hex dump with the reason when an entry's type promised more than its bytes hold.

#include "decoders/Preview.h"
#include "support/ContainerBytes.h"

#include "containers/Opener.h"

#include <gtest/gtest.h>

namespace quiver {
namespace {

// Splits the value into two bytes, low byte first: 8000 is 0x1F40 and becomes 40 1F. Bits above
// the sixteenth are dropped, and 0xFFFF fills both bytes.
std::string Le16(int value)
{
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::string Playpal()
{
    // Index i becomes the colour (i, 0, 0), so the red byte of a decoded pixel tells which index
    // it came from.
    std::string palette;
    for (int i = 0; i < 256; ++i)
        palette += {static_cast<char>(i), 0, 0};
    // The ramp takes 256 * 3 = 768 bytes, and 13 black palettes after it bring the lump to the 14
    // palettes of a Doom PLAYPAL.
    return palette + std::string(13 * 768, '\0');
}

// A square room: four vertices and four one-sided lines, one of them two-sided.
std::string Vertexes()
{
    // Each vertex is an x and a y, so these 16 bytes walk round the corners (0, 0), (64, 0), (64,
    // 64) and (0, 64).
    return Le16(0) + Le16(0) + Le16(64) + Le16(0) + Le16(64) + Le16(64) + Le16(0) + Le16(64);
}

std::string Linedefs()
{
    std::string lines;
    for (int i = 0; i < 4; ++i)
        lines += Le16(i) + Le16((i + 1) % 4) + Le16(0) + Le16(0) + Le16(0) + Le16(0) + Le16(i == 0 ? 1 : 0xFFFF);
    return lines;
}

class PreviewTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The order of this list matters: the map's lumps follow their marker MAP01, and the flat,
        // which has no header of its own, stands between F_START and F_END. DSPOP declares 36
        // samples, 16 of padding at each end round the four of "abcd". DSBAD stops after three
        // bytes, inside the sound header.
        Wad = CreateContainer("mod.wad",
                              test::BuildWad({{"PLAYPAL", Playpal()},
                                              {"MAP01", ""},
                                              {"THINGS", ""},
                                              {"LINEDEFS", Linedefs()},
                                              {"SIDEDEFS", ""},
                                              {"VERTEXES", Vertexes()},
                                              {"F_START", ""},
                                              {"FLOOR", std::string(64 * 64, '\x05')},
                                              {"F_END", ""},
                                              {"DSPOP", Le16(3) + Le16(8000) + Le16(36) + Le16(0) +
                                                            std::string(16, 'p') + "abcd" + std::string(16, 'q')},
                                              {"DSBAD", std::string("\x03\x00\x01", 3)},
                                              {"NOTES", "line one\nline two\n"},
                                              {"BINARY", std::string("\x01\x02\x03", 3)}}));
        // Must come after the container is opened, because the types are worked out from its entry
        // list.
        Types = ClassifyEntries(Wad->Files(), Wad->Kind());
    }

    TPreview Preview(const char* name, std::int64_t maxBytes = PreviewBytes, const TChosenPalette* chosen = nullptr)
    {
        const TPaletteIndex palettes(Wad->Files(), Types);
        // Reading and decoding are two steps: the first takes at most maxBytes of the entry from
        // the container, the second works on that result and the picked palette. A null chosen
        // leaves the container's own palette in use.
        return DecodePreview(ReadPreviewSource(*Wad, Types, palettes, Wad->Files().IndexOf(name), maxBytes), chosen);
    }

    std::unique_ptr<TContainerFile> Wad;
    std::vector<TEntryType> Types;
};

TEST_F(PreviewTest, EachKindOfEntryIsShownAsWhatItIs)
{
    struct Case {
        const char* Name;
        TPreviewKind Kind;
        const char* Details;
    };
    // Four samples at 8000 Hz last 0.0005 s, which is printed as 0.00 s. BINARY ends as a hex dump
    // because its bytes 1 to 3 are control characters, which do not pass as text.
    const Case cases[] = {
        {"FLOOR", pvPicture, "64 \u00d7 64, palette PLAYPAL"},
        {"PLAYPAL", pvPicture, "Palette of 256 colours"},
        {"MAP01", pvMap, "Map of 4 lines, 1 two-sided"},
        {"DSPOP", pvSound, "0.00 s, 8000 Hz, 8-bit mono"},
        {"NOTES", pvText, "Text (UTF-8)"},
        {"BINARY", pvHexDump, "Hex dump, 3 bytes"},
    };
    for (const Case& c : cases) {
        const TPreview preview = Preview(c.Name);
        EXPECT_EQ(preview.Kind, c.Kind) << c.Name;
        EXPECT_EQ(preview.Details, c.Details) << c.Name;
        // BINARY must leave this empty too: a dump is its proper view, not a fallback from a
        // decoder that failed.
        EXPECT_EQ(preview.Problem, "") << c.Name;
    }
    const TPreview floor = Preview("FLOOR");
    EXPECT_EQ(floor.Image.At(0, 0)[0], 5) << "index 5 of PLAYPAL";
    EXPECT_EQ(Preview("DSPOP").Sound.Samples, (std::vector<std::uint8_t>{'a', 'b', 'c', 'd'}));
    EXPECT_EQ(Preview("NOTES").Text, "line one\nline two\n");
}

TEST_F(PreviewTest, ThePickedPaletteReplacesTheContainersOwn)
{
    TChosenPalette green{TPalette::Grey(), "green.pal"};
    // The flat is filled with index 5, so this one colour tells the palettes apart: the
    // container's own gives (5, 0, 0), plain grey (5, 5, 5) and this one (0, 200, 0).
    green.Colors.Colors[5] = {0, 200, 0};
    const TPreview floor = Preview("FLOOR", PreviewBytes, &green);
    EXPECT_EQ(floor.Details, "64 \u00d7 64, palette green.pal");
    EXPECT_EQ(floor.Image.At(3, 3)[1], 200);
}

TEST_F(PreviewTest, WhatDoesNotDecodeIsDumpedWithTheReason)
{
    const TPreview damaged = Preview("DSBAD");
    EXPECT_EQ(damaged.Kind, pvHexDump);
    EXPECT_NE(damaged.Problem.find("Doom sound is damaged"), std::string::npos) << damaged.Problem;
    // A dump line opens with an eight-digit offset and two spaces, so these ten characters show
    // that the text is the dump.
    EXPECT_EQ(damaged.Text.substr(0, 10), "00000000  ");

    // Only the first part of a large entry is read: a picture cannot be decoded from it.
    const TPreview part = Preview("FLOOR", 100);
    EXPECT_EQ(part.Kind, pvHexDump);
    EXPECT_EQ(part.Problem, "only its first 100 bytes were read");
    // The flat has 64 * 64 = 4096 bytes, which is 4.0 KB at 1024 bytes each. The full size is
    // reported although only 100 bytes were read.
    EXPECT_EQ(part.Details, "Hex dump, 4.0 KB; the first 100 bytes of 4.0 KB shown");
}

// Grey levels stand in for a palette that is missing or does not decode; the preview
// keeps which palette it was and why, for the pane and export to say.
TEST(PreviewPalette, GreyLevelsStandInAndSayWhy)
{
    const std::vector<test::TNamedData> flat = {{"F_START", ""}, {"FLAT", std::string(64 * 64, '\x05')}, {"F_END", ""}};
    auto wad = [&](std::vector<test::TNamedData> lumps) {
        // The list is taken by value, so the flat is appended to the lambda's own copy and the
        // palette lump, if there is one, stays in front.
        lumps.insert(lumps.end(), flat.begin(), flat.end());
        return test::BuildWad(lumps);
    };
    TChosenPalette green{TPalette::Grey(), "green.pal"};
    green.Colors.Colors[5] = {0, 200, 0};
    struct Case {
        const char* What;
        std::string Wad;
        const TChosenPalette* Chosen;
        TPaletteUse Used;
        const char* Caption;
        TRgb Pixel;
    };
    // The damaged PLAYPAL holds 100 of the 768 bytes its first palette needs. Name and reason are
    // kept apart in the palette record and joined in the caption.
    const Case cases[] = {
        {"its own", wad({{"PLAYPAL", Playpal()}}), nullptr, {"PLAYPAL", ""}, "palette PLAYPAL", {5, 0, 0}},
        {"cut short",
         wad({{"PLAYPAL", std::string(100, '\x20')}}),
         nullptr,
         {"PLAYPAL", "Doom PLAYPAL is damaged: its 100 bytes end inside its first palette (768 bytes at offset 0)"},
         "grey levels (PLAYPAL: Doom PLAYPAL is damaged: its 100 bytes end inside its first palette (768 bytes at "
         "offset 0))",
         {5, 5, 5}},
        {"none", wad({}), nullptr, {"", "no palette found"}, "grey levels (no palette found)", {5, 5, 5}},
        {"picked over a damaged one",
         wad({{"PLAYPAL", std::string(100, '\x20')}}),
         &green,
         {"green.pal", ""},
         "palette green.pal",
         {0, 200, 0}},
    };
    for (const Case& c : cases) {
        auto container = CreateContainer("mod.wad", c.Wad);
        const std::vector<TEntryType> types = ClassifyEntries(container->Files(), container->Kind());
        const TPaletteIndex palettes(container->Files(), types);
        const TPreview preview =
            DecodePreview(ReadPreviewSource(*container, types, palettes, container->Files().IndexOf("FLAT")), c.Chosen);
        EXPECT_EQ(preview.Kind, pvPicture) << c.What;
        EXPECT_EQ(preview.Palette.Name, c.Used.Name) << c.What;
        EXPECT_EQ(preview.Palette.Reason, c.Used.Reason) << c.What;
        EXPECT_EQ(preview.Details, std::string("64 \u00d7 64, ") + c.Caption) << c.What;
        // A palette that fails does not make the picture fail: the reason goes into the palette
        // record and the caption, and Problem stays empty.
        EXPECT_EQ(preview.Problem, "") << c.What;
        const std::uint8_t* pixel = preview.Image.At(1, 1);
        // The extra parentheses keep the commas inside the braces from being read as separators of
        // the macro's arguments.
        EXPECT_EQ((TRgb{pixel[0], pixel[1], pixel[2]}), c.Pixel) << c.What;
    }
}

}  // namespace
}  // namespace quiver
