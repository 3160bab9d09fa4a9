#pragma once

#include "containers/Platform.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quiver {

class TDiskFile;

// A byte stream: a disk file, one entry of a container or bytes in memory. Destroying
// it closes it.
class TFile {
public:
    virtual ~TFile() = default;

    virtual std::string GetFullName() const = 0;
    virtual std::string GetShortName() const = 0;
    // Reads up to count bytes; fewer only at the end of the underlying file.
    virtual std::int64_t Fread(void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Fwrite(const void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Fsize() = 0;
    virtual std::int64_t Fpos() = 0;
    virtual void Fseek(std::int64_t position) = 0;

    // The disk file that the bytes at position of this stream are read from, with
    // diskPosition set to where they lie in it; null when they come from anywhere else.
    // Lets a copy hand the bytes to the kernel rather than read them.
    virtual TDiskFile* DiskFileAt(std::int64_t position, std::int64_t& diskPosition);
};

class TDiskFile final : public TFile {
public:
    // An existing file, read only; others may read it meanwhile.
    static std::unique_ptr<TDiskFile> Create(const std::string& path);
    // Created or truncated, readable and writable.
    static std::unique_ptr<TDiskFile> CreateNew(const std::string& path);
    // An existing file, readable and writable, left as it is: for patching in place.
    static std::unique_ptr<TDiskFile> OpenReadWrite(const std::string& path);
    // Created at components below dir without following symbolic links (Platform.h);
    // null when the file exists and overwrite is not set.
    static std::unique_ptr<TDiskFile> CreateBelow(const std::string& dir, const std::vector<std::string>& components,
                                                  bool overwrite);
    // Created under a temporary name in directory (platform::CreateTemporaryIn), which
    // name receives; messages name it shownPath, the file it is going to become.
    static std::unique_ptr<TDiskFile> CreateTemporaryIn(const platform::TPlacementDirectory& directory,
                                                        std::string& name, const std::string& shownPath);
    // Created without a name in directory (platform::CreateUnnamedIn); null where that
    // cannot be done there.
    static std::unique_ptr<TDiskFile> CreateUnnamedIn(const platform::TPlacementDirectory& directory,
                                                      const std::string& shownPath);

    ~TDiskFile() override;
    TDiskFile(const TDiskFile&) = delete;
    TDiskFile& operator=(const TDiskFile&) = delete;

    std::string GetFullName() const override;
    std::string GetShortName() const override;
    std::int64_t Fread(void* buffer, std::int64_t count) override;
    std::int64_t Fwrite(const void* buffer, std::int64_t count) override;
    std::int64_t Fsize() override;
    std::int64_t Fpos() override;
    void Fseek(std::int64_t position) override;
    TDiskFile* DiskFileAt(std::int64_t position, std::int64_t& diskPosition) override;

    // Forces what was written onto the disk.
    void Sync();
    // The system's handle, for calls on the file itself (naming an unnamed one).
    platform::THandle Handle() const { return FHandle; }

    // From now on small reads and writes go through a buffer of BufferSize bytes, so a
    // stream of many small pieces (a container image written or read entry after entry)
    // costs a system call per buffer rather than per piece. Buffered writes reach the
    // file at the latest on Flush, Sync, Fsize or a read; their errors surface there.
    void SetBuffered();
    void Flush();

    // From now on, every WriteBehindBytes written start on their way to the disk while
    // the writing goes on, so a Sync at the end waits only for the last of them. For a
    // large file that will be synced; elsewhere it only adds system calls.
    void SetWriteBehind();

    // Copies count bytes at sourcePosition of source to this file's position, which
    // moves on past them; source's own position stays. The kernel moves the bytes where
    // it can. Returns the bytes copied, fewer than count only when source ends.
    std::int64_t CopyFrom(TDiskFile& source, std::int64_t sourcePosition, std::int64_t count);

    static constexpr std::size_t BufferSize = 128 * 1024;
    static constexpr std::int64_t WriteBehindBytes = 8 * 1024 * 1024;

private:
    TDiskFile(platform::THandle handle, std::string path);

    std::int64_t ReadDirect(void* buffer, std::int64_t count);
    void WriteDirect(const void* buffer, std::int64_t count);
    // Moves the handle to FPosition when an earlier call left it elsewhere.
    void PlaceHandle();
    // Counts count bytes written at offset towards the next write-behind.
    void NoteWritten(std::int64_t offset, std::int64_t count);

    platform::THandle FHandle;
    std::string FPath;
    // Where the next read or write goes; kept here, so asking costs no system call.
    std::int64_t FPosition = 0;
    // Where the handle itself stands, or -1 when a failed call left that unknown.
    std::int64_t FHandlePosition = 0;
    std::vector<char> FBuffer;
    std::int64_t FBufferStart = 0;  // the file offset of FBuffer[0]
    std::size_t FReadLength = 0;    // bytes of the file's content the buffer holds
    std::size_t FWriteLength = 0;   // bytes in the buffer waiting to be written
    // The span written since the last write-behind began; empty when Start == End.
    bool FWriteBehind = false;
    std::int64_t FUnsentStart = 0;
    std::int64_t FUnsentEnd = 0;
};

// Opens a new stream on the same bytes each time it is called, every one with a handle
// and a position of its own.
using TStreamFactory = std::function<std::unique_ptr<TFile>()>;

// Bytes held in memory as a stream, read, written and sought like a disk file: a write
// past the end grows the bytes, and a position before the start is refused. Handles
// made by Reopen share the bytes, each with a position of its own, as several handles
// on one disk file do.
class TMemoryFile final : public TFile {
public:
    explicit TMemoryFile(std::string name, std::string bytes = {});

    std::unique_ptr<TMemoryFile> Reopen() const;
    // Every handle's writes so far.
    const std::string& Bytes() const { return *FBytes; }

    std::string GetFullName() const override;
    std::string GetShortName() const override;
    std::int64_t Fread(void* buffer, std::int64_t count) override;
    std::int64_t Fwrite(const void* buffer, std::int64_t count) override;
    std::int64_t Fsize() override;
    std::int64_t Fpos() override;
    void Fseek(std::int64_t position) override;

private:
    TMemoryFile(std::string name, std::shared_ptr<std::string> bytes);

    std::string FName;
    std::shared_ptr<std::string> FBytes;
    std::int64_t FPosition = 0;
};

// One container entry as a read-only stream: a window of Size bytes at Offset on the
// container file. Reads are not clipped to the window, so callers ask for at most
// Fsize() - Fpos() bytes.
class TSubFile final : public TFile {
public:
    // On a handle of its own, which openContainer opens on the container's bytes.
    static std::unique_ptr<TSubFile> Create(const TStreamFactory& openContainer, const std::string& containerPath,
                                            const std::string& entryName, std::int64_t offset, std::int64_t size);
    // On containerFile, an open handle on the container that the caller keeps alive for
    // as long as the window; windows sharing one handle each keep their own position.
    static std::unique_ptr<TSubFile> CreateOn(TFile& containerFile, const std::string& containerPath,
                                              const std::string& entryName, std::int64_t offset, std::int64_t size);

    std::string GetFullName() const override;
    std::string GetShortName() const override;
    std::int64_t Fread(void* buffer, std::int64_t count) override;
    std::int64_t Fwrite(const void* buffer, std::int64_t count) override;
    std::int64_t Fsize() override;
    std::int64_t Fpos() override;
    void Fseek(std::int64_t position) override;
    TDiskFile* DiskFileAt(std::int64_t position, std::int64_t& diskPosition) override;

    const std::int64_t Offset;
    const std::int64_t Size;

private:
    TSubFile(std::unique_ptr<TFile> owned, TFile& file, std::string fullName, std::int64_t offset, std::int64_t size);

    std::unique_ptr<TFile> FOwned;
    TFile& f;
    std::string FullName;
    std::int64_t FPosition = 0;  // relative to Offset
};

inline constexpr std::int64_t CopyBufferSize = 32768;
// From this many bytes on, a copy from a disk file (or an entry of one) to a disk file
// is left to the kernel: one system call then costs less than the chunks through the
// buffer, which stay the faster way for the many small entries of a container.
inline constexpr std::int64_t KernelCopyMinimum = 64 * 1024;

// Copies count bytes from source's position to dest's position, both of which move on
// by count: through the one copy buffer, in chunks of CopyBufferSize, or from
// KernelCopyMinimum bytes on, where both lie on disk, by TDiskFile::CopyFrom. A source
// that ends before count bytes is an error: the copy would otherwise be silently short.
void CopyFileData(TFile& source, TFile& dest, std::int64_t count);

bool DirectoryExists(const std::string& path);

}  // namespace quiver
