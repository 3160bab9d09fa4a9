#include "containers/Streams.h"

#include "containers/Errors.h"
#include "containers/Opener.h"
#include "containers/SafePath.h"

#include <vector>

namespace quiver {

TDiskFile::TDiskFile(platform::THandle handle, std::string path) : FHandle(handle), FPath(std::move(path)) {}

std::unique_ptr<TDiskFile> TDiskFile::Create(const std::string& path)
{
    platform::THandle handle = platform::OpenRead(path);
    return std::unique_ptr<TDiskFile>(new TDiskFile(handle, path));
}

std::unique_ptr<TDiskFile> TDiskFile::CreateNew(const std::string& path)
{
    platform::THandle handle = platform::CreateTruncate(path);
    return std::unique_ptr<TDiskFile>(new TDiskFile(handle, path));
}

std::unique_ptr<TDiskFile> TDiskFile::OpenReadWrite(const std::string& path)
{
    platform::THandle handle = platform::OpenReadWrite(path);
    return std::unique_ptr<TDiskFile>(new TDiskFile(handle, path));
}

std::unique_ptr<TDiskFile> TDiskFile::CreateBelow(const std::string& dir, const std::vector<std::string>& components,
                                                  bool overwrite)
{
    platform::THandle handle{};
    if (!platform::CreateBelow(dir, components, overwrite, handle))
        return nullptr;
    return std::unique_ptr<TDiskFile>(new TDiskFile(handle, JoinBelow(dir, components)));
}

TDiskFile::~TDiskFile()
{
    platform::Close(FHandle);
}

std::string TDiskFile::GetFullName() const
{
    return FPath;
}

std::string TDiskFile::GetShortName() const
{
    return FileNamePart(FPath);
}

std::int64_t TDiskFile::Fread(void* buffer, std::int64_t count)
{
    if (count <= 0)
        return 0;
    return platform::Read(FHandle, buffer, count, FPath);
}

std::int64_t TDiskFile::Fwrite(const void* buffer, std::int64_t count)
{
    if (count <= 0)
        return 0;
    return platform::Write(FHandle, buffer, count, FPath);
}

std::int64_t TDiskFile::Fsize()
{
    return platform::Size(FHandle, FPath);
}

std::int64_t TDiskFile::Fpos()
{
    return platform::Tell(FHandle, FPath);
}

void TDiskFile::Fseek(std::int64_t position)
{
    platform::Seek(FHandle, position, FPath);
}

void TDiskFile::Sync()
{
    platform::Sync(FHandle, FPath);
}

TSubFile::TSubFile(std::unique_ptr<TFile> file, std::string fullName, std::int64_t offset, std::int64_t size)
    : Offset(offset), Size(size), f(std::move(file)), FullName(std::move(fullName))
{
}

std::unique_ptr<TSubFile> TSubFile::Create(const std::string& containerPath, const std::string& entryName,
                                           std::int64_t offset, std::int64_t size)
{
    std::string fullName = containerPath + ">" + entryName;
    if (offset < 0 || size < 0)
        throw EQuiverError(fullName + ": the entry's offset " + std::to_string(offset) + " or size " +
                           std::to_string(size) + " is negative; the container is damaged");
    std::unique_ptr<TFile> file = OpenFileByPath(containerPath);
    file->Fseek(offset);
    return std::unique_ptr<TSubFile>(new TSubFile(std::move(file), std::move(fullName), offset, size));
}

std::string TSubFile::GetFullName() const
{
    return FullName;
}

std::string TSubFile::GetShortName() const
{
    return PathName(FullName);
}

std::int64_t TSubFile::Fread(void* buffer, std::int64_t count)
{
    return f->Fread(buffer, count);
}

std::int64_t TSubFile::Fwrite(const void*, std::int64_t)
{
    throw EQuiverError("Cannot write file inside container: " + FullName);
}

std::int64_t TSubFile::Fsize()
{
    return Size;
}

std::int64_t TSubFile::Fpos()
{
    return f->Fpos() - Offset;
}

void TSubFile::Fseek(std::int64_t position)
{
    f->Fseek(position + Offset);
}

namespace {

char* CopyBuffer()
{
    // One buffer, allocated on first use and kept; the copy never holds more than this.
    static thread_local std::vector<char> buffer(CopyBufferSize);
    return buffer.data();
}

// remaining counts the bytes still owed from the start of this chunk, so the message
// says how much of the whole copy is missing.
void CopyChunk(TFile& source, TFile& dest, char* buffer, std::int64_t count, std::int64_t remaining)
{
    std::int64_t got = source.Fread(buffer, count);
    if (got < count)
        throw EQuiverError(source.GetFullName() + ": the data ends " + std::to_string(remaining - got) +
                           " bytes early; the file is truncated or damaged");
    dest.Fwrite(buffer, count);
}

}  // namespace

void CopyFileData(TFile& source, TFile& dest, std::int64_t count)
{
    if (count < 0)
        throw EQuiverError(source.GetFullName() + ": cannot copy a negative byte count (" +
                           std::to_string(count) + ")");
    char* buffer = CopyBuffer();
    while (count > CopyBufferSize) {
        CopyChunk(source, dest, buffer, CopyBufferSize, count);
        count -= CopyBufferSize;
    }
    CopyChunk(source, dest, buffer, count, count);
}

bool DirectoryExists(const std::string& path)
{
    return platform::IsDirectory(path);
}

}  // namespace quiver
