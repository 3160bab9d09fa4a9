/*
 * Gives disk files, bytes in memory and single container entries one stream interface, and copies
 * data between them. A disk stream tracks its logical position apart from where the system handle
 * stands, and its one buffer serves either reading or writing, so switching sends out or discards
 * what it holds. An entry stream adds its offset and passes the call to the container's stream. A
 * large copy asks the source for the disk file behind it and goes to the kernel when both ends
 * have one; otherwise chunks pass through a per-thread buffer.
 */
#include "containers/Streams.h"

#include "containers/Cancel.h"
#include "containers/Errors.h"
#include "containers/Paths.h"
#include "containers/SafePath.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quiver {

// The answer for streams with no disk file behind them, such as TMemoryFile: null sends
// CopyFileData to its buffered path, and diskPosition is left untouched.
TDiskFile* TFile::DiskFileAt(std::int64_t, std::int64_t&)
{
    return nullptr;
}

// Takes over the handle, which the destructor closes. FPosition and FHandlePosition both start at
// 0, so the handle must come in standing at the start of the file.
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

std::unique_ptr<TDiskFile> TDiskFile::CreateTemporaryIn(const platform::TPlacementDirectory& directory,
                                                        std::string& name, const std::string& shownPath)
{
    platform::THandle handle = platform::CreateTemporaryIn(directory, name);
    return std::unique_ptr<TDiskFile>(new TDiskFile(handle, shownPath));
}

std::unique_ptr<TDiskFile> TDiskFile::CreateUnnamedIn(const platform::TPlacementDirectory& directory,
                                                      const std::string& shownPath)
{
    platform::THandle handle{};
    if (!platform::CreateUnnamedIn(directory, handle))
        return nullptr;
    return std::unique_ptr<TDiskFile>(new TDiskFile(handle, shownPath));
}

