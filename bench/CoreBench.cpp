// In-process loops over one container, with Google Benchmark: opening it, re-reading
// it, and renaming one entry in place (which must cost no more than one re-read).
//
//   quiver-bench-core [benchmark options] CONTAINER
// The container is renamed in: give it a copy.

#include "containers/Container.h"
#include "containers/Opener.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

std::string ContainerPath;

void Open(benchmark::State& state)
{
    for (auto _ : state) {
        std::unique_ptr<quiver::TContainerFile> container = quiver::CreateContainer(ContainerPath);
        benchmark::DoNotOptimize(container->Files().Count());
    }
}

void Reload(benchmark::State& state)
{
    std::unique_ptr<quiver::TContainerFile> container = quiver::CreateContainer(ContainerPath);
    for (auto _ : state)
        container->Reload();
}

// Renames the last entry back and forth between two names of the same length.
void RenameOne(benchmark::State& state)
{
    std::unique_ptr<quiver::TContainerFile> container = quiver::CreateContainer(ContainerPath);
    std::string name(container->Files().Name(container->Files().Count() - 1));
    std::string other = name;
    other.back() = other.back() == 'x' ? 'y' : 'x';
    for (auto _ : state) {
        quiver::TFileInfo* info = container->GetFileInfo(name);
        if (info == nullptr || !container->RenameFiles({{other, info}})) {
            state.SkipWithError("the rename was refused");
            break;
        }
        std::swap(name, other);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quiver-bench-core [benchmark options] CONTAINER\n");
        return 2;
    }
    ContainerPath = argv[1];
    benchmark::RegisterBenchmark("Open", Open)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("Reload", Reload)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("RenameOne", RenameOne)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    quiver::ClearOpenContainers();
    return 0;
}
