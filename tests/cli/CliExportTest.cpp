// quiver-cli export end to end: pictures become PNG files in the container's palette,
// sounds WAV files holding the lumps' own samples.

#include "cli/CliRunner.h"
#include "cli/Png.h"
#include "containers/ByteIO.h"
#include "containers/Opener.h"
#include "support/ContainerBytes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

namespace quiver::test {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct TPng {
    unsigned Width = 0;
    unsigned Height = 0;
    std::vector<std::uint8_t> Rgba;

    const std::uint8_t* At(unsigned x, unsigned y) const { return Rgba.data() + (y * Width + x) * 4; }
};

TPng ReadPng(const fs::path& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    TPng png;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error(path.string() + ": " + image.message);
    image.format = PNG_FORMAT_RGBA;
    png.Width = image.width;
    png.Height = image.height;
    png.Rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, png.Rgba.data(), 0, nullptr))
        throw std::runtime_error(path.string() + ": " + image.message);
    return png;
}

// The samples of a PCM WAV file: the bytes of its data chunk.
std::string WavSamples(const std::string& wav)
{
    auto u32 = [&](std::size_t at) {
        return static_cast<std::size_t>(GetLE32(reinterpret_cast<const unsigned char*>(wav.data()) + at));
    };
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 4), "WAVE");
    for (std::size_t at = 12; at + 8 <= wav.size(); at += 8 + u32(at + 4) + (u32(at + 4) & 1))
        if (wav.compare(at, 4, "data") == 0)
            return wav.substr(at + 8, u32(at + 4));
    ADD_FAILURE() << "no data chunk";
    return "";
}

std::string Le16(unsigned value)
{
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string DmxSound(unsigned rate, const std::string& samples)
{
    return Le16(3) + Le16(rate) + Le16(static_cast<unsigned>(samples.size())) + Le16(0) + samples;
}

// Index i is (i, 255 - i, 7), in every one of PLAYPAL's 14 palettes.
std::string Playpal()
{
    std::string palette;
    for (int i = 0; i < 256; ++i)
        palette += {static_cast<char>(i), static_cast<char>(255 - i), 7};
    std::string all;
    for (int i = 0; i < 14; ++i)
        all += palette;
    return all;
}

class CliExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(dir.Path() / "out");
        std::string flat(64 * 64, '\0');
        for (std::size_t i = 0; i < flat.size(); ++i)
            flat[i] = static_cast<char>(i % 251);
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

    TRunResult Run(const std::vector<std::string>& args) { return RunQuiverCli(args, dir.Path().string()); }
    fs::path Out(const std::string& name) const { return dir.Path() / "out" / name; }

    // 16 samples of padding on each side, which the game skips, around eight it plays.
    const std::string Samples = std::string(16, 'p') + "abcdefgh" + std::string(16, 'q');
    TTempDir dir;
};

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
            const unsigned index = (y * 64 + x) % 251;
            const std::uint8_t* pixel = flat.At(x, y);
            EXPECT_EQ(pixel[0], index) << x << "," << y;
            EXPECT_EQ(pixel[1], 255 - index) << x << "," << y;
            EXPECT_EQ(pixel[2], 7);
            EXPECT_EQ(pixel[3], 255);
        }
    EXPECT_EQ(WavSamples(ReadFile(Out("DSBEEP.wav").string())), "abcdefgh");
}

TEST_F(CliExportTest, MasksFormatPaletteAndExistingFiles)
{
    // A palette file of 6-bit VGA levels: index i is (i / 4, 0, 63), scaled to 8 bits.
    std::string vga;
    for (int i = 0; i < 256; ++i)
        vga += {static_cast<char>(i / 4), 0, 63};
    WriteFile(dir.File("blue.pal"), vga);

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
    const std::uint8_t* pixel = blue.At(8, 0);
    EXPECT_EQ(pixel[0], 8) << "index 8 is level 2 of 63";
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 255);

    TRunResult sounds = Run({"export", "mod.wad", "-C", "out", "--format", "wav"});
    EXPECT_EQ(sounds.Status, 0) << sounds.Err;
    EXPECT_TRUE(fs::exists(Out("DSBEEP.wav")));

    TRunResult again = Run({"export", "mod.wad", "-C", "out", "--format", "wav"});
    EXPECT_EQ(again.Status, 1);
    EXPECT_TRUE(Contains(again.Err, ShownPath("out/DSBEEP.wav") + " exists; not overwritten (use --overwrite)"))
        << again.Err;
    EXPECT_EQ(Run({"export", "mod.wad", "-C", "out", "--format", "wav", "--overwrite"}).Status, 0);

    TRunResult badFormat = Run({"export", "mod.wad", "--format", "gif"});
    EXPECT_EQ(badFormat.Status, 2);
    EXPECT_TRUE(Contains(badFormat.Err, "--format takes png or wav")) << badFormat.Err;
}

