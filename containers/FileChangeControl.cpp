#include "containers/FileChangeControl.h"

namespace quiver {

void TFileChangeControl::SetFile(const std::string& path)
{
    FFileName = path;
    FStamp = platform::StatFile(path);
}

bool TFileChangeControl::Changed() const
{
    return !(platform::StatFile(FFileName) == FStamp);
}

}  // namespace quiver
