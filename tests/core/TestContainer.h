#pragma once

// A container kind that exists only in the tests, so the base class is tested apart
// from any real format. Layout: "TEST" (flat) or "TSTD" (with directories), an entry
// count, then per entry a name length, the name, offset and size; then the data.

#include "containers/Container.h"
#include "containers/ContainerKinds.h"

#include <string>
#include <utility>
#include <vector>

namespace quiver::test {

class TTestDirectory final : public TContainerFile {
public:
    explicit TTestDirectory(std::string path) : TContainerFile(std::move(path)) {}
    void Refresh() override;

    int RefreshCount = 0;
};

struct TTestEntry {
    std::string Name;
    std::string Data;
};

// The bytes of a test container holding entries, data in entry order after the directory.
std::string BuildTestContainer(const std::vector<TTestEntry>& entries, bool withDirs);

std::unique_ptr<TContainerFile> OpenTestContainer(const std::string& path);

// Lets CreateContainer open test containers as one kind for the life of the object.
class TReaderOverride {
public:
    TReaderOverride(ContainerKind kind, TReaderFactory reader)
        : FKind(kind), FPrevious(SetContainerReader(kind, reader)) {}
    ~TReaderOverride() { SetContainerReader(FKind, FPrevious); }

private:
    ContainerKind FKind;
    TReaderFactory FPrevious;
};

}  // namespace quiver::test
