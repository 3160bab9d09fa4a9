// quiver-cli export end to end: pictures become PNG files in the container's palette,
// sounds WAV files holding the lumps' own samples.

#include "cli/CliRunner.h"
#include "cli/PngFiles.h"
#include "containers/ByteIO.h"
#include "containers/Opener.h"
#include "convert/Png.h"
#include "decoders/DecoderTestSupport.h"
#include "decoders/Pictures.h"
#include "support/ContainerBytes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

namespace quiver::test {
namespace {

namespace fs = std::filesystem;

// A PNG file as it stands: its chunks by type (the first of each), and its pixels as
// libpng reads them without any transformation: palette indices of a paletted file.
struct TPngFile {
    // Chunk types in file order, repeats included, so that a test can ask what comes before IDAT.
    // The map below sorts by type and loses that order.
    std::vector<std::string> Order;
    std::map<std::string, std::string> Chunks;
    // Stays -1 until ParsePng has read IHDR. The tests meet 2 (RGB), 3 (palette indices) and 6
    // (RGBA).
    int ColourType = -1;
    unsigned Width = 0;
    unsigned Height = 0;
    // Rows top down with no padding between them: 1, 3 or 4 bytes a pixel, depending on
    // ColourType.
    std::vector<std::uint8_t> Pixels;

    bool Has(const std::string& type) const { return Chunks.count(type) != 0; }
};

// The read position libpng's callback works on. Bytes is borrowed and must outlive the reading; At
// stays at or below its size, which keeps the subtraction in ReadFromMemory from wrapping.
struct TMemoryRead {
    const std::string* Bytes;
    std::size_t At;
};

// Has to deliver exactly size bytes or not return. png_error jumps back to the setjmp in
// ReadRawPixels, so the copy after it is not reached when the file is too short.
void ReadFromMemory(png_structp png, png_bytep data, png_size_t size)
{
    auto* source = static_cast<TMemoryRead*>(png_get_io_ptr(png));
    if (size > source->Bytes->size() - source->At)
        png_error(png, "read past the end");
    std::memcpy(data, source->Bytes->data() + source->At, size);
    source->At += size;
}

// Nothing with a destructor lives across the setjmp.
bool ReadRawPixels(const std::string* bytes, std::uint8_t* pixels, std::size_t rowBytes, unsigned height)
{
    // Returns false when libpng rejects the data. The caller sizes pixels to at least height *
    // rowBytes and takes both numbers from the file's own header, since nothing here compares them
    // with what libpng finds.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    TMemoryRead source{bytes, 0};
    // The first pass returns 0 and goes on; an error in any of the later calls lands here a second
    // time with a nonzero value, and the structs are freed on that path too.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, ReadFromMemory);
    // No png_set_* transformation is asked for between this call and the rows, which is why a
    // paletted file yields its indices instead of colours.
    png_read_info(png, info);
    for (unsigned y = 0; y < height; ++y)
        png_read_row(png, pixels + y * rowBytes, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Walks the chunks by hand to get their raw bytes, then has libpng decode the pixels. The two
// readings are independent: the walk skips the checksums, and libpng rejects a file whose critical
// chunks do not match theirs.
TPngFile ParsePng(const std::string& bytes)
{
    TPngFile png;
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
    // The casts to unsigned char matter: where char is signed, a byte of 0x80 or more would
    // otherwise spread its sign over the higher bytes.
    auto big32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(
            static_cast<unsigned char>(bytes[at]) << 24 | static_cast<unsigned char>(bytes[at + 1]) << 16 |
            static_cast<unsigned char>(bytes[at + 2]) << 8 | static_cast<unsigned char>(bytes[at + 3]));
    };
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, so 12 bytes
    // besides the data. IHDR with its 13 bytes starts at 8 and the next chunk at 8 + 12 + 13 = 33.
    for (std::size_t at = 8; at + 12 <= bytes.size(); at += 12 + big32(at)) {
        const std::string type = bytes.substr(at + 4, 4);
        png.Order.push_back(type);
        // emplace leaves an existing entry alone, so of several IDAT chunks the first one stays.
        png.Chunks.emplace(type, bytes.substr(at + 8, big32(at)));
    }
    // With no IHDR this yields an empty string, and header.at(9) below then throws instead of
    // reading past the end.
    const std::string& header = png.Chunks["IHDR"];
    // IHDR comes first: 8 bytes of signature, then 8 of length and type, put the width at 16 and
    // the height at 20.
    png.Width = big32(8 + 8);
    png.Height = big32(8 + 12);
    // Byte 9 of IHDR follows the width (4), the height (4) and the bit depth (1).
    png.ColourType = static_cast<unsigned char>(header.at(9));
    // Every type other than 2 and 3 counts as RGBA. The buffer size also takes one byte per
    // channel for granted, which means a bit depth of 8.
    const std::size_t channels = png.ColourType == 3 ? 1 : png.ColourType == 2 ? 3 : 4;
    png.Pixels.resize(png.Width * png.Height * channels);
    EXPECT_TRUE(ReadRawPixels(&bytes, png.Pixels.data(), png.Width * channels, png.Height)) << "libpng reads it";
    return png;
}

// For the byte vectors the encoders return; files read from disk come as strings and take the
// overload above.
TPngFile ParsePng(const std::vector<std::uint8_t>& bytes)
{
    return ParsePng(std::string(bytes.begin(), bytes.end()));
}

// Big-endian two's complement, as the grAb offsets are stored: -5 becomes FF FF FF FB.
std::string Big32(std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    return {static_cast<char>(bits >> 24), static_cast<char>(bits >> 16), static_cast<char>(bits >> 8),
            static_cast<char>(bits)};
}

// The samples of a PCM WAV file: the bytes of its data chunk.
std::string WavSamples(const std::string& wav)
{
    // Both the position and the sizes in a RIFF file are little-endian, unlike the big-endian
    // lengths of PNG above.
    auto u32 = [&](std::size_t at) {
        return static_cast<std::size_t>(GetLE32(reinterpret_cast<const unsigned char*>(wav.data()) + at));
    };
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 4), "WAVE");
    // The first chunk follows "RIFF", the size and "WAVE", 12 bytes in all. Each has an 8-byte
    // header, and data of odd length is followed by one padding byte that its size does not count,
    // hence the last term. After a 16-byte chunk at 12 the next is at 12 + 8 + 16 = 36.
    for (std::size_t at = 12; at + 8 <= wav.size(); at += 8 + u32(at + 4) + (u32(at + 4) & 1))
        if (wav.compare(at, 4, "data") == 0)
            return wav.substr(at + 8, u32(at + 4));
    // ADD_FAILURE does not leave the function, so the caller still compares the empty string and
    // reports a second mismatch.
    ADD_FAILURE() << "no data chunk";
    return "";
}

// Low byte first. Bits above the lowest 16 are dropped by the cast, so 0x12345 gives 45 23.
std::string Le16(unsigned value)
{
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// An 8-byte header and then the samples. The count includes the padding on both sides; the Le16(0)
// after it is the upper half of a 32-bit count, which the Freedoom test below reads as one number.
std::string DmxSound(unsigned rate, const std::string& samples)
{
    return Le16(3) + Le16(rate) + Le16(static_cast<unsigned>(samples.size())) + Le16(0) + samples;
}

// Index i is (i, 255 - i, 7), in every one of PLAYPAL's 14 palettes.
std::string Playpal()
{
    // Red and green run in opposite directions and blue is constant, so a wrong index or swapped
    // channels show in a single pixel. One palette is 768 bytes, and the QuakeAndHalfLife test
    // cuts off just the first.
    std::string palette;
    for (int i = 0; i < 256; ++i)
        palette += {static_cast<char>(i), static_cast<char>(255 - i), 7};
    std::string all;
    for (int i = 0; i < 14; ++i)
        all += palette;
    return all;
}

// Every test gets a fixture object of its own, with a new directory, a new mod.wad and an empty
// out, so files one test exports cannot trip the overwrite check of another.
class CliExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(dir.Path() / "out");
        // 251 does not divide the row length of 64, so rows are not copies of each other: row 1
        // starts with index 64 and row 4 with 256 % 251 = 5. A picture with rows and columns
        // swapped would fail.
        std::string flat(64 * 64, '\0');
        for (std::size_t i = 0; i < flat.size(); ++i)
            flat[i] = static_cast<char>(i % 251);
        // The order counts: README is the sixth lump, and a test expects it in the JSON at index
        // 5. BADPATCH lies between patch markers, so it is taken for a patch, and its 4 bytes end
        // before a patch's 8-byte header does.
        WriteFile(dir.File("mod.wad"), BuildWad({{"PLAYPAL", Playpal()},
                                                 {"F_START", ""},
                                                 {"FLAT1", flat},
                                                 {"F_END", ""},
                                                 {"DSBEEP", DmxSound(11025, Samples)},
                                                 {"README", "hello"},
                                                 {"P_START", ""},
                                                 {"BADPATCH", std::string("\xff\xff\x01\x00", 4)},
                                                 {"P_END", ""}}));
    }

