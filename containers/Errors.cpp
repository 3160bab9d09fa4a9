#include "containers/Errors.h"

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
    default: return "I/O error " + std::to_string(errorCode);
    }
}

EInOutError::EInOutError(int errorCode, std::string fileName)
    : EQuiverError(TextForCode(errorCode)), ErrorCode(errorCode), FileName(std::move(fileName))
{
}

std::string DescribeError(const std::exception& error)
{
    // The fixed text of a file error does not say which file it was.
    if (const auto* io = dynamic_cast<const EInOutError*>(&error); io != nullptr && !io->FileName.empty())
        return io->FileName + ": " + error.what();
    return error.what();
}

}  // namespace quiver
