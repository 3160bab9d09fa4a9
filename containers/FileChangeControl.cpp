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

void TFileChangeControl::AcceptOwnChange()
{
    platform::TFileStamp now = platform::StatFile(FFileName);
    platform::TFileStamp expected = FStamp;
    expected.ChangeTimeNs = now.ChangeTimeNs;
    if (now == expected)
        FStamp = now;
}

}  // namespace quiver