    // The tool runs inside the temporary directory, which is what lets the tests pass plain names
    // such as mod.wad and out.
    TRunResult Run(const std::vector<std::string>& args) { return RunQuiverCli(args, dir.Path().string()); }
    fs::path Out(const std::string& name) const { return dir.Path() / "out" / name; }

    // 16 samples of padding on each side, which the game skips, around eight it plays.
    const std::string Samples = std::string(16, 'p') + "abcdefgh" + std::string(16, 'q');
    TTempDir dir;
};

// One damaged lump must not stop the others: the status is 1, yet the flat and the sound are both
// written.
TEST_F(CliExportTest, PicturesBecomePngInTheContainersPaletteAndSoundsWav)
{
    TRunResult result = Run({"export", "mod.wad", "-C", "out"});
    EXPECT_EQ(result.Status, 1) << "the damaged patch is reported";
    EXPECT_TRUE(Contains(result.Err, "BADPATCH: not converted: Doom patch is damaged")) << result.Err;
    EXPECT_FALSE(Contains(result.Err, "README")) << "without masks, only pictures and sounds are taken";
    EXPECT_EQ(PathsBelow(dir.Path() / "out"), (std::vector<std::string>{"DSBEEP.wav", "FLAT1.png"}))
        << "nothing is left of what failed";

    const TPng flat = ReadPng(Out("FLAT1.png"));
    ASSERT_EQ(flat.Width, 64u);
    ASSERT_EQ(flat.Height, 64u);
    for (unsigned y : {0u, 1u, 63u})
        for (unsigned x : {0u, 5u, 63u}) {
            // The same formula as in SetUp, worked out from the position: at (5, 1) it is 69, and
            // at (63, 63) it is 4095 % 251 = 79.
            const unsigned index = (y * 64 + x) % 251;
            const std::uint8_t* pixel = flat.At(x, y);
            EXPECT_EQ(pixel[0], index) << x << "," << y;
            EXPECT_EQ(pixel[1], 255 - index) << x << "," << y;
            EXPECT_EQ(pixel[2], 7);
            EXPECT_EQ(pixel[3], 255);
        }
    // The lump holds 40 samples, 16 + 8 + 16, and the WAV must hold just the middle eight.
    EXPECT_EQ(WavSamples(ReadFile(Out("DSBEEP.wav").string())), "abcdefgh");
}

