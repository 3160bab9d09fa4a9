#pragma once

// A container kind that exists only in the tests, so the base class and the rebuild
// are tested apart from any real format. Layout: "TEST" (flat) or "TSTD" (with
// directories), an entry count, then per entry a name length, the name, offset and
// size; then the data.

#include "containers/Container.h"
#include "containers/ContainerKinds.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace quiver::test {

// Failures the test writer raises on request, as a full disk would.
struct TCreatorFaults {
    int FailAtFile = -1;  // the AddFile call (0-based) that fails
    bool FailOnComplete = false;
};

// The test layout's entries, for the tests' own readers of it.
class TTestLayoutDirectory : public TContainerFile {
protected:
    using TContainerFile::TContainerFile;
    // Reads count entries from file's position, after the 8-byte header; withDirs also
    // lists their directories.
    void ReadTestEntries(TFile& file, std::int32_t count, bool withDirs);
};

class TTestDirectory final : public TTestLayoutDirectory {
public:
    TTestDirectory(std::string path, TStreamFactory source) : TTestLayoutDirectory(std::move(path), std::move(source))
    {
    }
    std::unique_ptr<TContainerCreator> GetContainerCreator(TFile& output) override;

    int RefreshCount = 0;
    bool Writable = true;
    TCreatorFaults Faults;

protected:
    void ReadDirectory(TFile& file) override;
};

// Writes the same layout. Flat containers store the file-name part of each name.
class TTestCreator final : public TContainerCreator {
public:
    TTestCreator(TFile& output, bool withDirs, TCreatorFaults faults = {});

    void PrepareEntries(const TEntryNames& names) override;
    void AddFile(TFile& source) override;
    std::string ValidateName(const std::string& name) override;

protected:
    void Complete() override;

private:
    bool FWithDirs;
    TCreatorFaults FFaults;
    std::vector<std::string> FNames;
    std::vector<std::pair<std::int64_t, std::int64_t>> FPlaces;  // offset, size
};

struct TTestEntry {
    std::string Name;
    std::string Data;
    bool operator==(const TTestEntry&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const TTestEntry& entry)
    {
        return out << entry.Name << " (" << entry.Data.size() << " bytes)";
    }
};

// The bytes of a test container holding entries, data in entry order after the directory.
std::string BuildTestContainer(const std::vector<TTestEntry>& entries, bool withDirs);

std::unique_ptr<TContainerFile> OpenTestContainer(const std::string& path, TStreamFactory source = {});

// Every entry of the test container at path, with its data, in file order.
std::vector<TTestEntry> ReadTestContainer(const std::string& path);

// Lets CreateContainer open test containers as one kind for the life of the object.
class TReaderOverride {
public:
    TReaderOverride(ContainerKind kind, TReaderFactory reader)
        : FKind(kind), FPrevious(SetContainerReader(kind, reader))
    {
    }
    ~TReaderOverride() { SetContainerReader(FKind, FPrevious); }

private:
    ContainerKind FKind;
    TReaderFactory FPrevious;
};

}  // namespace quiver::test