TDiskFile::~TDiskFile()
{
    // Whoever needs to know that the data arrived flushes or syncs first; a file dropped
    // without that (an image abandoned on an error) loses nothing anyone reads.
    try {
        // An exception leaving a destructor would end the program, so a failed flush stops here
        // and the handle is still closed below.
        Flush();
    } catch (const std::exception&) {
    }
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

// Seeks only when the handle stands elsewhere, so consecutive direct reads or writes cost no extra
// system call. The position is marked unknown during the seek: if that throws, the next call finds
// -1 different from FPosition and seeks again.
void TDiskFile::PlaceHandle()
{
    if (FHandlePosition == FPosition)
        return;
    FHandlePosition = -1;
    platform::Seek(FHandle, FPosition, FPath);
    FHandlePosition = FPosition;
}

std::int64_t TDiskFile::ReadDirect(void* buffer, std::int64_t count)
{
    PlaceHandle();
    // Unknown until the read returns: should it throw, the handle may have moved, and the next
    // PlaceHandle must seek.
    FHandlePosition = -1;
    std::int64_t got = platform::Read(FHandle, buffer, count, FPath);
    FPosition += got;
    FHandlePosition = FPosition;
    return got;
}

void TDiskFile::WriteDirect(const void* buffer, std::int64_t count)
{
    PlaceHandle();
    FHandlePosition = -1;
    platform::Write(FHandle, buffer, count, FPath);
    NoteWritten(FPosition, count);
    FPosition += count;
    FHandlePosition = FPosition;
}

// Widens one unsent span until it reaches WriteBehindBytes, then starts the writeback and empties
// the span. Writes of 5 MiB at 0 and 4 MiB behind it make 9 MiB, over the limit of 8, and go out
// together. The span runs from the lowest to the highest offset, so a gap between two writes
// counts too.
void TDiskFile::NoteWritten(std::int64_t offset, std::int64_t count)
{
    if (!FWriteBehind || count <= 0)
        return;
    if (FUnsentStart == FUnsentEnd) {
        FUnsentStart = offset;
        FUnsentEnd = offset + count;
    } else {
        // Images are written front to back but for their headers: one span covers both.
        FUnsentStart = std::min(FUnsentStart, offset);
        FUnsentEnd = std::max(FUnsentEnd, offset + count);
    }
    if (FUnsentEnd - FUnsentStart >= WriteBehindBytes) {
        platform::StartWriteback(FHandle, FUnsentStart, FUnsentEnd - FUnsentStart);
        FUnsentStart = FUnsentEnd = 0;
    }
}

void TDiskFile::SetWriteBehind()
{
    FWriteBehind = true;
}

// Both offsets are passed explicitly and FPosition advances piece by piece, so if a later piece
// throws, it stands after the last one finished. With write-behind on, 20 MiB goes as 8, 8 and 4
// MiB.
std::int64_t TDiskFile::CopyFrom(TDiskFile& source, std::int64_t sourcePosition, std::int64_t count)
{
    // The kernel sees the files, not the buffers: what waits in them goes first, and
    // what this file's read buffer holds may be overwritten.
    source.Flush();
    Flush();
    FReadLength = 0;
    // With write-behind the copy goes in pieces, so the disk starts on the first while
    // the kernel copies the next; watched work goes in pieces so it can be stopped.
    const std::int64_t piece = FWriteBehind || WorkWatched() ? WriteBehindBytes : count;
    std::int64_t done = 0;
    while (done < count) {
        ThrowIfCancelled();
        std::int64_t want = std::min(count - done, piece);
        std::int64_t got = platform::CopyRange(source.FHandle, sourcePosition + done, FHandle, FPosition, want,
                                               source.FPath, FPath);
        NoteWritten(FPosition, got);
        FPosition += got;
        done += got;
        CountCopiedBytes(got);
        if (got < want)
            break;
    }
    return done;
}

TDiskFile* TDiskFile::DiskFileAt(std::int64_t position, std::int64_t& diskPosition)
{
    diskPosition = position;
    return this;
}

std::int64_t TDiskFile::Fread(void* buffer, std::int64_t count)
{
    if (count <= 0)
        return 0;
    // Pending writes go out first: they may cover the bytes asked for, and the same buffer is
    // about to hold file content.
    Flush();
    if (FBuffer.empty())
        return ReadDirect(buffer, count);

    auto* out = static_cast<char*>(buffer);
    std::int64_t done = 0;
    // Each pass serves bytes from the buffer, reads a large rest directly, or refills. With 50000
    // of 200000 bytes buffered, 150000 remain, more than the buffer's 131072, and go straight to
    // the caller; a 10-byte read on an empty buffer fetches up to 131072 and hands out 10.
    while (done < count) {
        std::int64_t bufferEnd = FBufferStart + static_cast<std::int64_t>(FReadLength);
        if (FPosition >= FBufferStart && FPosition < bufferEnd) {
            std::int64_t take = std::min(count - done, bufferEnd - FPosition);
            std::memcpy(out + done, FBuffer.data() + (FPosition - FBufferStart), static_cast<std::size_t>(take));
            FPosition += take;
            done += take;
            continue;
        }
        // A large remainder goes straight to its place; a small one refills the buffer.
        if (count - done >= static_cast<std::int64_t>(FBuffer.size()))
            return done + ReadDirect(out + done, count - done);
        // Marked empty before the buffer is overwritten, so a read that throws leaves no stale
        // bytes to be served later.
        FReadLength = 0;
        FBufferStart = FPosition;
        std::int64_t got = ReadDirect(FBuffer.data(), static_cast<std::int64_t>(FBuffer.size()));
        // ReadDirect moved FPosition past the whole block, but nothing of it has been handed out
        // yet. The handle stays at the block's end, where the next sequential refill starts.
        FPosition = FBufferStart;
        FReadLength = static_cast<std::size_t>(got);
        if (got == 0)
            break;
    }
    return done;
}

std::int64_t TDiskFile::Fwrite(const void* buffer, std::int64_t count)
{
    if (count <= 0)
        return 0;
    if (FBuffer.empty()) {
        WriteDirect(buffer, count);
        return count;
    }
    FReadLength = 0;
    // The buffer holds one run of bytes: a write elsewhere sends the run on first.
    if (FWriteLength > 0 && FPosition != FBufferStart + static_cast<std::int64_t>(FWriteLength))
        Flush();
    // Sends the pending run when the new bytes do not fit behind it: 100000 waiting plus 40000 new
    // exceeds 131072. With count capped at the buffer size, a large write flushes whatever is
    // pending too, so the direct write below follows it in order.
    if (FWriteLength +
            static_cast<std::size_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(FBuffer.size()))) >
        FBuffer.size())
        Flush();
    if (count >= static_cast<std::int64_t>(FBuffer.size())) {
        WriteDirect(buffer, count);
        return count;
    }
    if (FWriteLength == 0)
        FBufferStart = FPosition;
    std::memcpy(FBuffer.data() + FWriteLength, buffer, static_cast<std::size_t>(count));
    FWriteLength += static_cast<std::size_t>(count);
    FPosition += count;
    return count;
}

