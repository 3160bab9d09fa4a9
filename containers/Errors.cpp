#include "containers/Errors.h"

#include "containers/Platform.h"
#include "containers/SafePath.h"

namespace quiver {

std::string EInOutError::TextForCode(int errorCode)
{
    switch (errorCode) {
    case ioFileNotFound: return "File not found";
    case ioInvalidFilename: return "Invalid filename";
    case ioTooManyOpenFiles: return "Too many open files";
    case ioAccessDenied: return "File access denied";
    case ioReadBeyondEnd: return "Read beyond end of file";
    case ioDiskFull: return "Disk full";
    case ioInvalidNumericInput: return "Invalid numeric input";
    case ioNameTooLong: return "File name too long";
    case ioIsDirectory: return "Is a directory";
    case ioInUse: return "File in use by another program";
    case ioWriteProtected: return "Read-only file system";
    default: break;
    }
    // The number alone tells the user nothing; the system's own words may.
    std::string text = "I/O error " + std::to_string(errorCode);
    std::string description = platform::SystemErrorText(errorCode);
    if (!description.empty())
        text += " (" + description + ")";
    return text;
}

EInOutError::EInOutError(int errorCode, std::string fileName)
    : EQuiverError(TextForCode(errorCode)), ErrorCode(errorCode), FileName(std::move(fileName))
{
}

std::string DamagedText(const std::string& name, const std::string& damage)
{
    return name + " is damaged: " + damage;
}

namespace {

// A path of thousands of bytes would fill the screen: its start and its end say enough.
std::string Shortened(const std::string& name)
{
    constexpr std::size_t kept = 60;
    if (name.size() <= 2 * kept + 3)
        return name;
    return name.substr(0, kept) + "..." + name.substr(name.size() - kept);
}

}  // namespace

std::string DescribeError(const std::exception& error)
{
    // The fixed text of a file error does not say which file it was.
    if (const auto* io = dynamic_cast<const EInOutError*>(&error); io != nullptr && !io->FileName.empty()) {
        std::string name = io->ErrorCode == ioNameTooLong ? Shortened(io->FileName) : io->FileName;
        return PrintableName(name + ": " + error.what());
    }
    return PrintableName(error.what());
}

}  // namespace quiver
