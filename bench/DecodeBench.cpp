// In-process loops over one WAD, with Google Benchmark: classifying its lumps, and
// reading and decoding every picture in it (flats, patches, sprites, screen graphics)
// in the colours of its PLAYPAL, as a preview of each would.
//
//   quiver-bench-decode [benchmark options] WAD

#include "containers/Opener.h"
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    quiver::ClearOpenContainers();
    return 0;
}
