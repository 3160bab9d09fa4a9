// In-process loops over one WAD, with Google Benchmark: classifying its lumps, reading
// and decoding every picture in it (flats, patches, sprites, screen graphics) in the
// colours of its PLAYPAL, as a preview of each would, and writing them all as PNG files
// in memory at zlib levels 1, 3 (quiver-cli export's), 6 and 9.
//
//   quiver-bench-decode [benchmark options] WAD

#include "containers/Opener.h"
#include "convert/Png.h"
#include "decoders/Decode.h"
#include "decoders/EntryBytes.h"
#include "decoders/PaletteLookup.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

std::string WadPath;

void Classify(benchmark::State& state)
{
    std::unique_ptr<quiver::TContainerFile> wad = quiver::CreateContainer(WadPath);
    for (auto _ : state)
        benchmark::DoNotOptimize(quiver::ClassifyEntries(wad->Files(), wad->Kind()).data());
    state.counters["entries"] = static_cast<double>(wad->Files().Count());
}

void DecodeAllPictures(benchmark::State& state)
{
    std::unique_ptr<quiver::TContainerFile> wad = quiver::CreateContainer(WadPath);
    const std::vector<quiver::TEntryType> types = quiver::ClassifyEntries(wad->Files(), wad->Kind());
    std::size_t pictures = 0;
    std::size_t pixels = 0;
    for (auto _ : state) {
        pictures = pixels = 0;
        const quiver::TPalette palette = quiver::PaletteFor(*wad, types, 0);
        for (std::size_t i = 0; i < types.size(); ++i) {
            if (!quiver::CanDecodePicture(types[i]))
                continue;
            const quiver::TEntryBytes bytes = quiver::ReadEntryBytes(*wad, wad->Files().Info(i));
            const quiver::TImage image = quiver::DecodePicture(types[i], bytes.View(), palette);
            pixels += image.Pixels.size() / 4;
            ++pictures;
        }
    }
    state.counters["pictures"] = static_cast<double>(pictures);
    state.counters["pixels"] = static_cast<double>(pixels);
}

// Every picture decoded once; each run writes them all at the level the argument names.
void EncodeAllPictures(benchmark::State& state)
{
    std::unique_ptr<quiver::TContainerFile> wad = quiver::CreateContainer(WadPath);
    const std::vector<quiver::TEntryType> types = quiver::ClassifyEntries(wad->Files(), wad->Kind());
    const quiver::TPalette palette = quiver::PaletteFor(*wad, types, 0);
    std::vector<quiver::TImage> images;
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (!quiver::CanDecodePicture(types[i]))
            continue;
        const quiver::TEntryBytes bytes = quiver::ReadEntryBytes(*wad, wad->Files().Info(i));
        images.push_back(quiver::DecodePicture(types[i], bytes.View(), palette));
    }
    const int level = static_cast<int>(state.range(0));
    std::size_t written = 0;
    for (auto _ : state) {
        written = 0;
        for (const quiver::TImage& image : images)
            written += quiver::EncodePng(image, level).size();
    }
    state.counters["pictures"] = static_cast<double>(images.size());
    state.counters["bytes"] = static_cast<double>(written);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quiver-bench-decode [benchmark options] WAD\n");
        return 2;
    }
    WadPath = argv[1];
    benchmark::RegisterBenchmark("ClassifyWad", Classify)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("DecodeAllPictures", DecodeAllPictures)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("EncodeAllPictures", EncodeAllPictures)
        ->Arg(1)
        ->Arg(3)
        ->Arg(6)
        ->Arg(9)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    quiver::ClearOpenContainers();
    return 0;
}
