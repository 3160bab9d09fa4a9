#pragma once

// Comparing two containers, or a container and a folder of files, entry by entry: for
// quiver-cli diff and the window's comparison alike. Names are matched first, through
// hash maps; bytes are read only where they can decide something, in chunks, never an
// entry whole.

#include "containers/Container.h"
#include "containers/Streams.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quiver {

// One side of a comparison: its entries in order, with names as they are compared.
class TCompareSide {
public:
    virtual ~TCompareSide() = default;

    virtual std::size_t Count() const = 0;
    virtual std::string_view Name(std::size_t i) const = 0;
    virtual std::int64_t Size(std::size_t i) const = 0;
    // Whether the order of the entries is part of what the side holds (a WAD, an LFD).
    virtual bool OrderCompared() const = 0;
    // The container read, or nullptr for a folder: its Damage tells what was not read.
    virtual const TContainerFile* Container() const = 0;
    // Before the first Open and after the last: a side may keep one handle meanwhile,
    // and tell then that its file changed under the reads.
    virtual void BeginReading() {}
    virtual void EndReading() {}
    // A read stream on entry i.
    virtual std::unique_ptr<TFile> Open(std::size_t i) = 0;
};

// A container opened by its path (nested paths too). With extractedNames, each entry is
// named as extraction names its file: repeated names numbered ("THINGS~1"), so the
// container compares equal to a folder it was extracted to.
std::unique_ptr<TCompareSide> ContainerSide(const std::string& path, bool extractedNames);
// The regular files below a folder, by their paths relative to it with "\" between
// directories, in order of name; symbolic links are not followed.
std::unique_ptr<TCompareSide> FolderSide(const std::string& path);
// A folder for a directory, else a container; a container is named as extracted when
// the other side is a folder, so that it compares with what it was extracted to.
std::unique_ptr<TCompareSide> CompareSide(const std::string& path, bool otherIsFolder);

enum TDifferenceKind {
    dkOnlyInA,
    dkOnlyInB,
    // A different size, or the same size and different bytes.
    dkChanged,
    // In both, but not in the same order relative to the other entries in both.
    dkMoved,
};

using TSha256 = std::array<std::uint8_t, 32>;

struct TDifference {
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    TDifferenceKind Kind;
    std::size_t IndexA = npos;  // position in side A, npos when only in B
    std::size_t IndexB = npos;
    // With TCompareOptions::Content, for dkChanged: the SHA-256 of each side's bytes.
    bool Hashed = false;
    TSha256 HashA{};
    TSha256 HashB{};
};

// Told after each pair of entries in both sides is decided: done of total.
using TCompareProgress = std::function<void(std::size_t done, std::size_t total)>;

struct TCompareOptions {
    // Hash the bytes of every entry in both, whatever its sizes; else bytes are read
    // only where the sizes are equal, and only until they differ.
    bool Content = false;
    // Which names take part, by their compared names; every entry when empty.
    std::function<bool(std::string_view name)> Selected;
    TCompareProgress Progress;
};

// Entries match by name, letter case ignored; an entry whose name repeats (WAD lumps)
// matches the entry of the same rank among those of its name on the other side. The
// differences come in a's order (only in a, changed, moved), then those only in b in
// b's order. Moved entries are told only when both sides' order is compared: the
// fewest entries that, moved, give b's order (all but a longest run in both orders).
// Safe points between entries and between chunks (ThrowIfCancelled).
std::vector<TDifference> CompareSides(TCompareSide& a, TCompareSide& b, const TCompareOptions& options = {});

// The positions in a sequence of distinct numbers that lie outside one longest
// increasing subsequence, ascending: the entries to move to restore an order.
std::vector<std::size_t> OutOfOrder(const std::vector<std::size_t>& sequence);

// SHA-256, fed in pieces.
class TSha256Hasher {
public:
    TSha256Hasher();
    void Add(const void* data, std::size_t count);
    TSha256 Finish();

private:
    void Block(const std::uint8_t* block);

    std::array<std::uint32_t, 8> FState;
    std::array<std::uint8_t, 64> FPending{};
    std::size_t FPendingCount = 0;
    std::uint64_t FTotal = 0;
};

std::string HexText(const TSha256& hash);

}  // namespace quiver
