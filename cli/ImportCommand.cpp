// quiver-cli import, and add --convert: the files converted by the shared routine, with
// the options of the command line.

#include "cli/Cli.h"
#include "cli/EditSupport.h"

namespace quiver::cli {

std::vector<TAddItem> ConvertFiles(TCommandContext& context, TContainerFile& container,
                                   const std::vector<std::string>& paths, const TImportKindInfo* kind,
                                   std::size_t position, TConversionFolder& folder)
{
    const std::string* name = context.Args.Value("--name");
    TConversionRequest request;
    request.Kind = kind;
    request.Position = position;
    request.Palette = context.Args.Value("--palette");
    TConvertedFiles converted = ConvertFiles(container, paths, request, folder);
    if (name != nullptr && converted.Paths.size() != 1)
        throw EUsageError("--name names the entry of one file (or of the frames of one MAT)");
    if (name != nullptr && converted.Converted != 0)
        return {{*name, converted.Paths[0]}};
    return AddedFiles(context, container.Kind(), converted.Paths);
}

}  // namespace quiver::cli
