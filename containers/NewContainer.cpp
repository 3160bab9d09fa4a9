/*
 * Resolves a kind to its creator and hands it to WriteNewContainer, which does the writing; the
 * lookup is an argument of that call, so an unwritable kind throws before writing starts.
 */
#include "containers/NewContainer.h"

#include "containers/Container.h"
#include "containers/Errors.h"

namespace quiver {

namespace {

// The message names the kind when the table has a row without a creator, and gives its number when
// there is no row.
TCreatorFactory WritableKind(ContainerKind kind)
{
    const TContainerKindInfo* info = FindContainerKind(kind);
    if (info == nullptr || info->Creator == nullptr)
        throw EQuiverError("This version cannot write " +
                           (info != nullptr ? std::string(info->Name) : "kind " + std::to_string(kind)) +
                           " containers");
    return info->Creator;
}

}  // namespace

std::string CreateContainerFile(ContainerKind kind, const std::string& path, std::vector<TRebuildItem> list,
                                bool replace, const TRebuildProgress& progress)
{
    TRebuildFileSystem fileSystem;
    return WriteNewContainer(WritableKind(kind), path, std::move(list), replace, progress, fileSystem);
}

void CreateEmptyContainer(ContainerKind kind, const std::string& path)
{
    CreateEmptyContainer(WritableKind(kind), path);
}

void CreateEmptyContainer(TCreatorFactory creator, const std::string& path)
{
    TRebuildFileSystem fileSystem;
    // The empty list makes the container empty, and true allows replacing.
    WriteNewContainer(creator, path, {}, true, {}, fileSystem);
}

}  // namespace quiver