TEST_F(CliExportTest, MasksFormatPaletteAndExistingFiles)
{
    // A palette file of 6-bit VGA levels: index i is (i / 4, 0, 63), scaled to 8 bits.
    std::string vga;
    // i / 4 runs from 0 to 63, four indices to a level. No byte exceeds 63, the highest VGA level.
    for (int i = 0; i < 256; ++i)
        vga += {static_cast<char>(i / 4), 0, 63};
    WriteFile(dir.File("blue.pal"), vga);

    // README is asked for by name here, so that it cannot be converted is an error. In the run
    // without masks above it was passed over in silence.
    TRunResult json = Run({"export", "mod.wad", "-C", "out", "--json", "--palette", "blue.pal", "FLAT*", "README"});
    EXPECT_EQ(json.Status, 1);
    EXPECT_TRUE(Contains(json.Err, "README: not converted: no picture or sound (Unknown)")) << json.Err;
    EXPECT_TRUE(
        Contains(json.Out, R"({"index": 5, "name": "README", "type": "Unknown", "format": null, "file": null,)"))
        << json.Out;
    EXPECT_TRUE(Contains(json.Out, R"("name": "FLAT1", "type": "Doom flat", "format": "png", "file": ")" +
                                       JsonShownPath("out/FLAT1.png") + R"(", "error": null})"))
        << json.Out;
    const TPng blue = ReadPng(Out("FLAT1.png"));
    // The first row of FLAT1 counts up from 0, so x = 8 shows index 8. Its level is 8 / 4 = 2, and
    // 2 * 255 / 63 is 8 in whole numbers. Blue at 63 must reach 255, which a plain multiplication
    // by 4 (252) would miss.
    const std::uint8_t* pixel = blue.At(8, 0);
    EXPECT_EQ(pixel[0], 8) << "index 8 is level 2 of 63";
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 255);

    // The status is 0 although BADPATCH is damaged and FLAT1.png already exists: with --format wav
    // the pictures are not tried at all.
    TRunResult sounds = Run({"export", "mod.wad", "-C", "out", "--format", "wav"});
    EXPECT_EQ(sounds.Status, 0) << sounds.Err;
    EXPECT_TRUE(fs::exists(Out("DSBEEP.wav")));

    // The very same command again; what has changed is that DSBEEP.wav is there now.
    TRunResult again = Run({"export", "mod.wad", "-C", "out", "--format", "wav"});
    EXPECT_EQ(again.Status, 1);
    EXPECT_TRUE(Contains(again.Err, ShownPath("out/DSBEEP.wav") + " exists; not overwritten (use --overwrite)"))
        << again.Err;
    EXPECT_EQ(Run({"export", "mod.wad", "-C", "out", "--format", "wav", "--overwrite"}).Status, 0);

    // A wrong command line gives status 2, which sets it apart from the 1 of an export that failed
    // in part.
    TRunResult badFormat = Run({"export", "mod.wad", "--format", "gif"});
    EXPECT_EQ(badFormat.Status, 2);
    EXPECT_TRUE(Contains(badFormat.Err, "--format takes png or wav")) << badFormat.Err;
}

