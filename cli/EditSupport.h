#pragma once

// What the commands that change a container share: opening it for a change, naming the
// files of an add, and converting pictures and sounds on the way in.

#include "cli/Commands.h"
#include "containers/EditLists.h"
#include "convert/ImportFiles.h"
#include "decoders/Import.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quiver::cli {

// Opens a container that is to be changed: a file on disk of a kind that can be written.
std::unique_ptr<TContainerFile> OpenForChange(const std::string& path);

// The files of an add into a container of kind; every path is checked before anything
// is written.
std::vector<TAddItem> AddedFiles(TCommandContext& context, ContainerKind kind, const std::vector<std::string>& paths);

// The files of an add, with the PNG and WAV files converted first: into kind, or with
// kind null (add --convert) into what the container and the place give, the others
// as they are. position: where a WAD's new lumps go (npos for the end). --name and
// --palette are read from the context.
std::vector<TAddItem> ConvertFiles(TCommandContext& context, TContainerFile& container,
                                   const std::vector<std::string>& paths, const TImportKindInfo* kind,
                                   std::size_t position, TConversionFolder& folder);

}  // namespace quiver::cli
