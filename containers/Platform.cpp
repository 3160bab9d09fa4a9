/*
 * Turns errno values into the error codes of this layer and follows symbolic links through
 * std::filesystem. Link resolution reports its failure as EInOutError, while the link test itself
 * never throws.
 */
#include "containers/Platform.h"

#include "containers/Errors.h"

#include <cerrno>
#include <filesystem>

namespace quiver::platform {

int CodeFromErrno(int error) noexcept
{
    switch (error) {
    case ENOENT: return ioFileNotFound;
    case ENAMETOOLONG: return ioNameTooLong;
    case EISDIR: return ioIsDirectory;
    case ENOTDIR:
    case EINVAL:
    case ELOOP: return ioInvalidFilename;
    case EMFILE:
    case ENFILE: return ioTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case ETXTBSY: return ioAccessDenied;
    case EROFS: return ioWriteProtected;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG: return ioDiskFull;
    default: return 1000 + error;  // outside the Windows range, so no fixed text is misapplied
    }
}

bool IsSymbolicLink(const std::string& path) noexcept
{
    std::error_code error;
    // With an error code given, a failed lookup such as a missing path counts as no link.
    return std::filesystem::is_symlink(std::filesystem::path(path), error);
}

std::string ResolveLinks(const std::string& path)
{
    if (!IsSymbolicLink(path))
        return path;
    std::error_code error;
    // canonical needs an existing target, so a dangling link ends in the error below.
    std::filesystem::path target = std::filesystem::canonical(std::filesystem::path(path), error);
    if (error)
        throw EInOutError(ioFileNotFound, path);
    return target.string();
}

}  // namespace quiver::platform