// Without the container's palette the pictures are still written, in grey levels, and
// why is said once on standard error; that alone does not fail the export.
TEST_F(CliExportTest, PicturesWithoutTheirPaletteAreGreyAndSayWhyOnce)
{
    const std::string flat(64 * 64, '\x05');
    const std::vector<TNamedData> flats = {{"F_START", ""}, {"FLAT1", flat}, {"FLAT2", flat}, {"F_END", ""}};
    auto wad = [&](const std::vector<TNamedData>& before) {
        std::vector<TNamedData> lumps = before;
        lumps.insert(lumps.end(), flats.begin(), flats.end());
        return BuildWad(lumps);
    };
    WriteFile(dir.File("short.wad"), wad({{"PLAYPAL", std::string(100, '\x20')}}));
    WriteFile(dir.File("bare.wad"), wad({}));
    WriteFile(dir.File("picked.bin"), std::string(768, '\x90'));
    struct Case {
        std::vector<std::string> Args;
        const char* Warning;  // "" for none
        std::uint8_t Level;   // of index 5, in red, green and blue
    };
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
        fs::remove_all(dir.Path() / "out");
        fs::create_directory(dir.Path() / "out");
        std::vector<std::string> args = {"export", "-C", "out"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        TRunResult result = Run(args);
        EXPECT_EQ(result.Status, 0);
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
    for (bool transparent : {false, true})
        for (int width : {1, 3, 200}) {
            SCOPED_TRACE((transparent ? "RGBA, width " : "RGB, width ") + std::to_string(width));
            TImage image;
            image.Width = width;
            image.Height = 150;
            image.HasTransparency = transparent;
            for (int i = 0; i < width * image.Height; ++i)
                image.Pixels.insert(image.Pixels.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 7),
                                                         static_cast<std::uint8_t>(255 - i % 256),
                                                         static_cast<std::uint8_t>(transparent ? i % 3 * 100 : 255)});
            TTempDir dir;
            const std::vector<std::uint8_t> file = cli::EncodeUncompressedPng(image);
            WriteFile(dir.File("p.png"), std::string(file.begin(), file.end()));
            const TPng png = ReadPng(dir.File("p.png"));
            EXPECT_EQ(png.Width, static_cast<unsigned>(width));
            EXPECT_EQ(png.Height, 150u);
            EXPECT_EQ(png.Rgba, image.Pixels);
        }
}

TEST(CliExportFreedoom, EverySoundOfFreedoom2BecomesAWavOfTheLumpsSamples)
{
    const std::string wad = FindFreedoomWad("freedoom2.wad");
    if (wad.empty())
        GTEST_SKIP() << "freedoom2.wad not found: install Debian's freedoom package";
    TTempDir dir;
    TRunResult result = RunQuiverCli({"export", wad, "DS*", "-C", dir.Path().string()}, dir.Path().string());
    // A few of its sounds are 4-byte placeholders, reported and left out.
    EXPECT_EQ(result.Status, 1) << result.Err;

    std::unique_ptr<TContainerFile> container = CreateContainer(wad);
    const TFileList& files = container->Files();
    std::size_t compared = 0;
    std::size_t placeholders = 0;
    for (std::size_t i = 0; i < files.Count(); ++i) {
        const std::string name(files.Name(i));
        if (name.rfind("DS", 0) != 0)
            continue;
        std::unique_ptr<TFile> lump = container->OpenFilebyFI(files.Info(i));
        std::string bytes(static_cast<std::size_t>(lump->Fsize()), '\0');
        ReadExact(*lump, bytes.data(), lump->Fsize(), name);
        const fs::path wav = dir.Path() / (name + ".wav");
        if (bytes.size() < 8) {
            EXPECT_FALSE(fs::exists(wav)) << name;
            EXPECT_TRUE(Contains(result.Err, name + ": not converted")) << name;
            ++placeholders;
            continue;
        }
        const auto count = static_cast<std::size_t>(GetLE32(reinterpret_cast<const unsigned char*>(bytes.data()) + 4));
        ASSERT_TRUE(fs::exists(wav)) << name;
        EXPECT_EQ(WavSamples(ReadFile(wav.string())), bytes.substr(8 + 16, count - 32)) << name;
        ++compared;
    }
    std::cout << "freedoom2.wad: " << compared << " sounds exported, " << placeholders << " placeholders left out\n";
    EXPECT_GT(compared, 50u);
}

}  // namespace
}  // namespace quiver::test
