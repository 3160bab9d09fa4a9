// Extracts every entry of a container below a directory as quiver-cli extract does, one
// way or the other: each file written without a name and linked into place once
// complete (the way taken wherever the file system allows), or written under a
// temporary name and renamed into place (the way taken elsewhere). The suite times both
// against cp -r of the same tree.
//
//   quiver-bench-extract unnamed|named CONTAINER DIR

#include "containers/Extract.h"
#include "containers/Opener.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <numeric>

namespace {

class TNamedOnly final : public quiver::TExtractFileSystem {
public:
    std::unique_ptr<quiver::TDiskFile> CreateUnnamed(const quiver::platform::TPlacementDirectory&,
                                                     const std::string&) override
    {
        return nullptr;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    bool named = argc == 4 && std::strcmp(argv[1], "named") == 0;
    if (argc != 4 || (!named && std::strcmp(argv[1], "unnamed") != 0)) {
        std::fprintf(stderr, "usage: quiver-bench-extract unnamed|named CONTAINER DIR\n");
        return 2;
    }
    try {
        std::unique_ptr<quiver::TContainerFile> container = quiver::CreateContainer(argv[2]);
        std::vector<std::size_t> all(container->Files().Count());
        std::iota(all.begin(), all.end(), std::size_t(0));
        quiver::TExtractHandler handler;
        quiver::TExtractLayout layout(*container, quiver::epFullPath);
        TNamedOnly namedOnly;
        quiver::TExtractFileSystem unnamed;
        quiver::ExtractEntries(*container, all, argv[3], layout, handler,
                               named ? static_cast<quiver::TExtractFileSystem&>(namedOnly) : unnamed);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quiver-bench-extract: %s\n", error.what());
        return 1;
    }
    quiver::ClearOpenContainers();
    return 0;
}
