#pragma once

#include "containers/Platform.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace quiver {

class TFile;

// Tells whether a file changed since the last snapshot. The snapshot holds the size,
// the last-write and inode-change times at full resolution and the file's identity, so
// a same-size rewrite is noticed even where the last-write time was set back or is
// coarse, a file swapped in by rename is noticed, and a time-zone change is not mistaken
// for one. Only the directory entry is read; the file is never opened.
//
// The window's timer asks while a job on another thread may renew the snapshot, so
// every call takes the snapshot's lock.
class TFileChangeControl {
public:
    void SetFile(const std::string& path);
    // Compares against the snapshot without renewing it.
    bool Changed() const;
    // After a step of this program's own that touches the file's entry but not its
    // bytes (a second name, a rename of that name): takes the new change time, unless
    // anything else differs, which stays noticed.
    void AcceptOwnChange();

    std::string FileName() const;

private:
    mutable std::mutex FLock;
    std::string FFileName;
    platform::TFileStamp FStamp;
};

// A hash of a stream of bytes that is the same however the stream is cut into pieces.
// Not for security: it tells a changed byte from an unchanged one, as a checksum does.
// Four lanes of words go side by side, so a directory of a million records costs
// little more than reading it.
class TByteHash {
public:
    void Add(const void* bytes, std::size_t count);
    std::uint64_t Value() const;

private:
    static constexpr std::size_t StripeBytes = 32;
    void AddStripe(const unsigned char* stripe);
    static std::uint64_t Round(std::uint64_t lane, std::uint64_t word)
    {
        return RotateLeft(lane + word * Prime2, 31) * Prime1;
    }
    static std::uint64_t RotateLeft(std::uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

    static constexpr std::uint64_t Prime1 = 0x9E3779B185EBCA87ULL;
    static constexpr std::uint64_t Prime2 = 0xC2B2AE3D27D4EB4FULL;

    std::uint64_t FLanes[4] = {0x27D4EB2F165667C5ULL, 0x165667B19E3779F9ULL, 0x85EBCA77C2B2AE63ULL,
                               0x61C8864E7A143579ULL};
    std::uint64_t FLength = 0;
    unsigned char FPending[StripeBytes] = {};
    std::size_t FPendingCount = 0;
};

// What a directory read took from a container's bytes: the pieces it read, in blocks,
// each with a hash. Asked again later it tells whether the bytes still hold all of it,
// which no file clock can: one may keep whole seconds, and a rename in place leaves the
// size as it was.
class TDirectoryFingerprint {
public:
    void Clear();
    // count bytes were read at position.
    void NoteRead(std::int64_t position, const void* bytes, std::int64_t count);
    // Whether file holds the bytes noted, each in its place.
    bool Matches(TFile& file) const;
    // After this program wrote the spans (position, length) into file itself: the blocks
    // they touch take what file holds now.
    void Renew(TFile& file, const std::vector<std::pair<std::int64_t, std::int64_t>>& written);

    // Blocks are read back whole when checked: small enough for one buffer, large
    // enough that a directory of a million records is a thousand of them.
    static constexpr std::int64_t BlockBytes = 64 * 1024;

private:
    struct TBlock {
        std::int64_t Start;
        std::int64_t Length;
        std::uint64_t Hash;
    };
    // The hash of the block's bytes as file holds them now; false when it ends sooner.
    static bool HashOf(TFile& file, const TBlock& block, std::vector<unsigned char>& buffer, std::uint64_t& hash);

    std::vector<TBlock> FBlocks;
    TByteHash FLast;  // of the last block, which the next read may go on
};

}  // namespace quiver
