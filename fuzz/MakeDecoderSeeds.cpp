// Writes the seed corpora of the decoder fuzz targets: the small valid inputs the decoder
// tests are built from, each behind the byte that picks its decoder.
//
// Usage: quiver_fuzz_decoder_seeds DIRECTORY   (one subdirectory per target is filled)

#include "decoders/DecoderSamples.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using quiver::test::TByteBuilder;

// selector goes first unless it is negative.
void Write(const std::filesystem::path& dir, const std::string& name, int selector, const TByteBuilder& b)
{
    std::filesystem::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    if (selector >= 0)
        out.put(static_cast<char>(selector));
    out.write(reinterpret_cast<const char*>(b.Data().data()), static_cast<std::streamsize>(b.Size()));
}

}  // namespace

int main(int argc, char** argv)
{
    namespace test = quiver::test;
    if (argc != 2) {
        std::fprintf(stderr, "usage: quiver_fuzz_decoder_seeds DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];

    const std::filesystem::path pictures = root / "fuzz_decode_picture";
    Write(pictures, "patch", 0, test::PatchWithGap());
    Write(pictures, "flat", 1, test::FlatOf(4096));
    Write(pictures, "quake", 2, test::QuakePicture3x2());
    Write(pictures, "conchars", 3, test::FlatOf(16384));
    Write(pictures, "bm-plain", 4, test::BmPlain());
    Write(pictures, "bm-rle", 4, test::BmRle());
    Write(pictures, "bm-rle0", 4, test::BmRle0());
    Write(pictures, "bm-multiple", 4, test::BmMultiple());
    Write(pictures, "pcx", 5, test::PcxRun());
    Write(pictures, "mat", 6, test::Mat8());

    const std::filesystem::path sounds = root / "fuzz_decode_sound";
    Write(sounds, "wav", 0, test::WavStereo());
    Write(sounds, "voc", 1, test::VocTwoBlocks());
    Write(sounds, "dmx", 2, test::DmxSound(40));

    TByteBuilder vertexesAndLines;
    vertexesAndLines.LE16(0).LE16(0).LE16(64).LE16(0).LE16(64).LE16(64);
    vertexesAndLines.Bytes({0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF});
    vertexesAndLines.Bytes({1, 0, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0, 1, 0});
    // 12 bytes of vertices (the length's low byte goes first), Doom lines.
    TByteBuilder map;
    map.Byte(0).Byte(0).Bytes(vertexesAndLines.Data());
    Write(root / "fuzz_decode_map", "square", 12, map);

    // The name's length goes first.
    TByteBuilder palette;
    palette.Str("x.pal").Fill(768, 40);
    Write(root / "fuzz_decode_palette", "pal", 5, palette);
    TByteBuilder text;
    text.Str("Caf\xC3\xA9 \x80 line\r\n");
    Write(root / "fuzz_decode_text", "text", 0, text);
    TByteBuilder names;
    for (const char* name : {"F_START", "FLOOR", "F_END", "MAP01", "THINGS", "PLAYPAL", "gfx\\palette.lmp"})
        names.Byte(static_cast<std::uint8_t>(std::string(name).size())).Str(name).Byte(1);
    Write(root / "fuzz_classify", "names", -1, names);
    return 0;
}
