#pragma once

// Containers for the window's tests, one per kind, independent of the real formats:
// the kind's signature (or "TEST" for kinds known by extension alone), an entry count,
// per entry a name length, the name, offset and size, then the data. The reader takes
// its directory and rename abilities from the table of kinds, so the window sees each
// kind as it would see the real one.

#include "containers/ContainerKinds.h"
#include "core/TestContainer.h"

#include <memory>
#include <string>
#include <vector>

namespace quiver::test {

std::string BuildKindContainer(ContainerKind kind, const std::vector<TTestEntry>& entries);

// n entries named "fileNNNNNN.dat" of the given sizes pattern; for large listings.
std::vector<TTestEntry> ManyEntries(std::size_t count);

// While alive, every kind opens fixture containers.
class TFixtureReaders {
public:
    TFixtureReaders();

private:
    std::vector<std::unique_ptr<TReaderOverride>> FOverrides;
};

}  // namespace quiver::test