// A lump of 4 zero bytes where a sound or picture belongs stands in for one the WAD
// leaves out: said on standard error, but only a real failure (such as BADPATCH, 4 bytes
// that are no placeholder) makes the status 1.
TEST_F(CliExportTest, APlaceholderIsANoteThatLeavesTheStatusAsItIs)
{
    const std::string placeholder(4, '\0');
    WriteFile(dir.File("held.wad"),
              BuildWad({{"DSBEEP", DmxSound(11025, Samples)}, {"DSNONE", placeholder}, {"STNONE", placeholder}}));
    TRunResult result = Run({"export", "held.wad", "-C", "out", "--json"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    for (const char* name : {"DSNONE", "STNONE"})
        EXPECT_TRUE(Contains(result.Err, std::string(name) + ": not converted: a 4-byte placeholder")) << result.Err;
    // The raw string needs the delimiter x because the text itself contains )" after DMX, which
    // would end a plain R"( string there.
    EXPECT_TRUE(Contains(result.Out, R"x("name": "DSNONE", "type": "Sound (DMX)", "format": "wav", "file": null, )x"))
        << result.Out;
    EXPECT_EQ(PathsBelow(dir.Path() / "out"), (std::vector<std::string>{"DSBEEP.wav"}));

    // With a real failure beside it, the status is 1 all the same.
    TRunResult damaged = Run({"export", "mod.wad", "-C", "out", "--overwrite"});
    // --overwrite rules out the DSBEEP.wav left by the first run as the cause, so the 1 comes from
    // BADPATCH.
    EXPECT_EQ(damaged.Status, 1);
}

// Without the container's palette the pictures are still written, in grey levels, and
// why is said once on standard error; that alone does not fail the export.
TEST_F(CliExportTest, PicturesWithoutTheirPaletteAreGreyAndSayWhyOnce)
{
    // Every pixel has index 5, so one pixel is enough to tell which colours were used.
    const std::string flat(64 * 64, '\x05');
    const std::vector<TNamedData> flats = {{"F_START", ""}, {"FLAT1", flat}, {"FLAT2", flat}, {"F_END", ""}};
    // Puts the given lumps before two flats. Two pictures are needed to show that the warning is
    // not repeated for each.
    auto wad = [&](const std::vector<TNamedData>& before) {
        std::vector<TNamedData> lumps = before;
        lumps.insert(lumps.end(), flats.begin(), flats.end());
        return BuildWad(lumps);
    };
    WriteFile(dir.File("short.wad"), wad({{"PLAYPAL", std::string(100, '\x20')}}));
    WriteFile(dir.File("bare.wad"), wad({}));
    // Every colour is 0x90, grey like the fallback but at a level index 5 does not have there.
    // Being above 63, the bytes are no VGA levels and must come out unscaled.
    WriteFile(dir.File("picked.bin"), std::string(768, '\x90'));
    struct Case {
        std::vector<std::string> Args;
        const char* Warning;  // "" for none
        std::uint8_t Level;   // of index 5, in red, green and blue
    };
    // A damaged palette and an absent one have different messages. A palette named on the command
    // line silences the warning even with the damaged PLAYPAL still in the WAD, and --json leaves
    // the warning on standard error.
    const Case cases[] = {
        {{"short.wad"},
         "PLAYPAL: Doom PLAYPAL is damaged: its 100 bytes end inside its first palette (768 bytes at offset 0); the "
         "pictures that take their colours from it are in grey levels (--palette names another)\n",
         5},
        {{"bare.wad"}, "bare.wad holds no palette; its pictures are in grey levels (--palette names one)\n", 5},
        {{"short.wad", "--palette", "picked.bin"}, "", 0x90},
        {{"bare.wad", "--json"},
         "bare.wad holds no palette; its pictures are in grey levels (--palette names one)\n",
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args[0] + " " + std::to_string(c.Args.size()));
        // Without this the files of the case before would still be there, and the export would
        // refuse to overwrite them.
        fs::remove_all(dir.Path() / "out");
        fs::create_directory(dir.Path() / "out");
        std::vector<std::string> args = {"export", "-C", "out"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        TRunResult result = Run(args);
        EXPECT_EQ(result.Status, 0);
        // Compares the whole of standard error, so a second copy of the warning or any other
        // message fails as well.
        EXPECT_EQ(result.Err, c.Warning);
        for (const char* name : {"FLAT1.png", "FLAT2.png"}) {
            const TPng png = ReadPng(Out(name));
            EXPECT_EQ(png.At(3, 3)[0], c.Level) << name;
            EXPECT_EQ(png.At(3, 3)[1], c.Level) << name;
            EXPECT_EQ(png.At(3, 3)[2], c.Level) << name;
        }
    }
}

// The encoder of builds without libpng (Windows), read back by libpng: pixels of both
// layouts, and rows that need more than one stored block.
TEST(UncompressedPng, ReadsBackAsThePicture)
{
    // A stored deflate block holds at most 65535 bytes. At width 200 the 150 rows, each with its
    // filter byte, take 150 * 601 = 90150 bytes as RGB and 150 * 801 = 120150 as RGBA, so both
    // need a second block; widths 1 and 3 fit into one.
    for (bool transparent : {false, true})
        for (int width : {1, 3, 200}) {
            SCOPED_TRACE((transparent ? "RGBA, width " : "RGB, width ") + std::to_string(width));
            TImage image;
            image.Width = width;
            image.Height = 150;
            image.HasTransparency = transparent;
            // Alpha cycles through 0, 100 and 200 when there is transparency. Pixels with alpha 0
            // keep their colours in the comparison below, so the encoder may not blank them.
            for (int i = 0; i < width * image.Height; ++i)
                image.Pixels.insert(image.Pixels.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 7),
                                                         static_cast<std::uint8_t>(255 - i % 256),
                                                         static_cast<std::uint8_t>(transparent ? i % 3 * 100 : 255)});
            TTempDir dir;
            const std::vector<std::uint8_t> file = EncodeUncompressedPng(image);
            WriteFile(dir.File("p.png"), std::string(file.begin(), file.end()));
            const TPng png = ReadPng(dir.File("p.png"));
            EXPECT_EQ(png.Width, static_cast<unsigned>(width));
            EXPECT_EQ(png.Height, 150u);
            EXPECT_EQ(png.Rgba, image.Pixels);
        }
}

// Two 16-bit halves, the low one first: 0x12345678 gives 78 56 34 12.
std::string Le32(std::uint32_t value)
{
    return Le16(value & 0xFFFF) + Le16(value >> 16);
}

// A patch whose column x holds, when posts[x] is not empty, one post from row top[x].
std::string Patch(int height, int left, int top, const std::vector<std::pair<int, std::string>>& columns)
{
    // The mask turns a negative offset into its 16-bit two's complement: -5 is stored as 0xFFFB.
    std::string header = Le16(static_cast<unsigned>(columns.size())) + Le16(static_cast<unsigned>(height)) +
                         Le16(static_cast<unsigned>(left) & 0xFFFF) + Le16(static_cast<unsigned>(top) & 0xFFFF);
    std::string data;
    // Column offsets count from the start of the lump, so the header (8 bytes) and the table (4
    // per column) come before the first column. For 3 columns that is 20.
    const std::size_t tableEnd = 8 + 4 * columns.size();
    for (const auto& [row, post] : columns) {
        // Taken before the column is appended, so it is where this column starts. With a post of
        // two pixels, an empty column and another post, the offsets are 20, 27 and 28.
        header += Le32(static_cast<std::uint32_t>(tableEnd + data.size()));
        // A post is its row, its length, a padding byte, the pixels and another padding byte. An
        // empty column is just the 0xFF that ends every column; it still needs that byte, since
        // its offset points there.
        if (!post.empty())
            data += std::string{static_cast<char>(row), static_cast<char>(post.size()), 0} + post + '\0';
        data += '\xff';
    }
    return header + data;
}

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Alphas of tRNS: 255 up to last, 0 at each of clear.
std::string Alphas(int last, std::initializer_list<int> clear)
{
    // tRNS may be shorter than the palette, and entries beyond its end are opaque. So Alphas(0,
    // {0}) is a single zero byte that clears index 0 alone.
    std::string alphas(static_cast<std::size_t>(last) + 1, '\xff');
    for (int index : clear)
        alphas[static_cast<std::size_t>(index)] = '\0';
    return alphas;
}

// Both encoders, the one of builds with libpng and the one without, keep a paletted
// picture's indices, its palette, what is transparent and its offsets and fields.
TEST(PngExport, KeepsIndicesPaletteTransparencyOffsetsAndFields)
{
    const TPalette palette = DistinctPalette();
    std::string everyIndex;
    std::vector<std::pair<int, std::string>> allColumns;
    // 256 columns of one pixel each show every index once. The empty column after them makes the
    // width 257 and leaves no index free to stand for the gap.
    for (int i = 0; i < 256; ++i)
        allColumns.emplace_back(0, std::string(1, static_cast<char>(i)));
    allColumns.emplace_back(0, "");
    // The header is 32 bytes and the pixels 00 05 06 00 follow, column by column from the bottom.
    // Column 0 is 0 below 5 and column 1 is 6 below 0, which read top down by rows gives 5, 0, 0,
    // 6. The explicit lengths keep the zero bytes that a plain literal would stop at.
    std::string bm = std::string("BM \x1E", 4) + Le16(2) + Le16(2) + Le16(2) + Le16(2) + "\x08\x01" + Le16(0) +
                     Le32(0) + std::string(12, '\0') + std::string("\x00\x05\x06\x00", 4);
    std::string flat(64 * 64, '\0');
    // 13 is odd, so i * 13 passes through all 256 values. A flat has no gaps, so even with every
    // index in use it stays paletted and needs no tRNS.
    for (std::size_t i = 0; i < flat.size(); ++i)
        flat[i] = static_cast<char>(i * 13);
    // Built by hand from RGBA values, with no indices or palette behind it; as all alphas are 255
    // it is expected as plain RGB.
    TImage truecolour;
    truecolour.Width = 2;
    truecolour.Height = 1;
    truecolour.Pixels = {1, 2, 3, 255, 4, 5, 6, 255};

    struct Case {
        const char* Name;
        TImage Image;
        int ColourType;
        std::vector<std::uint8_t> Pixels;  // rows top down, as stored
        std::string Alphas;                // tRNS; "" for none
        std::string Grab;                  // "" for none
        std::string Fields;                // qvSr; "" for none
    };
    // The expected pixels are rows, while patches are built from columns. In the first case column
    // 0 is 10 over 20, column 1 is empty and column 2 has 30 in row 1 alone, so the rows are 10,
    // 255, 255 and 20, 255, 30.
    const Case cases[] = {
        // Column 1 has no post: its pixels take index 255, which no pixel shows.
        {"a patch with a gap and offsets",
         DecodeDoomPatch(Bytes(Patch(2, -5, 300, {{0, "\x0a\x14"}, {0, ""}, {1, "\x1e"}})), palette),
         3,
         {10, 255, 255, 20, 255, 30},
         Alphas(255, {255}),
         Big32(-5) + Big32(300),
         ""},
        // Every index is shown, so the gap of the last column needs RGBA.
        {"a patch of all 256 indices and a gap", DecodeDoomPatch(Bytes(Patch(1, 0, 0, allColumns)), palette), 6,
         [&] {
             // The expected colours of DistinctPalette, index i being (i, 255 - i, 7 * i) with
             // blue wrapped to 8 bits, followed by the one clear pixel of the gap.
             std::vector<std::uint8_t> rgba;
             for (int i = 0; i < 256; ++i)
                 rgba.insert(rgba.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                          static_cast<std::uint8_t>(7 * i), 255});
             rgba.insert(rgba.end(), {0, 0, 0, 0});
             return rgba;
         }(),
         "", Big32(0) + Big32(0), ""},
        {"a Quake picture, 255 see-through",
         DecodeQuakePicture(Bytes(Le32(2) + Le32(2) + "\x01\xff\x03\xff"), palette),
         3,
         {1, 255, 3, 255},
         Alphas(255, {255}),
         "",
         ""},
        // Columns bottom up; flag 0x08 makes index 0 see-through.
        {"a Dark Forces BM, 0 see-through",
         DecodeDfBm(Bytes(bm), palette),
         3,
         {5, 0, 0, 6},
         Alphas(0, {0}),
         "",
         std::string("DFBM\x08\x00\xff\xff", 8)},
        {"a flat", DecodeDoomFlat(Bytes(flat), palette), 3, Bytes(flat), "", "", ""},
        {"a Quake texture",
         DecodeQuakeMiptex(
             Bytes("wall" + std::string(12, '\0') + Le32(1) + Le32(2) + Le32(40) + std::string(12, '\0') + "\x07\x08"),
             palette),
         3,
         {7, 8},
         "",
         "",
         "QMIP" + std::string("wall") + std::string(12, '\0')},
        {"a truecolour picture", truecolour, 2, {1, 2, 3, 4, 5, 6}, "", "", ""},
    };
    for (const Case& c : cases)
        for (bool compressed : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (compressed ? ", libpng" : ", uncompressed"));
            // Both encoders are held to the same expectations, so a picture must not change its
            // colour type or lose a chunk depending on which of them a build uses.
            const TPngFile png = ParsePng(compressed ? EncodePng(c.Image) : EncodeUncompressedPng(c.Image));
            EXPECT_EQ(png.ColourType, c.ColourType);
            EXPECT_EQ(png.Width, static_cast<unsigned>(c.Image.Width));
            EXPECT_EQ(png.Pixels, c.Pixels);
            EXPECT_EQ(png.Has("PLTE"), c.ColourType == 3);
            if (c.ColourType == 3) {
                EXPECT_EQ(png.Chunks.at("PLTE"), PaletteBytes(palette)) << "the whole palette, in its order";
            }
            // An absent chunk is compared as an empty string, which is how the cases write "none".
            EXPECT_EQ(png.Has("tRNS") ? png.Chunks.at("tRNS") : "", c.Alphas);
            EXPECT_EQ(png.Has("grAb") ? png.Chunks.at("grAb") : "", c.Grab);
            EXPECT_EQ(png.Has("qvSr") ? png.Chunks.at("qvSr") : "", c.Fields);
            // PLTE and tRNS have to precede IDAT by the PNG standard; the test holds grAb and qvSr
            // to the same order. Comparing iterators works because all of them point into Order.
            const auto data = std::find(png.Order.begin(), png.Order.end(), "IDAT");
            for (const char* before : {"PLTE", "tRNS", "grAb", "qvSr"}) {
                if (png.Has(before)) {
                    EXPECT_LT(std::find(png.Order.begin(), png.Order.end(), before), data)
                        << before << " comes before the image data";
                }
            }
        }
}

