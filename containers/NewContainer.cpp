#include "containers/NewContainer.h"

#include "containers/Container.h"
#include "containers/Errors.h"
#include "containers/Platform.h"

#include <memory>

namespace quiver {

void CreateEmptyContainer(ContainerKind kind, const std::string& path)
{
    const TContainerKindInfo* info = FindContainerKind(kind);
    if (info == nullptr || info->Creator == nullptr)
        throw EQuiverError("This version cannot write " +
                           (info != nullptr ? std::string(info->Name) : "kind " + std::to_string(kind)) +
                           " containers");
    CreateEmptyContainer(info->Creator, path);
}

void CreateEmptyContainer(TCreatorFactory creator, const std::string& path)
{
    std::unique_ptr<TContainerCreator> writer = creator(path);
    try {
        writer->PrepareHeader({});
        writer->Finish();
    } catch (...) {
        // Half a header is no container; nothing is better than a file that fails to open.
        writer.reset();
        platform::RemoveFile(path);
        throw;
    }
}

}  // namespace quiver
