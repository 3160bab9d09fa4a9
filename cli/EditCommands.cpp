// The commands that change a container: add, delete, rename, move, new.

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "containers/Errors.h"

namespace quiver::cli {

namespace {

[[noreturn]] void NotYet(const char* command)
{
    throw EQuiverError(std::string(command) + " is not available in this build yet");
}

}  // namespace

int RunAdd(TCommandContext&)
{
    NotYet("add");
}

int RunDelete(TCommandContext&)
{
    NotYet("delete");
}

int RunRename(TCommandContext&)
{
    NotYet("rename");
}

int RunMove(TCommandContext&)
{
    NotYet("move");
}

int RunNew(TCommandContext&)
{
    NotYet("new");
}

}  // namespace quiver::cli