// A multiple BM of 2 x 1 frames, one for each pair of indices (a column each).
std::string MultipleBm(const std::vector<std::string>& frames)
{
    std::string offsets;
    std::string data;
    for (const std::string& pixels : frames) {
        // Counts from the start of the offset table, not of the file. A frame is 28 bytes of
        // header and 2 pixels, so for three frames the offsets are 12, 42 and 72.
        offsets += Le32(static_cast<std::uint32_t>(4 * frames.size() + data.size()));
        data += Le16(2) + Le16(1) + Le16(2) + Le16(1) + Le32(0) + std::string(12, '\0') + "\x36" +
                std::string(3, '\0') + pixels;
    }
    const std::string header = std::string("BM \x1E", 4) + Le16(1) + Le16(0) + Le16(0xFFFE) +
                               Le16(static_cast<unsigned>(frames.size())) + std::string(20, '\0');
    // The 32-byte header and two more bytes put the offset table at 34, and the frames follow it
    // directly.
    return header + "\x05\x02" + offsets + data;
}

// An 8-bit MAT of 1 x 2 cels of one mipmap each.
std::string Mat(const std::vector<std::string>& cels)
{
    // 116 bytes come before the first cel: 76 of header and 40 of a single record, however many
    // cels there are.
    std::string mat = "MAT " + Le32(0x32) + Le32(2) + Le32(1) + Le32(static_cast<std::uint32_t>(cels.size())) +
                      Le32(0) + Le32(8) + std::string(48, '\0') + Le32(8) + Le32(0) + std::string(32, '\0');
    // Each cel has a 24-byte header with its width 1 and height 2. pixels must be exactly two
    // bytes, or the next cel would not start where its predecessor ends.
    for (const std::string& pixels : cels)
        mat += Le32(1) + Le32(2) + Le32(0) + Le32(0) + Le32(0) + Le32(1) + pixels;
    return mat;
}

