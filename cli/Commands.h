#pragma once

#include "cli/Arguments.h"
#include "cli/Output.h"
#include "cli/Progress.h"
#include "containers/Container.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace quiver::cli {

// What a command works with: its arguments, standard output, standard error, the
// progress line, and the damage of the containers it read.
struct TCommandContext {
    const TArguments& Args;
    TOutput& Out;
    std::FILE* Err;
    TProgress& Progress;
    std::vector<std::string>& Damage;

    // A problem that does not stop the command, on standard error.
    void Report(const std::string& message) const;
    // For a command that read container: it goes on with what lies before the damage,
    // which is reported on standard error when it ends and fails it.
    void NoteDamage(const TContainerFile& container) const;
};

// The number an option such as --index gives: a position in directory order, from 0.
std::size_t ParseIndex(const std::string& text, const char* option = "--index");

// Where extract and export write: the folder -C names (which must exist), a new folder
// beside the container named after it with --here ("freedoom2", else "freedoom2~1",
// ...: never one that exists), or the current directory. Shown is the folder as the
// messages name it, "" for the current directory.
struct TTargetFolder {
    std::string Path;
    std::string Shown;
};
TTargetFolder TargetFolder(const TCommandContext& context, const std::string& container);

int RunInfo(TCommandContext& context);
int RunList(TCommandContext& context);
int RunCat(TCommandContext& context);
int RunExtract(TCommandContext& context);
int RunCheck(TCommandContext& context);
int RunDiff(TCommandContext& context);
int RunThumbnail(TCommandContext& context);
int RunExport(TCommandContext& context);
int RunAdd(TCommandContext& context);
int RunImport(TCommandContext& context);
int RunDelete(TCommandContext& context);
int RunRename(TCommandContext& context);
int RunMove(TCommandContext& context);
int RunNew(TCommandContext& context);
int RunHistory(TCommandContext& context);
int RunUndo(TCommandContext& context);
int RunRedo(TCommandContext& context);
int RunRestore(TCommandContext& context);

}  // namespace quiver::cli
