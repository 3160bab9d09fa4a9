#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace quiver {

// Every failure the core reports is one of these; the message is what the user reads.
class EQuiverError : public std::runtime_error {
public:
    explicit EQuiverError(const std::string& message) : std::runtime_error(message) {}
};

// An operating-system file error. The message is the fixed text for the code, so the
// user sees the same words on every platform; FileName says which file it concerned.
class EInOutError : public EQuiverError {
public:
    EInOutError(int errorCode, std::string fileName = {});

    int ErrorCode;
    std::string FileName;

    static std::string TextForCode(int errorCode);
};

// The text of an error as the user reads it: "file: message" for an error that names
// the file it concerned, else the message. Control bytes, which names from containers
// and disks may hold, are shown as \xNN; a name too long for the system is shortened.
std::string DescribeError(const std::exception& error);

// The one wording of a container's damage, as errors, listings and the window give it:
// "<name> is damaged: <damage>".
std::string DamagedText(const std::string& name, const std::string& damage);

// Error codes in the Windows numbering the messages are keyed by.
enum : int {
    ioFileNotFound = 2,
    ioInvalidFilename = 3,
    ioTooManyOpenFiles = 4,
    ioAccessDenied = 5,
    ioReadBeyondEnd = 100,
    ioDiskFull = 101,
    ioInvalidNumericInput = 106,
    ioNegativeSeek = 131,
    ioNameTooLong = 206,    // ERROR_FILENAME_EXCED_RANGE
    ioIsDirectory = 336,    // ERROR_DIRECTORY_NOT_SUPPORTED
    ioInUse = 32,           // ERROR_SHARING_VIOLATION: another program holds the file
    ioWriteProtected = 19,  // ERROR_WRITE_PROTECT: a read-only file system or medium
};

}  // namespace quiver