// A PWAD without markers: its patches are found by PNAMES, and a lump no list names by
// the strict walk of its columns; text and junk stay what they were.
TEST(CliExportUnmarked, PatchesOutsideTheMarkersAreFoundByPnamesAndByTheirStructure)
{
    TTempDir dir;
    // Column 0 is 1 over 2 and column 1 has 3 in row 0 alone, so the rows expected at the end are
    // 1, 3 and 2, 255.
    const std::string wall = Patch(2, 3, 4, {{0, "\x01\x02"}, {0, "\x03"}});
    const std::string logo = Patch(1, 0, 0, {{0, "\x09"}});
    std::string pnames = Le32(3);
    // A count, then names of 8 bytes filled up with zeros; a longer name would make the
    // subtraction wrap. "wall1" in lower case must still find WALL1, and MISSING names a lump the
    // WAD does not have, which is no failure.
    for (const char* name : {"wall1", "JUNK", "MISSING"})
        pnames += std::string(name) + std::string(8 - std::strlen(name), '\0');
    // WALL1 is accepted despite its trailing bytes because PNAMES lists it. LOGONOTE has trailing
    // bytes too but is on no list, so the strict walk turns it down, while LOGO passes. JUNK is
    // listed and still is no patch.
    WriteFile(dir.File("mod.wad"), BuildWad({{"PLAYPAL", Playpal()},
                                             {"PNAMES", pnames},
                                             {"WALL1", wall + "padding beyond the columns"},
                                             {"JUNK", "no patch, whatever PNAMES says"},
                                             {"LOGO", logo},
                                             {"LOGONOTE", logo + "tail"},
                                             {"README", "Hello, this lump is only text."}}));
    fs::create_directory(dir.Path() / "out");
    TRunResult result = RunQuiverCli({"export", "mod.wad", "-C", "out"}, dir.Path().string());
    // Neither the false entry nor the missing one in PNAMES counts as an error.
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(PathsBelow(dir.Path() / "out"), (std::vector<std::string>{"LOGO.png", "WALL1.png"}));
    const TPngFile png = ParsePng(ReadFile((dir.Path() / "out" / "WALL1.png").string()));
    EXPECT_EQ(png.Pixels, (std::vector<std::uint8_t>{1, 3, 2, 255}));
    EXPECT_EQ(png.Chunks.at("grAb"), Big32(3) + Big32(4));
}