void TDiskFile::Flush()
{
    if (FWriteLength == 0)
        return;
    // WriteDirect writes at FPosition, so that is set to the run's start and put back afterwards.
    // A run of 100 bytes at 0 followed by Fseek(500) is written at 0, and the position is 500
    // again.
    std::int64_t position = FPosition;
    std::size_t length = FWriteLength;
    // Emptied first: a failed write is reported once, not again by the destructor.
    FWriteLength = 0;
    FPosition = FBufferStart;
    WriteDirect(FBuffer.data(), static_cast<std::int64_t>(length));
    FPosition = position;
}

void TDiskFile::SetBuffered()
{
    if (FBuffer.empty())
        FBuffer.resize(BufferSize);
}

std::int64_t TDiskFile::Fsize()
{
    // Buffered bytes may lie past the current end, and the system's size would miss them.
    Flush();
    return platform::Size(FHandle, FPath);
}

std::int64_t TDiskFile::Fpos()
{
    return FPosition;
}

void TDiskFile::Fseek(std::int64_t position)
{
    // Refused at once, as the system would; any other position is taken on the next call.
    if (position < 0)
        platform::Seek(FHandle, position, FPath);
    FPosition = position;
}

void TDiskFile::Sync()
{
    Flush();
    platform::Sync(FHandle, FPath);
}

TMemoryFile::TMemoryFile(std::string name, std::string bytes)
    : TMemoryFile(std::move(name), std::make_shared<std::string>(std::move(bytes)))
{
}

TMemoryFile::TMemoryFile(std::string name, std::shared_ptr<std::string> bytes)
    : FName(std::move(name)), FBytes(std::move(bytes))
{
}

// The new handle starts at position 0, wherever this one stands, and shares ownership of the
// bytes, so they outlive the handle they came from.
std::unique_ptr<TMemoryFile> TMemoryFile::Reopen() const
{
    return std::unique_ptr<TMemoryFile>(new TMemoryFile(FName, FBytes));
}

std::string TMemoryFile::GetFullName() const
{
    return FName;
}

std::string TMemoryFile::GetShortName() const
{
    return PathName(FName);
}

std::int64_t TMemoryFile::Fread(void* buffer, std::int64_t count)
{
    // Negative when the position lies past the end, which Fseek allows; that reads as 0 bytes.
    std::int64_t got = std::min(count, Fsize() - FPosition);
    if (got <= 0)
        return 0;
    std::memcpy(buffer, FBytes->data() + FPosition, static_cast<std::size_t>(got));
    FPosition += got;
    return got;
}

std::int64_t TMemoryFile::Fwrite(const void* buffer, std::int64_t count)
{
    if (count <= 0)
        return 0;
    // A write beyond the end fills the gap with zero bytes: with 10 bytes held and position 15,
    // writing 5 resizes to 20 and leaves bytes 10 to 14 zero.
    auto end = static_cast<std::size_t>(FPosition + count);
    if (end > FBytes->size())
        FBytes->resize(end);
    std::memcpy(FBytes->data() + FPosition, buffer, static_cast<std::size_t>(count));
    FPosition += count;
    return count;
}

std::int64_t TMemoryFile::Fsize()
{
    return static_cast<std::int64_t>(FBytes->size());
}

std::int64_t TMemoryFile::Fpos()
{
    return FPosition;
}

void TMemoryFile::Fseek(std::int64_t position)
{
    if (position < 0)
        throw EInOutError(ioNegativeSeek, FName);
    FPosition = position;
}

// owned is null when the caller keeps the container stream; otherwise it holds the object that
// file refers to, so the reference f stays valid as long as the window.
TSubFile::TSubFile(std::unique_ptr<TFile> owned, TFile& file, std::string fullName, std::int64_t offset,
                   std::int64_t size)
    : Offset(offset), Size(size), FOwned(std::move(owned)), f(file), FullName(std::move(fullName))
{
}

namespace {

// Both factories call this first, so Create refuses a negative offset or size before it opens the
// container.
std::string EntryFullName(const std::string& containerPath, const std::string& entryName, std::int64_t offset,
                          std::int64_t size)
{
    std::string fullName = containerPath + ">" + entryName;
    if (offset < 0 || size < 0)
        throw EQuiverError(fullName + ": the entry's offset " + std::to_string(offset) + " or size " +
                           std::to_string(size) + " is negative; the container is damaged");
    return fullName;
}

}  // namespace

