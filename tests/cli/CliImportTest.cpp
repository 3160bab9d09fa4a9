// quiver-cli import and add --convert end to end: what export writes comes back as the
// same entry, bad input changes nothing, and an add places and converts as the
// container wants.

#include "cli/CliRunner.h"
#include "convert/Png.h"
#include "decoders/DecoderTestSupport.h"
#include "decoders/Encode.h"
#include "decoders/Import.h"
#include "decoders/Pictures.h"
#include "decoders/Sounds.h"
#include "support/ContainerBytes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace quiver::test {
namespace {

namespace fs = std::filesystem;

// Checks that pictures and sounds survive the way through the command-line program: entries are
// encoded here, exported to PNG, imported again and compared byte for byte. The helpers at the top
// make the input, pictures of known palette indices and palettes in the forms the containers hold.
// The fixture gives the tests a temporary directory in which the program runs, and reads entries
// back through its "cat" command. The first tests need nothing but this data, while the last two
// use an installed freedoom2.wad, one of them deutex as well, and skip themselves without it.
std::string Text(const std::vector<std::uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// A picture of ordinary indices (below Quake's fullbright colours, never 0 or 255),
// with holes where hole says.
TIndexedPicture Picture(int width, int height, const std::function<bool(int, int)>& hole = {})
{
    TIndexedPicture picture;
    picture.Width = width;
    picture.Height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The indices run from 1 to 200, row by row. At x = 4, y = 2 the sum is 28 + 26 = 54,
            // which gives index 55. A hole gets an index too, and just its Opaque value tells it
            // apart; without a hole function Opaque stays empty.
            picture.Indices.push_back(static_cast<std::uint8_t>(1 + (x * 7 + y * 13) % 200));
            if (hole)
                picture.Opaque.push_back(hole(x, y) ? 0 : 1);
        }
    return picture;
}

std::string JkColormap()
{
    TByteBuilder b;
    // The header comes to 64 bytes: 4 of text, two 32-bit numbers and 52 zeros. The palette has to
    // follow it directly.
    b.Str("CMP ").LE32(0x1E).LE32(0).Fill(52, 0);
    return b.Text() + PaletteBytes(DistinctPalette()) + std::string(64 * 256, '\0');
}

std::string DfPalette()
{
    // 6-bit levels: the distinct palette's colours scaled down cannot be told apart, so
    // this palette is built of levels the scaling keeps.
    std::string bytes;
    // Every level stays below 64. Index 200 gives 8, 50 and 1000 % 64 = 40. No two colours are
    // equal, because i % 64 holds the low six bits of the index and i / 4 the high six, so a
    // colour leads back to exactly one index.
    for (int i = 0; i < 256; ++i)
        bytes += {static_cast<char>(i % 64), static_cast<char>(i / 4), static_cast<char>((i * 5) % 64)};
    return bytes;
}

class CliImportTest : public ::testing::Test {
protected:
    // Relative names in the arguments are resolved in the temporary directory. The test's own file
    // access runs elsewhere and needs PathOf for the same files.
    TRunResult Run(const std::vector<std::string>& args) { return RunQuiverCli(args, dir.Path().string()); }
    std::string PathOf(const std::string& name) const { return (dir.Path() / name).string(); }
    std::string Entry(const std::string& container, const std::string& name)
    {
        // Goes through the program instead of parsing the container here, so one helper serves
        // every container format. A failed "cat" is reported, but its output is still returned.
        TRunResult result = Run({"cat", container, name});
        EXPECT_EQ(result.Status, 0) << result.Err;
        return result.Out;
    }