// Every frame of a multiple BM and every cel of a MAT becomes a file of its own, counted
// from 0; a picture of one frame keeps the plain name.
TEST(CliExportFrames, EachFrameIsAFileNumberedFromZero)
{
    TTempDir dir;
    const std::string single = std::string("BM \x1E", 4) + Le16(1) + Le16(1) + Le16(1) + Le16(1) + "\x36" +
                               std::string(19, '\0') + "\x07";
    // BROKEN.BM would be 34 + 8 + 2 * 30 = 102 bytes. Cut at 80 it keeps its first frame, which
    // ends at 72, and loses most of the second; still no file of it is expected, not even for the
    // whole frame.
    WriteFile(dir.File("art.gob"), BuildGob({{"MULTI.BM", MultipleBm({"\x01\x02", "\x03\x04", "\x05\x06"})},
                                             {"ONE.BM", single},
                                             {"TWO.MAT", Mat({"\x0a\x0b", "\x0c\x0d"})},
                                             {"ONE.MAT", Mat({"\x0e\x0f"})},
                                             {"BROKEN.BM", MultipleBm({"\x01\x02", "\x03\x04"}).substr(0, 80)}}));
    fs::create_directory(dir.Path() / "out");
    TRunResult result = RunQuiverCli({"export", "art.gob", "-C", "out"}, dir.Path().string());
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(PathsBelow(dir.Path() / "out"),
              (std::vector<std::string>{"MULTI.BM.0.png", "MULTI.BM.1.png", "MULTI.BM.2.png", "ONE.BM.png",
                                        "ONE.MAT.png", "TWO.MAT.0.png", "TWO.MAT.1.png"}));
    const std::size_t brokenReports = [&] {
        std::size_t count = 0;
        // Goes on from one past the last hit, so every mention of the name in the messages is
        // counted.
        for (std::size_t at = result.Err.find("BROKEN.BM"); at != std::string::npos;
             at = result.Err.find("BROKEN.BM", at + 1))
            ++count;
        return count;
    }();
    EXPECT_EQ(brokenReports, 1u) << "a damaged picture is reported once, not once a frame: " << result.Err;

    const struct {
        const char* File;
        std::vector<std::uint8_t> Indices;
    } expected[] = {
        {"MULTI.BM.0.png", {1, 2}},  {"MULTI.BM.1.png", {3, 4}},  {"MULTI.BM.2.png", {5, 6}},
        {"TWO.MAT.0.png", {10, 11}}, {"TWO.MAT.1.png", {12, 13}}, {"ONE.MAT.png", {14, 15}},
    };
    // Checks that each number belongs to its own frame: with the frames in the wrong order the
    // file names alone would still be right.
    for (const auto& e : expected) {
        const TPngFile png = ParsePng(ReadFile((dir.Path() / "out" / e.File).string()));
        EXPECT_EQ(png.Pixels, e.Indices) << e.File;
    }
}

