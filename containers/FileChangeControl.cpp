/*
 * Tells whether a file on disk still holds what was read from it, in two ways: by a stamp from the
 * file system, kept with the file's name under a mutex, and by hashes of the byte ranges that were
 * read. NoteRead gathers those ranges into blocks, Matches reads them again and compares, and
 * Renew rehashes the blocks a write touched. All three rely on TByteHash giving one result however
 * the bytes are split over calls to Add.
 */
#include "containers/FileChangeControl.h"

#include "containers/Streams.h"

#include <algorithm>
#include <cstring>

namespace quiver {

void TFileChangeControl::SetFile(const std::string& path)
{
    // The stamp is taken before the lock, then stored together with the name, so Changed never
    // compares one file with another's stamp.
    platform::TFileStamp stamp = platform::StatFile(path);
    std::lock_guard<std::mutex> lock(FLock);
    FFileName = path;
    FStamp = stamp;
}

bool TFileChangeControl::Changed() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return !(platform::StatFile(FFileName) == FStamp);
}

void TFileChangeControl::AcceptOwnChange()
{
    std::lock_guard<std::mutex> lock(FLock);
    platform::TFileStamp now = platform::StatFile(FFileName);
    platform::TFileStamp expected = FStamp;
    expected.ChangeTimeNs = now.ChangeTimeNs;
    // Only a difference in ChangeTimeNs is accepted. If anything else in the stamp differs, FStamp
    // stays and Changed goes on reporting the change.
    if (now == expected)
        FStamp = now;
}

std::string TFileChangeControl::FileName() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FFileName;
}

void TByteHash::AddStripe(const unsigned char* stripe)
{
    for (int lane = 0; lane < 4; ++lane) {
        std::uint64_t word;
        std::memcpy(&word, stripe + 8 * lane, sizeof word);
        FLanes[lane] = Round(FLanes[lane], word);
    }
}

// Between calls FPending holds less than one stripe. With stripes of 32 bytes, adding 40 leaves 8
// pending; adding 30 more completes a stripe with 24 and leaves 6.
void TByteHash::Add(const void* bytes, std::size_t count)
{
    const auto* next = static_cast<const unsigned char*>(bytes);
    FLength += count;
    if (FPendingCount > 0) {
        std::size_t taken = std::min(count, StripeBytes - FPendingCount);
        std::memcpy(FPending + FPendingCount, next, taken);
        FPendingCount += taken;
        next += taken;
        count -= taken;
        if (FPendingCount < StripeBytes)
            return;
        AddStripe(FPending);
        FPendingCount = 0;
    }
    for (; count >= StripeBytes; next += StripeBytes, count -= StripeBytes)
        AddStripe(next);
    std::memcpy(FPending, next, count);
    FPendingCount = count;
}

// Works on copies and leaves the state alone, so NoteRead can take a value after each piece and
// still add more.
std::uint64_t TByteHash::Value() const
{
    std::uint64_t value = RotateLeft(FLanes[0], 1) + RotateLeft(FLanes[1], 7) + RotateLeft(FLanes[2], 12) +
                          RotateLeft(FLanes[3], 18);
    for (std::uint64_t lane : FLanes)
        value = (value ^ Round(0, lane)) * Prime1 + Prime2;
    for (std::size_t i = 0; i < FPendingCount; ++i)
        value = RotateLeft(value ^ (FPending[i] * Prime1), 11) * Prime2;
    value ^= FLength;
    // Every input bit reaches every output bit.
    value ^= value >> 33;
    value *= Prime2;
    value ^= value >> 29;
    value *= Prime1;
    value ^= value >> 32;
    return value;
}

void TDirectoryFingerprint::Clear()
{
    FBlocks.clear();
    FLast = {};
}

void TDirectoryFingerprint::NoteRead(std::int64_t position, const void* bytes, std::int64_t count)
{
    const auto* next = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        // A read that doesn't start where the last block ends, or finds it full, opens a new block
        // with a fresh running hash.
        if (FBlocks.empty() || FBlocks.back().Start + FBlocks.back().Length != position ||
            FBlocks.back().Length == BlockBytes) {
            FBlocks.push_back({position, 0, 0});
            FLast = {};
        }
        TBlock& block = FBlocks.back();
        std::int64_t taken = std::min(count, BlockBytes - block.Length);
        FLast.Add(next, static_cast<std::size_t>(taken));
        block.Length += taken;
        block.Hash = FLast.Value();
        position += taken;
        next += taken;
        count -= taken;
    }
}

// Sets hash only on success; a short read leaves it as it was, which Renew needs when it passes
// the block's own hash.
bool TDirectoryFingerprint::HashOf(TFile& file, const TBlock& block, std::vector<unsigned char>& buffer,
                                   std::uint64_t& hash)
{
    buffer.resize(static_cast<std::size_t>(block.Length));
    file.Fseek(block.Start);
    std::int64_t got = 0;
    while (got < block.Length) {
        std::int64_t read = file.Fread(buffer.data() + got, block.Length - got);
        if (read <= 0)
            return false;
        got += read;
    }
    TByteHash bytes;
    bytes.Add(buffer.data(), buffer.size());
    hash = bytes.Value();
    return true;
}

bool TDirectoryFingerprint::Matches(TFile& file) const
{
    std::vector<unsigned char> buffer;
    std::int64_t size = file.Fsize();
    for (const TBlock& block : FBlocks) {
        std::uint64_t hash = 0;
        // Testing Start first keeps size - Start from going negative. With no blocks noted, the
        // file matches.
        if (block.Start > size || block.Length > size - block.Start || !HashOf(file, block, buffer, hash) ||
            hash != block.Hash)
            return false;
    }
    return true;
}

void TDirectoryFingerprint::Renew(TFile& file, const std::vector<std::pair<std::int64_t, std::int64_t>>& written)
{
    std::vector<unsigned char> buffer;
    for (TBlock& block : FBlocks) {
        // Both ranges exclude their end: for a block from 100 to 200, a write at 200 doesn't touch
        // it, but 20 bytes at 190 do.
        bool touched = std::any_of(written.begin(), written.end(), [&](const auto& span) {
            return span.first < block.Start + block.Length && block.Start < span.first + span.second;
        });
        // A block that cannot be read again keeps a hash nothing matches: the next edit
        // then reads the directory anew rather than trust it.
        if (touched && !HashOf(file, block, buffer, block.Hash))
            block.Hash ^= 1;
    }
    FLast = {};
}

}  // namespace quiver
