#pragma once

#include "containers/Platform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quiver {

// A byte stream: a disk file or one entry of a container. Destroying it closes it.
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

    // Forces what was written onto the disk.
    void Sync();

private:
    TDiskFile(platform::THandle handle, std::string path);

    platform::THandle FHandle;
    std::string FPath;
};

// One container entry as a read-only stream: a window of Size bytes at Offset on a
// handle of its own on the container file. Reads are not clipped to the window, so
// callers ask for at most Fsize() - Fpos() bytes.
class TSubFile final : public TFile {
public:
    static std::unique_ptr<TSubFile> Create(const std::string& containerPath, const std::string& entryName,
                                            std::int64_t offset, std::int64_t size);

    std::string GetFullName() const override;
    std::string GetShortName() const override;
    std::int64_t Fread(void* buffer, std::int64_t count) override;
    std::int64_t Fwrite(const void* buffer, std::int64_t count) override;
    std::int64_t Fsize() override;
    std::int64_t Fpos() override;
    void Fseek(std::int64_t position) override;

    const std::int64_t Offset;
    const std::int64_t Size;

private:
    TSubFile(std::unique_ptr<TFile> file, std::string fullName, std::int64_t offset, std::int64_t size);

    std::unique_ptr<TFile> f;
    std::string FullName;
};

inline constexpr std::int64_t CopyBufferSize = 32768;

// Copies count bytes from source's position to dest's position through the one copy
// buffer, in chunks of CopyBufferSize. A source that ends before count bytes is an
// error: the copy would otherwise be silently short.
void CopyFileData(TFile& source, TFile& dest, std::int64_t count);

bool DirectoryExists(const std::string& path);

}  // namespace quiver