TEST(CliExportFreedoom, EverySoundOfFreedoom2BecomesAWavOfTheLumpsSamples)
{
    const std::string wad = FindFreedoomWad("freedoom2.wad");
    if (wad.empty())
        GTEST_SKIP() << "freedoom2.wad not found: install Debian's freedoom package";
    TTempDir dir;
    TRunResult result = RunQuiverCli({"export", wad, "DS*", "-C", dir.Path().string()}, dir.Path().string());
    // A few of its sounds are 4-byte placeholders: noted and left out, no failure.
    EXPECT_EQ(result.Status, 0) << result.Err;

    // Opens the WAD a second time through the library, so the exported files are compared with
    // lumps read apart from the command.
    std::unique_ptr<TContainerFile> container = CreateContainer(wad);
    const TFileList& files = container->Files();
    std::size_t compared = 0;
    std::size_t placeholders = 0;
    for (std::size_t i = 0; i < files.Count(); ++i) {
        const std::string name(files.Name(i));
        // A prefix test that picks the same lumps as the DS* mask given to the command.
        if (name.rfind("DS", 0) != 0)
            continue;
        std::unique_ptr<TFile> lump = container->OpenFilebyFI(files.Info(i));
        std::string bytes(static_cast<std::size_t>(lump->Fsize()), '\0');
        ReadExact(*lump, bytes.data(), lump->Fsize(), name);
        const fs::path wav = dir.Path() / (name + ".wav");
        // Shorter than the 8-byte sound header, so there is no sample count to read. Such a lump
        // must leave no file, but must be named in a note.
        if (bytes.size() < 8) {
            EXPECT_FALSE(fs::exists(wav)) << name;
            EXPECT_TRUE(Contains(result.Err, name + ": not converted: a 4-byte placeholder (a note, not a failure)\n"))
                << name;
            ++placeholders;
            continue;
        }
        const auto count = static_cast<std::size_t>(GetLE32(reinterpret_cast<const unsigned char*>(bytes.data()) + 4));
        ASSERT_TRUE(fs::exists(wav)) << name;
        // Skips the 8-byte header and 16 samples of padding; the count takes in the padding at
        // both ends, hence 32 less. With a count of 40 that is 8 samples from offset 24.
        EXPECT_EQ(WavSamples(ReadFile(wav.string())), bytes.substr(8 + 16, count - 32)) << name;
        ++compared;
    }
    std::cout << "freedoom2.wad: " << compared << " sounds exported, " << placeholders << " placeholders left out\n";
    // Keeps the test from passing without having compared anything, should no lump match the
    // prefix.
    EXPECT_GT(compared, 50u);
}

TEST_F(CliExportTest, QuakeAndHalfLifeWadPicturesBecomePngInTheirPalettes)
{
    // A WAD2 holds no palette: Quake's palette.lmp lies beside it.
    WriteFile(dir.File("gfx.wad"), BuildWad2({{"conback", Le32(2) + Le32(1) + std::string("\x05\xfa", 2), 0x42}}));
    // No --palette is given below, so the file has to be found by its name and place. It makes
    // index 5 (5, 250, 7).
    WriteFile(dir.File("palette.lmp"), Playpal().substr(0, 768));
    // A WAD3 texture carries its own: colour i is (7, i, 255 - i).
    std::string miptex = std::string("{fence") + std::string(10, '\0') + Le32(8) + Le32(8) + Le32(40) + Le32(104) +
                         Le32(120) + Le32(124);
    // All pixels are index 3 but the last, at (7, 7), which is 255.
    for (int i = 0; i < 64; ++i)
        miptex += static_cast<char>(i == 63 ? 255 : 3);
    // The smaller sizes take 16, 4 and 1 bytes, matching the offsets above: 40 + 64 = 104, then
    // 120 and 124. The colour count and the colours follow directly after the last one.
    miptex += std::string(16 + 4 + 1, '\0') + Le16(256);
    for (int i = 0; i < 256; ++i)
        miptex += {7, static_cast<char>(i), static_cast<char>(255 - i)};
    WriteFile(dir.File("halflife.wad"), BuildWad2({{"{fence", miptex, 0x43}}, "WAD3"));

    TRunResult quake = Run({"export", "gfx.wad", "-C", "out"});
    EXPECT_EQ(quake.Status, 0) << quake.Err;
    TRunResult halfLife = Run({"export", "halflife.wad", "-C", "out"});
    EXPECT_EQ(halfLife.Status, 0) << halfLife.Err;
    EXPECT_EQ(PathsBelow(dir.Path() / "out"), (std::vector<std::string>{"conback.png", "{fence.png"}));

    const TPng picture = ReadPng(Out("conback.png"));
    ASSERT_EQ(picture.Width, 2u);
    EXPECT_EQ((std::vector<int>{picture.At(0, 0)[0], picture.At(0, 0)[1], picture.At(0, 0)[2]}),
              (std::vector<int>{5, 250, 7}));
    EXPECT_EQ(picture.At(1, 0)[0], 0xfa);
    const TPng texture = ReadPng(Out("{fence.png"));
    ASSERT_EQ(texture.Width, 8u);
    // Index 3 in the texture's own palette is (7, 3, 252). The palette.lmp in the same directory
    // would give (3, 252, 7), so this also shows that the texture's own palette wins.
    EXPECT_EQ((std::vector<int>{texture.At(0, 0)[0], texture.At(0, 0)[1], texture.At(0, 0)[2], texture.At(0, 0)[3]}),
              (std::vector<int>{7, 3, 252, 255}));
    EXPECT_EQ(texture.At(7, 7)[3], 0) << "colour 255 of a \"{\" texture is clear";
}

}  // namespace
}  // namespace quiver::test