std::unique_ptr<TSubFile> TSubFile::Create(const TStreamFactory& openContainer, const std::string& containerPath,
                                           const std::string& entryName, std::int64_t offset, std::int64_t size)
{
    std::string fullName = EntryFullName(containerPath, entryName, offset, size);
    std::unique_ptr<TFile> file = openContainer();
    // Bound before file is moved: the constructor's arguments are evaluated in no fixed order, so
    // *file beside std::move(file) could dereference null.
    TFile& handle = *file;
    return std::unique_ptr<TSubFile>(new TSubFile(std::move(file), handle, std::move(fullName), offset, size));
}

std::unique_ptr<TSubFile> TSubFile::CreateOn(TFile& containerFile, const std::string& containerPath,
                                             const std::string& entryName, std::int64_t offset, std::int64_t size)
{
    std::string fullName = EntryFullName(containerPath, entryName, offset, size);
    return std::unique_ptr<TSubFile>(new TSubFile(nullptr, containerFile, std::move(fullName), offset, size));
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
    // Seeks before every read because another window on the same stream may have moved it since.
    f.Fseek(Offset + FPosition);
    std::int64_t got = f.Fread(buffer, count);
    FPosition += got;
    return got;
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
    return FPosition;
}

void TSubFile::Fseek(std::int64_t position)
{
    f.Fseek(position + Offset);
    FPosition = position;
}

// An entry at offset 1000 asked about position 200 passes on 1200. For a container inside another,
// each level adds its own offset until a disk file or null ends the chain.
TDiskFile* TSubFile::DiskFileAt(std::int64_t position, std::int64_t& diskPosition)
{
    // Reads are not clipped to the window, so every position maps straight through.
    return f.DiskFileAt(Offset + position, diskPosition);
}

namespace {

// Being thread_local, the buffer keeps copies on different threads from overwriting each other's
// chunks.
char* CopyBuffer()
{
    // One buffer, allocated on first use and kept; the copy never holds more than this.
    static thread_local std::vector<char> buffer(CopyBufferSize);
    return buffer.data();
}

[[noreturn]] void FailEndsEarly(const TFile& source, std::int64_t missing)
{
    throw EQuiverError(source.GetFullName() + ": the data ends " + std::to_string(missing) +
                       " bytes early; the file is truncated or damaged");
}

// remaining counts the bytes still owed from the start of this chunk, so the message
// says how much of the whole copy is missing.
void CopyChunk(TFile& source, TFile& dest, char* buffer, std::int64_t count, std::int64_t remaining)
{
    ThrowIfCancelled();
    std::int64_t got = source.Fread(buffer, count);
    // A short chunk is reported before any of it is written. If a buffered copy of 70000 bytes
    // finds only 40000, the second chunk gets 7232 with 37232 owed, and the message says 30000.
    if (got < count)
        FailEndsEarly(source, remaining - got);
    dest.Fwrite(buffer, count);
    CountCopiedBytes(count);
}

// The copy left to the kernel, when both ends lie on disk; false when they do not.
bool CopyOnDisk(TFile& source, TFile& dest, std::int64_t count)
{
    auto* to = dynamic_cast<TDiskFile*>(&dest);
    if (to == nullptr)
        return false;
    const std::int64_t start = source.Fpos();
    std::int64_t from = 0;
    TDiskFile* disk = source.DiskFileAt(start, from);
    if (disk == nullptr)
        return false;
    std::int64_t got = to->CopyFrom(*disk, from, count);
    // CopyFrom leaves the source's position alone, so it is moved here by what was copied, even
    // when the copy is then reported as short.
    source.Fseek(start + got);
    if (got < count)
        FailEndsEarly(source, count - got);
    return true;
}

}  // namespace

void CopyFileData(TFile& source, TFile& dest, std::int64_t count)
{
    if (count < 0)
        throw EQuiverError(source.GetFullName() + ": cannot copy a negative byte count (" + std::to_string(count) +
                           ")");
    // When CopyOnDisk returns false, nothing has been copied and neither position has moved, so
    // the buffered path starts from the same place.
    if (count >= KernelCopyMinimum && CopyOnDisk(source, dest, count))
        return;
    char* buffer = CopyBuffer();
    // Strictly greater, so the last chunk is left for the call after the loop: 70000 goes as
    // 32768, 32768 and 4464. A count of 0 makes one empty chunk.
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
