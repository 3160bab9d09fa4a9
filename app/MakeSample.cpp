// Builds the small PAK that a first run of the window opens, from files of the
// repository, so there is something to look at before any game data is at hand.
// Usage: quiver-make-sample OUTPUT.pak REPOSITORY-ROOT

#include "containers/Container.h"
#include "containers/ContainerKinds.h"
#include "containers/Streams.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::cerr << "usage: quiver-make-sample OUTPUT.pak REPOSITORY-ROOT\n";
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path output = argv[1];
    const fs::path root = argv[2];
    // Entry name inside the sample, file in the repository.
    const std::vector<std::pair<std::string, fs::path>> files = {
        {"README.md", "README.md"},
        {"docs\\README.md", "docs/README.md"},
        {"docs\\containers.md", "docs/containers.md"},
        {"icons\\entry16.xpm", "app/icons/entry16.xpm"},
        {"icons\\entry32.xpm", "app/icons/entry32.xpm"},
        {"icons\\quiver32.xpm", "app/icons/quiver32.xpm"},
        {"icons\\quiver64.xpm", "app/icons/quiver64.xpm"},
        {"scripts\\install-deps.sh", "scripts/install-deps.sh"},
        {"scripts\\run.sh", "scripts/run.sh"},
        {"scripts\\test.sh", "scripts/test.sh"},
    };
    const quiver::TContainerKindInfo* pak = quiver::FindContainerKind(quiver::ckPAK);
    const fs::path partial = output.string() + ".part";
    try {
        fs::create_directories(output.parent_path().empty() ? fs::path(".") : output.parent_path());
        std::vector<std::string> names;
        for (const auto& file : files)
            names.push_back(file.first);
        {
            std::unique_ptr<quiver::TContainerCreator> creator = pak->Creator(partial.string());
            creator->PrepareHeader(quiver::NameViews(names));
            for (const auto& file : files) {
                std::unique_ptr<quiver::TDiskFile> source = quiver::TDiskFile::Create((root / file.second).string());
                creator->AddFile(*source);
            }
            creator->Finish();
        }
        fs::rename(partial, output);
    } catch (const std::exception& error) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        std::cerr << "quiver-make-sample: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