    TTempDir dir;
};

// Every kind's entry, written in the layout an import writes, exported to PNG and
// imported into a container holding only its palette, is the same entry again.
TEST_F(CliImportTest, ExportedPicturesComeBackAsTheSameEntries)
{
    // Column 4 is entirely see-through and so are rows 12 and 13, which makes the patch carry an
    // empty column and columns that end early. The offsets have to survive the PNG as well, or the
    // bytes would differ.
    TIndexedPicture sprite = Picture(9, 14, [](int x, int y) { return x == 4 || y > 11; });
    sprite.Offsets = {4, 13};
    const TIndexedPicture square = Picture(16, 16);
    const TIndexedPicture holes = Picture(16, 16, [](int x, int y) { return x == y; });
    // Textures and MATs with their smaller levels as an import makes them, box filtered
    // in the palette.
    static const TPalette palette = DistinctPalette();
    // Builds the expected bytes with the library's own import, as the smaller levels have to be
    // computed the same way the command computes them. The flat encoder and decoder serve merely
    // to turn the indexed square into an image with colours.
    const auto imported = [&](TImportKind kind) {
        TSourcePicture source;
        source.Image = DecodeDoomFlat(EncodeDoomFlat(square), palette);
        source.PaletteSize = 256;
        TImportOptions options;
        options.Kind = kind;
        options.Palette = &palette;
        // Has to agree with the name the command derives from "textures\brick.mip", since a Quake
        // texture stores its name in its own bytes.
        options.TextureName = "brick";
        return Text(ImportPicture({source}, options));
    };
    // Palette lists the entries both containers start with, and Build packs a list into the format
    // the kind belongs to. Bytes is at once the entry exported and the result expected after the
    // import.
    const struct {
        const char* Name;
        const char* Kind;
        std::vector<TNamedData> Palette;
        std::string EntryName;
        std::string Bytes;
        std::function<std::string(const std::vector<TNamedData>&)> Build;
    } cases[] = {
        {"a Doom sprite",
         "patch",
         {{"PLAYPAL", PaletteBytes(DistinctPalette())}},
         "TROOA1",
         Text(EncodeDoomPatch(sprite)),
         [](const auto& e) { return BuildWad(e); }},
        {"a Doom flat",
         "flat",
         {{"PLAYPAL", PaletteBytes(DistinctPalette())}, {"F_START", ""}},
         "FLOOR1",
         Text(EncodeDoomFlat(Picture(64, 64))),
         [](const auto& e) { return BuildWad(e); }},
        {"a Quake picture",
         "lmp",
         {{"gfx\\palette.lmp", PaletteBytes(DistinctPalette())}},
         "gfx\\pic.lmp",
         Text(EncodeQuakePicture(Picture(5, 3, [](int x, int) { return x == 2; }))),
         [](const auto& e) { return BuildPak(e); }},
        {"a Quake texture",
         "mip",
         {{"gfx\\palette.lmp", PaletteBytes(DistinctPalette())}},
         "textures\\brick.mip",
         imported(ikMip),
         [](const auto& e) { return BuildPak(e); }},
        {"a Dark Forces BM",
         "bm",
         {{"SECBASE.PAL", DfPalette()}},
         "WALL.BM",
         Text(EncodeDfBm(holes, 0x3E)),
         [](const auto& e) { return BuildGob(e); }},
        {"a Jedi Knight MAT",
         "mat",
         {{"misc\\cmp\\dflt.cmp", JkColormap()}},
         "mat\\wall.mat",
         imported(ikMat),
         [](const auto& e) { return BuildGob2(e); }},
        {"a PCX picture",
         "pcx",
         {},
         "ship.pcx",
         Text(EncodePcx(Picture(7, 5), DistinctPalette())),
         [](const auto& e) { return BuildLab(e); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string& bytes = c.Bytes;
        std::vector<TNamedData> entries = c.Palette;
        entries.push_back({c.EntryName, bytes});
        // A flat has no header to be known by; it counts as one by lying between the markers.
        // F_START comes with the palette entries, so the end marker has to go in after the flat.
        if (std::string(c.Kind) == "flat")
            entries.push_back({"F_END", ""});
        WriteFile(PathOf("in.ctr"), c.Build(entries));
        WriteFile(PathOf("out.ctr"), c.Build(c.Palette));
        // Clears what the previous case exported, so that a PNG left over from it cannot pass for
        // this one's.
        fs::remove_all(PathOf("x"));
        fs::create_directory(PathOf("x"));
        TRunResult exported = Run({"export", "in.ctr", "-C", "x", "--json"});
        ASSERT_EQ(exported.Status, 0) << exported.Err;
        // The entry's path turns into folders and ".png" is added after its own extension:
        // "gfx\pic.lmp" is expected at "x/gfx/pic.lmp.png".
        std::string png = c.EntryName;
        std::replace(png.begin(), png.end(), '\\', '/');
        png = "x/" + png + ".png";
        ASSERT_TRUE(fs::exists(PathOf(png))) << exported.Out;
        // The name is given outright because the PNG's file name has the extra extension and lacks
        // the entry's folder.
        std::vector<std::string> import = {"import", "out.ctr", png, "--as", c.Kind, "--name", c.EntryName};
        TRunResult imported = Run(import);
        ASSERT_EQ(imported.Status, 0) << imported.Err;
        EXPECT_EQ(Entry("out.ctr", c.EntryName), bytes);
    }
}

TEST_F(CliImportTest, AFileThatCannotBeConvertedChangesNothing)
{
    // Has a palette and an empty place for flats, so a refusal in the cases below comes from the
    // file or the arguments and not from the container.
    WriteFile(PathOf("doom.wad"),
              BuildWad({{"PLAYPAL", PaletteBytes(DistinctPalette())}, {"F_START", ""}, {"F_END", ""}}));
    WriteFile(PathOf("bare.wad"), BuildWad({{"DEMO1", "x"}}));
    WriteFile(PathOf("good.png"), Text(EncodePng(DecodeDoomFlat(EncodeDoomFlat(Picture(64, 64)), DistinctPalette()))));
    TImage holed = DecodeDoomPatch(EncodeDoomPatch(Picture(64, 64, [](int x, int) { return x == 0; })),
                                   DistinctPalette());
    // With the offsets switched off, the see-through column at x = 0 is what remains for the flat
    // import to object to.
    holed.HasOffsets = false;
    WriteFile(PathOf("holed.png"), Text(EncodePng(holed)));
    TImage wide;
    // One pixel more than the 4096 named in the message the case expects. One row is enough, so
    // the file stays small.
    wide.Width = 4097;
    wide.Height = 1;
    wide.Pixels.assign(4097 * 4, 255);
    WriteFile(PathOf("wide.png"), Text(EncodeUncompressedPng(wide)));
    WriteFile(PathOf("text.png"), "not a picture");
    WriteFile(PathOf("sound.wav"), "RIFF....WAVE");
    // The first case puts a good picture before the bad one: the import must not keep the good one
    // when a later file fails. As in the history tests, status 2 marks wrong arguments and status
    // 1 a file or container that will not do.
    const struct {
        const char* Name;
        std::vector<std::string> Args;
        int Status;
        std::vector<std::string> Says;
    } cases[] = {
        {"not a PNG",
         {"import", "doom.wad", "good.png", "text.png", "--as", "flat"},
         1,
         {"text.png", "not a PNG file"}},
        {"not a WAV", {"import", "doom.wad", "sound.wav", "--as", "sound"}, 1, {"sound.wav", "Doom sound"}},
        {"holes in a flat", {"import", "doom.wad", "holed.png", "--as", "flat"}, 1, {"holed.png", "see-through"}},
        {"too large", {"import", "doom.wad", "wide.png", "--as", "patch"}, 1, {"wide.png", "4096"}},
        {"no palette", {"import", "bare.wad", "good.png", "--as", "patch"}, 1, {"good.png", "no palette"}},
        {"missing", {"import", "doom.wad", "gone.png", "--as", "patch"}, 1, {"gone.png", "not found"}},
        {"unknown kind", {"import", "doom.wad", "good.png", "--as", "jpeg"}, 2, {"jpeg", "patch, flat"}},
        {"no kind", {"import", "doom.wad", "good.png"}, 2, {"--as"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Read anew for each case, so a case that did change the container is reported once and
        // not again by those after it.
        const std::string before = ReadFile(PathOf("doom.wad"));
        TRunResult result = Run(c.Args);
        EXPECT_EQ(result.Status, c.Status) << result.Err;
        for (const std::string& part : c.Says)
            EXPECT_TRUE(Contains(result.Err, part)) << result.Err;
        EXPECT_EQ(ReadFile(PathOf("doom.wad")), before);
    }
}

TEST_F(CliImportTest, AddConvertsAsTheContainerAndThePlaceWant)
{
    WriteFile(PathOf("doom.wad"),
              BuildWad({{"PLAYPAL", PaletteBytes(DistinctPalette())}, {"S_START", ""}, {"S_END", ""}}));
    WriteFile(PathOf("quake.pak"), BuildPak({{"gfx\\palette.lmp", PaletteBytes(DistinctPalette())}}));
    TImage picture = DecodeDoomFlat(EncodeDoomFlat(Picture(64, 64)), DistinctPalette());
    WriteFile(PathOf("imp.png"), Text(EncodePng(picture)));
    TSound sound;
    sound.Rate = 11025;
    sound.Channels = 1;
    sound.Bits = 8;
    sound.Samples = {128, 200, 40, 128};
    WriteFile(PathOf("dsbang.wav"), Text(EncodeWav(sound)));
    WriteFile(PathOf("notes.txt"), "kept as it is");

    // One run takes three kinds of file: the PNG becomes a patch, the WAV a Doom sound, and the
    // text goes in unconverted. The names lose their extensions and are put in upper case, so
    // imp.png is read back as IMP.
    TRunResult sprite = Run({"add", "--convert", "doom.wad", "--namespace", "S", "imp.png", "dsbang.wav", "notes.txt"});
    ASSERT_EQ(sprite.Status, 0) << sprite.Err;
    const std::string lump = Entry("doom.wad", "IMP");
    const TImage decoded = DecodeDoomPatch({reinterpret_cast<const std::uint8_t*>(lump.data()), lump.size()},
                                           DistinctPalette());
    // For a picture of 64 by 64 this is half the width, 32, and the full height, 64. The PNG came
    // from a flat, which has no offsets, so the numbers are worked out during the add.
    EXPECT_EQ(decoded.Offsets, (TPictureOffsets{32, 64})) << "a sprite stands at its bottom centre";
    // Equal indices show that each colour was found again in the palette, which works because its
    // colours are distinct.
    EXPECT_EQ(decoded.Indices, picture.Indices);
    const std::string dmx = Entry("doom.wad", "DSBANG");
    EXPECT_EQ(DecodeDmxSound({reinterpret_cast<const std::uint8_t*>(dmx.data()), dmx.size()}).Samples, sound.Samples);
    EXPECT_EQ(Entry("doom.wad", "NOTES"), "kept as it is");
    TRunResult list = Run({"list", "doom.wad"});
    EXPECT_TRUE(Contains(list.Out, "IMP\n")) << list.Out;
    // A missing "IMP" would give npos, which is not below the position of S_END, so the check
    // fails then too.
    EXPECT_LT(list.Out.find("IMP"), list.Out.find("S_END")) << "placed inside the sprites";

    TRunResult pak = Run({"add", "--convert", "quake.pak", "imp.png"});
    ASSERT_EQ(pak.Status, 0) << pak.Err;
    TRunResult listed = Run({"list", "quake.pak"});
    // The same PNG turns into a Quake picture here: the container, not the file, decides the
    // format and the extension.
    EXPECT_TRUE(Contains(listed.Out, "imp.lmp")) << listed.Out;
}

// Every picture of freedoom2.wad, exported and imported back, is the same lump: freedoom
// is built with deutex, whose layout the import writes.
TEST_F(CliImportTest, EveryPictureOfFreedoomComesBackByteForByte)
{
    const std::string wad = FindFreedoomWad("freedoom2.wad");
    if (wad.empty())
        GTEST_SKIP() << "freedoom2.wad is not installed";
    fs::create_directory(PathOf("x"));
    TRunResult exported = Run({"export", wad, "-C", "x", "--format", "png"});
    // Windows refuses the names with a "\" that this test leaves out anyway.
    if (WindowsCliUnderTest().empty())
        ASSERT_EQ(exported.Status, 0) << exported.Err;
    const std::string original = ReadFile(wad);
    std::vector<TNamedData> lumps;
    {
        // Reads a little-endian 32-bit number, so the bytes 10 02 00 00 in hex give 528. The
        // unsigned bytes prevent sign extension, and the cast keeps a high top byte from being
        // shifted into the sign bit of an int.
        const auto field = [&](std::size_t at) {
            const auto* b = reinterpret_cast<const unsigned char*>(original.data()) + at;
            return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
        };
        // A WAD header holds the number of entries at byte 4 and the directory's position at byte
        // 8. A directory record has 16 bytes: position, size and a name of 8.
        for (std::size_t i = 0; i < field(4); ++i) {
            const std::size_t record = field(8) + 16 * i;
            const std::string name = original.substr(record + 8, 8);
            // Names shorter than 8 characters are padded with zero bytes and cut at the first. A
            // full name has none, and npos then keeps it whole.
            lumps.push_back({name.substr(0, name.find('\0')), original.substr(field(record), field(record + 4))});
        }
    }
    // emplace leaves an existing name alone, so of several lumps with the same name the first one
    // counts, here and in the comparison at the end.
    std::map<std::string, std::string> firstOf;
    for (const TNamedData& lump : lumps)
        firstOf.emplace(lump.Name, lump.Data);
    // The palette goes in first, as the import needs one to turn colours back into indices. It
    // stays entry 0, which the comparison below passes over.
    WriteFile(PathOf("new.wad"), BuildWad({{"PLAYPAL", firstOf["PLAYPAL"]}}));
    // Flats are what lies between F_START and F_END, everything else is a patch; names
    // with a "\" were exported into folders and are left out.
    std::set<std::string> flatNames;
    bool inFlats = false;
    for (const TNamedData& lump : lumps) {
        // Either marker sets the state and is itself kept out of the set. Empty lumps between
        // them, such as inner markers, are no flats either.
        if (lump.Name == "F_START" || lump.Name == "F_END")
            inFlats = lump.Name == "F_START";
        else if (inFlats && !lump.Data.empty())
            flatNames.insert(lump.Name);
    }
    // The four words at the front of both lists are the command itself. The batches below repeat
    // them, and the final count takes them off again.
    std::vector<std::string> flats = {"import", "new.wad", "--as", "flat"};
    std::vector<std::string> patches = {"import", "new.wad", "--as", "patch"};
    // The iterator does not descend into folders, which is how the names with a "\" drop out.
    for (const auto& file : fs::directory_iterator(PathOf("x"))) {
        if (!file.is_regular_file())
            continue;
        const std::string name = file.path().stem().string();
        if (name.find('~') != std::string::npos || firstOf.count(name) == 0)
            continue;
        (flatNames.count(name) != 0 ? flats : patches).push_back("x/" + file.path().filename().string());
    }
    // Guards against a test that passes because hardly anything was exported. The four command
    // words count too, which hardly matters at this size.
    ASSERT_GT(patches.size(), 2000u);
    // In runs of a few hundred files: a Windows command line holds at most 32,767
    // characters.
    for (const auto& args : {flats, patches})
        for (std::size_t first = 4; first < args.size(); first += 400) {
            // Each batch starts with the four command words and adds up to 400 files. A list of
            // 900 items is split at 4, 404 and 804, the last batch taking the remaining 96. The
            // batches add to the same new.wad.
            std::vector<std::string> run(args.begin(), args.begin() + 4);
            run.insert(run.end(), args.begin() + static_cast<std::ptrdiff_t>(first),
                       args.begin() + static_cast<std::ptrdiff_t>(std::min(args.size(), first + 400)));
            TRunResult imported = Run(run);
            ASSERT_EQ(imported.Status, 0) << imported.Err;
        }
    const std::string rebuilt = ReadFile(PathOf("new.wad"));
    std::size_t compared = 0;
    std::vector<std::string> differ;
    const auto field = [&](std::size_t at) {
        const auto* b = reinterpret_cast<const unsigned char*>(rebuilt.data()) + at;
        return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    };
    // Starts at 1 to pass over the palette. Mismatched names are collected instead of failing at
    // once, so one run shows all the lumps that differ.
    for (std::size_t i = 1; i < field(4); ++i) {
        const std::size_t record = field(8) + 16 * i;
        std::string name = rebuilt.substr(record + 8, 8);
        name = name.substr(0, name.find('\0'));
        if (rebuilt.substr(field(record), field(record + 4)) != firstOf[name])
            differ.push_back(name);
        ++compared;
    }
    EXPECT_EQ(differ, std::vector<std::string>());
    // The 8 are the four command words in each of the two lists. Without this count, files the
    // import silently left out would go unnoticed, as the loop sees just what is in the new WAD.
    EXPECT_EQ(compared, flats.size() + patches.size() - 8) << "every file imported, once";
}

// deutex, which freedoom is built with, builds the same sprites from Quiver's exported
// PNGs, offsets taken from their grAb chunks; and Quiver imports deutex's PNGs into the
// same lumps.
TEST_F(CliImportTest, DeutexAndQuiverReadEachOthersSprites)
{
    QUIVER_SKIP_FOR_WINDOWS_CLI("deutex runs on the host");
    const std::string deutex = FindProgram("deutex");
    const std::string wad = FindFreedoomWad("freedoom2.wad");
    if (deutex.empty() || wad.empty())
        GTEST_SKIP() << "deutex or freedoom2.wad is not installed";
    // deutex finds its main WAD by the names of the commercial games.
    fs::create_directories(PathOf("iwad"));
    fs::copy_file(wad, PathOf("iwad/doom2.wad"));
    const std::vector<std::string> sprites = {"TROOA1", "POSSA1", "SARGB5"};

    // Quiver to deutex: deutex looks for its files by lower-case names.
    fs::create_directories(PathOf("build/sprites"));
    // The two zeros after a name are its offsets as the text file gives them. The real ones are to
    // come from the PNGs through "-pngoffsets", so a lost offset would show as a difference in the
    // bytes.
    std::string wadinfo = "[sprites]\n";
    for (const std::string& name : sprites) {
        TRunResult exported = Run({"export", "iwad/doom2.wad", "-C", "build/sprites", name});
        ASSERT_EQ(exported.Status, 0) << exported.Err;
        std::string lower = name;
        // The parameter is an unsigned char because tolower is undefined for negative values other
        // than EOF.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        fs::rename(PathOf("build/sprites/" + name + ".png"), PathOf("build/sprites/" + lower + ".png"));
        wadinfo += name + " 0 0\n";
    }
    WriteFile(PathOf("build/wadinfo.txt"), wadinfo);
    // Runs in the build folder, where wadinfo.txt and the sprites folder lie and where out.wad is
    // written.
    TRunResult built = RunProgram(deutex, {"-doom2", PathOf("iwad"), "-pngoffsets", "-build", "wadinfo.txt", "out.wad"},
                                  PathOf("build"));
    ASSERT_EQ(built.Status, 0) << built.Out << built.Err;
    for (const std::string& name : sprites)
        EXPECT_EQ(Entry("build/out.wad", name), Entry("iwad/doom2.wad", name)) << name;

    // deutex to Quiver.
    TRunResult extracted =
        RunProgram(deutex, {"-doom2", PathOf("iwad"), "-png", "-sprites", "-xtract", PathOf("iwad/doom2.wad")},
                   dir.Path().string());
    ASSERT_EQ(extracted.Status, 0) << extracted.Out << extracted.Err;
    // The new WAD gets freedoom's own palette, since matching the colours against another one
    // would give other indices.
    WriteFile(PathOf("new.wad"), BuildWad({{"PLAYPAL", Entry("iwad/doom2.wad", "PLAYPAL")}}));
    for (const std::string& name : sprites) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        // No name is passed, so the lump's name comes from the file: "trooa1.png" has to arrive as
        // TROOA1 for the lookup below to find it.
        TRunResult imported = Run({"import", "new.wad", "sprites/" + lower + ".png", "--as", "patch"});
        ASSERT_EQ(imported.Status, 0) << imported.Err;
        EXPECT_EQ(Entry("new.wad", name), Entry("iwad/doom2.wad", name)) << name;
    }
}

}  // namespace
}  // namespace quiver::test
