/*
 * Finds how two sides, each a container or a folder on disk, differ: entries on one side alone,
 * changed entries and moved ones. CompareSides pairs entries by the hash of their names and then
 * by the names themselves, asks OutOfOrder which pairs moved, and reads the pairs' bytes while
 * both sides are open for reading. The steps hand each other positions within a side, which must
 * therefore stay fixed throughout. The SHA-256 hasher at the end serves comparisons that ask for
 * content hashes.
 */
#include "containers/Compare.h"

#include "containers/Cancel.h"
#include "containers/ContainerKinds.h"
#include "containers/Errors.h"
#include "containers/ExtractNames.h"
#include "containers/NameCompare.h"
#include "containers/Opener.h"
#include "containers/Platform.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unordered_map>

namespace quiver {

namespace {

namespace fs = std::filesystem;

// Stands for no partner in matchOfA, for no earlier element in OutOfOrder, and for the absent side
// in a difference.
constexpr std::size_t npos = TDifference::npos;

// A container as one side of the comparison. Its names are the stored ones or, against a folder,
// those built by TExtractNames, so that both sides spell them alike.
class TContainerSide final : public TCompareSide {
public:
    TContainerSide(const std::string& path, bool extractedNames) : FContainer(CreateContainer(path))
    {
        if (extractedNames)
            FNames.emplace(FContainer->Files(), FContainer->HasDirs());
        const TContainerKindInfo* kind = FindContainerKind(FContainer->Kind());
        // Order counts only if the container's kind says so; a kind that was not found leaves it
        // out.
        FOrderCompared = kind != nullptr && kind->OrderCompared;
    }

    std::size_t Count() const override { return FContainer->Files().Count(); }
    std::string_view Name(std::size_t i) const override
    {
        return FNames ? FNames->Name(i) : FContainer->Files().Name(i);
    }
    std::int64_t Size(std::size_t i) const override { return FContainer->Files().Info(i)->Size; }
    bool OrderCompared() const override { return FOrderCompared; }
    const TContainerFile* Container() const override { return FContainer.get(); }

    void BeginReading() override
    {
        // One handle for all the entries, as extraction reads them; a nested container
        // opens its entries one by one.
        if (!platform::FileExists(FContainer->Path()))
            return;
        // The offsets come from the directory as it was read earlier. In a file changed since then
        // they could point at other bytes, so this is checked before any entry is opened.
        if (FContainer->FileChanged())
            throw EQuiverError(FContainer->Path() + " changed since it was read. File has be changed! reload.");
        FHandle = TDiskFile::Create(FContainer->Path());
        FHandle->SetBuffered();
    }
    void EndReading() override
    {
        // Bytes read after a change may belong to the new file rather than the entry.
        if (FHandle && FContainer->FileChanged())
            throw EQuiverError(FContainer->Path() +
                               " changed while its entries were compared. File has be changed! reload.");
        FHandle.reset();
    }
    // Entries opened between BeginReading and EndReading are windows on the shared handle, so they
    // must be gone before EndReading closes it.
    std::unique_ptr<TFile> Open(std::size_t i) override
    {
        const TFileInfo* info = FContainer->Files().Info(i);
        // The window made here rather than by OpenFilebyFIOn, which would look the
        // position up again by the record.
        if (FHandle)
            return TSubFile::CreateOn(*FHandle, FContainer->Path(), std::string(FContainer->Files().Name(i)),
                                      info->Offset, info->Size);
        return FContainer->OpenFilebyFI(info);
    }

private:
    std::unique_ptr<TContainerFile> FContainer;
    // Empty when the stored names are compared.
    std::optional<TExtractNames> FNames;
    bool FOrderCompared = false;
    // Set only between BeginReading and EndReading, and only for a container that is a file on
    // disk.
    std::unique_ptr<TDiskFile> FHandle;
};

// A folder tree as one side of the comparison. The regular files and their sizes are listed once,
// on construction; later changes on disk do not alter the list.
class TFolderSide final : public TCompareSide {
public:
    explicit TFolderSide(const std::string& path) : FRoot(path)
    {
        std::error_code error;
        fs::recursive_directory_iterator it(FRoot, error), end;
        // A failed increment also turns the iterator into the end, so the loop stops either way
        // and the error is looked at after it. A partial list is never used.
        for (; !error && it != end; it.increment(error)) {
            // symlink_status looks at the link itself, so symbolic links are left out rather than
            // compared as their targets.
            fs::file_status status = it->symlink_status(error);
            if (error)
                break;
            if (!fs::is_regular_file(status))
                continue;
            fs::path relative = it->path().lexically_relative(FRoot);
            TEntry entry;
            // Two spellings are kept: sound/a.wav is opened by that path but compared as
            // sound\a.wav. The second cannot be turned back reliably, since on some systems a file
            // name may itself hold a backslash.
            entry.Disk = relative.generic_string();
            for (const fs::path& component : relative) {
                if (!entry.Name.empty())
                    entry.Name += '\\';
                entry.Name += component.string();
            }
            entry.Size = static_cast<std::int64_t>(it->file_size(error));
            if (error)
                break;
            FEntries.push_back(std::move(entry));
        }
        if (error)
            throw EQuiverError("Cannot read the folder " + path + ": " + error.message());
        // Directory iteration has no promised order. Sorting makes positions, and with them the
        // order of the differences, the same on every run.
        std::sort(FEntries.begin(), FEntries.end(), [](const TEntry& x, const TEntry& y) { return x.Name < y.Name; });
    }

    std::size_t Count() const override { return FEntries.size(); }
    std::string_view Name(std::size_t i) const override { return FEntries[i].Name; }
    std::int64_t Size(std::size_t i) const override { return FEntries[i].Size; }
    // The order here comes from sorting, so no entry is ever reported as moved against a folder.
    bool OrderCompared() const override { return false; }
    const TContainerFile* Container() const override { return nullptr; }
    std::unique_ptr<TFile> Open(std::size_t i) override
    {
        return TDiskFile::Create((FRoot / FEntries[i].Disk).string());
    }

private:
    struct TEntry {
        std::string Name;  // "\" between directories, as in a container
        std::string Disk;  // the path below the root
        std::int64_t Size = 0;
    };
    fs::path FRoot;
    std::vector<TEntry> FEntries;
};

// Also the most that is read from a stream between two looks at a cancel request.
constexpr std::size_t ChunkSize = 64 * 1024;

// Fills buffer with count bytes of file, which must hold them.
void ReadChunk(TFile& file, std::uint8_t* buffer, std::size_t count)
{
    std::size_t done = 0;
    // Fread may return less than asked, so reading goes on until the chunk is full. A result of
    // zero must throw, or the loop would never end.
    while (done < count) {
        std::int64_t got = file.Fread(buffer + done, static_cast<std::int64_t>(count - done));
        if (got <= 0)
            throw EQuiverError(file.GetFullName() + " ends before its " + std::to_string(file.Fsize()) + " bytes");
        done += static_cast<std::size_t>(got);
    }
}

// Keeps two chunk buffers for the whole comparison, so reading a pair allocates no new ones
// however many pairs there are.
class TEntryReader {
public:
    TEntryReader() : FBufferA(ChunkSize), FBufferB(ChunkSize) {}

    // Whether two streams of size bytes each hold the same bytes: read until they differ.
    bool SameBytes(TFile& a, TFile& b, std::int64_t size)
    {
        // For 150000 bytes the rounds take 65536, 65536 and 18928. A size of zero reads nothing
        // and counts as equal.
        for (std::int64_t left = size; left > 0;) {
            ThrowIfCancelled();
            auto count = static_cast<std::size_t>(std::min<std::int64_t>(left, ChunkSize));
            ReadChunk(a, FBufferA.data(), count);
            ReadChunk(b, FBufferB.data(), count);
            if (std::memcmp(FBufferA.data(), FBufferB.data(), count) != 0)
                return false;
            left -= static_cast<std::int64_t>(count);
        }
        return true;
    }

    // Hashes exactly size bytes, not whatever the stream may hold beyond them. A size of zero
    // gives the hash of empty input.
    TSha256 Hash(TFile& file, std::int64_t size)
    {
        TSha256Hasher hasher;
        for (std::int64_t left = size; left > 0;) {
            ThrowIfCancelled();
            auto count = static_cast<std::size_t>(std::min<std::int64_t>(left, ChunkSize));
            ReadChunk(file, FBufferA.data(), count);
            hasher.Add(FBufferA.data(), count);
            left -= static_cast<std::int64_t>(count);
        }
        return hasher.Finish();
    }

private:
    std::vector<std::uint8_t> FBufferA;
    std::vector<std::uint8_t> FBufferB;
};

// Positions come out ascending; without a Selected function every entry is taken.
std::vector<std::size_t> SelectedPositions(const TCompareSide& side, const TCompareOptions& options)
{
    std::vector<std::size_t> positions;
    positions.reserve(side.Count());
    for (std::size_t i = 0; i < side.Count(); ++i)
        if (!options.Selected || options.Selected(side.Name(i)))
            positions.push_back(i);
    return positions;
}

// An entry by the hash of its name, for matching.
struct TKeyed {
    std::uint64_t Hash;
    // The place in the whole side, not in the list of selected entries.
    std::size_t Position;
};

std::vector<TKeyed> Keyed(const TCompareSide& side, const std::vector<std::size_t>& positions)
{
    std::vector<TKeyed> keyed;
    keyed.reserve(positions.size());
    for (std::size_t i : positions)
        keyed.push_back({HashText(side.Name(i)), i});
    // std::sort does not keep equal elements in order, so the position breaks ties. Pairing the
    // k-th entry of a name with the k-th on the other side rests on this.
    std::sort(keyed.begin(), keyed.end(), [](const TKeyed& x, const TKeyed& y) {
        return x.Hash != y.Hash ? x.Hash < y.Hash : x.Position < y.Position;
    });
    return keyed;
}

// Matches the entries of one hash on either side, each in its order: the k-th of a name
// in a with the k-th of that name in b. Names that only share their hash are told apart
// here, one name per pass; nearly always the run holds one name and one pass does.
void MatchNames(const TCompareSide& a, const TCompareSide& b, std::vector<TKeyed> runA, std::vector<TKeyed> runB,
                std::vector<std::size_t>& matchOfA, std::vector<bool>& matchedB);

// The same for the runs [firstA, endA) and [firstB, endB), without a copy of them when
// they hold one name.
void MatchRuns(const TCompareSide& a, const TCompareSide& b, const TKeyed* firstA, const TKeyed* endA,
               const TKeyed* firstB, const TKeyed* endB, std::vector<std::size_t>& matchOfA,
               std::vector<bool>& matchedB)
{
    // Both runs must hold at least one entry. The names are compared across the sides too, because
    // equal hashes do not prove equal names.
    const std::string_view name = a.Name(firstA->Position);
    bool oneName = std::all_of(firstA + 1, endA, [&](const TKeyed& x) { return SameText(a.Name(x.Position), name); }) &&
                   std::all_of(firstB, endB, [&](const TKeyed& y) { return SameText(b.Name(y.Position), name); });
    if (!oneName) {
        MatchNames(a, b, {firstA, endA}, {firstB, endB}, matchOfA, matchedB);
        return;
    }
    // Stops at the end of the shorter run: with three entries in a and two in b, the third keeps
    // npos and is later reported as only in a.
    for (; firstA != endA && firstB != endB; ++firstA, ++firstB) {
        matchOfA[firstA->Position] = firstB->Position;
        matchedB[firstB->Position] = true;
    }
}

void MatchNames(const TCompareSide& a, const TCompareSide& b, std::vector<TKeyed> runA, std::vector<TKeyed> runB,
                std::vector<std::size_t>& matchOfA, std::vector<bool>& matchedB)
{
    // Each pass settles the first name left in runA and carries the other names over. The front
    // entry always goes, so the loop ends. With X, Y, X in a and Y, X in b, the first pass pairs
    // the first X and drops the second; the next pass pairs Y.
    while (!runA.empty() && !runB.empty()) {
        const std::string_view name = a.Name(runA.front().Position);
        std::vector<TKeyed> otherA;
        std::vector<TKeyed> otherB;
        std::size_t k = 0;
        for (const TKeyed& x : runA) {
            if (!SameText(a.Name(x.Position), name)) {
                otherA.push_back(x);
                continue;
            }
            while (k < runB.size() && !SameText(b.Name(runB[k].Position), name))
                otherB.push_back(runB[k++]);
            // No entry of this name is left in b. This one is not carried over and so stays
            // unmatched.
            if (k == runB.size())
                continue;
            matchOfA[x.Position] = runB[k].Position;
            matchedB[runB[k].Position] = true;
            ++k;
        }
        // Entries of b behind the last match: other names go to the next pass, while surplus ones
        // of this name drop out unmatched.
        for (; k < runB.size(); ++k)
            if (!SameText(b.Name(runB[k].Position), name))
                otherB.push_back(runB[k]);
        runA = std::move(otherA);
        runB = std::move(otherB);
    }
}

// Ends the reading of a side on every way out, also when an error passes.
class TReadingScope {
public:
    // If BeginReading throws, the object was never built and its destructor does not run, so
    // EndReading is not called for that side.
    explicit TReadingScope(TCompareSide& side) : FSide(side) { FSide.BeginReading(); }
    ~TReadingScope()
    {
        // Reached without End only when the comparison is left early. An exception escaping a
        // destructor would end the program, so it is swallowed here.
        if (!FEnded) {
            try {
                FSide.EndReading();
            } catch (const std::exception&) {
                // Another error is on its way already.
            }
        }
    }
    TReadingScope(const TReadingScope&) = delete;
    TReadingScope& operator=(const TReadingScope&) = delete;

    // The way out on success: an error from EndReading reaches the caller. The flag is set first
    // so that the destructor does not call EndReading a second time.
    void End()
    {
        FEnded = true;
        FSide.EndReading();
    }

private:
    TCompareSide& FSide;
    bool FEnded = false;
};

}  // namespace

std::unique_ptr<TCompareSide> ContainerSide(const std::string& path, bool extractedNames)
{
    return std::make_unique<TContainerSide>(path, extractedNames);
}

std::unique_ptr<TCompareSide> FolderSide(const std::string& path)
{
    return std::make_unique<TFolderSide>(path);
}

// Whatever is not a directory is opened as a container, so a missing path is left for
// CreateContainer to deal with.
std::unique_ptr<TCompareSide> CompareSide(const std::string& path, bool otherIsFolder)
{
    if (DirectoryExists(path))
        return FolderSide(path);
    return ContainerSide(path, otherIsFolder);
}

// Returns indexes into sequence, not its values: the fewest elements to take out so that the rest
// increase. For {0, 3, 1, 2} the longest run is 0, 1, 2 and the result is {1}, the index of the 3.
std::vector<std::size_t> OutOfOrder(const std::vector<std::size_t>& sequence)
{
    // Patience sorting: tails[k] is the position ending the best increasing run of
    // length k + 1 found so far, and each position remembers the one before it.
    std::vector<std::size_t> tails;
    std::vector<std::size_t> before(sequence.size(), npos);
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        // The values at tails always increase, which the binary search needs. Replacing a tail
        // with one of a smaller or equal value keeps that true and leaves more room for later
        // elements.
        auto at = std::lower_bound(tails.begin(), tails.end(), sequence[i],
                                   [&](std::size_t tail, std::size_t value) { return sequence[tail] < value; });
        if (at != tails.begin())
            before[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<bool> inRun(sequence.size(), false);
    // Walks back from the end of the longest run through before. An empty sequence starts at npos
    // and skips the walk.
    for (std::size_t i = tails.empty() ? npos : tails.back(); i != npos; i = before[i])
        inRun[i] = true;
    std::vector<std::size_t> outside;
    for (std::size_t i = 0; i < sequence.size(); ++i)
        if (!inRun[i])
            outside.push_back(i);
    return outside;
}

// The differences come in a's order, followed by the entries only in b in b's order. A pair that
// is both changed and moved gives two differences, the change first.
std::vector<TDifference> CompareSides(TCompareSide& a, TCompareSide& b, const TCompareOptions& options)
{
    const std::vector<std::size_t> inA = SelectedPositions(a, options);
    const std::vector<std::size_t> inB = SelectedPositions(b, options);

    // Both sides' entries sorted by the hash of their names, then by position: a walk
    // through the two meets each name's entries side by side, in order, so the k-th
    // THINGS of a meets the k-th THINGS of b. Sorted arrays rather than a map of names,
    // whose every lookup would miss the cache on a million entries.
    const std::vector<TKeyed> keyedA = Keyed(a, inA);
    const std::vector<TKeyed> keyedB = Keyed(b, inB);
    // Indexed by position in the side, so both arrays are sized for all its entries, not just the
    // selected ones.
    std::vector<std::size_t> matchOfA(a.Count(), npos);
    std::vector<bool> matchedB(b.Count(), false);
    for (std::size_t x = 0, y = 0; x < keyedA.size() && y < keyedB.size();) {
        if (keyedA[x].Hash != keyedB[y].Hash) {
            // The smaller hash cannot occur further on in the other sorted list, so that entry has
            // no partner and is passed over.
            ++(keyedA[x].Hash < keyedB[y].Hash ? x : y);
            continue;
        }
        std::size_t endA = x;
        std::size_t endB = y;
        while (endA < keyedA.size() && keyedA[endA].Hash == keyedA[x].Hash)
            ++endA;
        while (endB < keyedB.size() && keyedB[endB].Hash == keyedB[y].Hash)
            ++endB;
        MatchRuns(a, b, keyedA.data() + x, keyedA.data() + endA, keyedB.data() + y, keyedB.data() + endB, matchOfA,
                  matchedB);
        x = endA;
        y = endB;
    }
    std::vector<std::size_t> pairsInA;
    for (std::size_t i : inA)
        if (matchOfA[i] != npos)
            pairsInA.push_back(i);

    // With A, B, C, D in a and A, C, D, B in b, the partners' positions are 0, 3, 1, 2, so only B
    // is marked as moved, not the entries it passed. OutOfOrder counts within the pairs, hence the
    // step back through pairsInA.
    std::vector<bool> moved(a.Count(), false);
    if (a.OrderCompared() && b.OrderCompared()) {
        std::vector<std::size_t> positionsInB;
        positionsInB.reserve(pairsInA.size());
        for (std::size_t i : pairsInA)
            positionsInB.push_back(matchOfA[i]);
        for (std::size_t k : OutOfOrder(positionsInB))
            moved[pairsInA[k]] = true;
    }

    // Only pairs are read, in a's order; changes are kept by a's position until the
    // differences are put in order.
    std::unordered_map<std::size_t, TDifference> changed;
    {
        TReadingScope readingA(a);
        TReadingScope readingB(b);
        TEntryReader reader;
        std::size_t done = 0;
        for (std::size_t i : pairsInA) {
            ThrowIfCancelled();
            std::size_t j = matchOfA[i];
            TDifference difference{dkChanged, i, j};
            bool differs = a.Size(i) != b.Size(j);
            // With Content both entries are hashed even if their sizes differ already, since the
            // hashes are part of the result. Otherwise bytes are read only for equal sizes above
            // zero, and only up to the first chunk that differs.
            if (options.Content) {
                std::unique_ptr<TFile> entryA = a.Open(i);
                difference.HashA = reader.Hash(*entryA, a.Size(i));
                std::unique_ptr<TFile> entryB = b.Open(j);
                difference.HashB = reader.Hash(*entryB, b.Size(j));
                difference.Hashed = true;
                differs = differs || difference.HashA != difference.HashB;
            } else if (!differs && a.Size(i) > 0) {
                std::unique_ptr<TFile> entryA = a.Open(i);
                std::unique_ptr<TFile> entryB = b.Open(j);
                differs = !reader.SameBytes(*entryA, *entryB, a.Size(i));
            }
            if (differs)
                changed.emplace(i, difference);
            if (options.Progress)
                options.Progress(++done, pairsInA.size());
        }
        // Ended explicitly so that a container changed during the reading makes the whole
        // comparison fail, before any difference is put together from it.
        readingB.End();
        readingA.End();
    }

    std::vector<TDifference> differences;
    for (std::size_t i : inA) {
        if (matchOfA[i] == npos) {
            differences.push_back({dkOnlyInA, i, npos});
            continue;
        }
        if (auto change = changed.find(i); change != changed.end())
            differences.push_back(change->second);
        if (moved[i])
            differences.push_back({dkMoved, i, matchOfA[i]});
    }
    // Only selected entries are looked at, so one the options left out is not reported as missing
    // from a.
    for (std::size_t j : inB)
        if (!matchedB[j])
            differences.push_back({dkOnlyInB, npos, j});
    return differences;
}

// SHA-256 as FIPS 180-4 defines it.

namespace {

constexpr std::array<std::uint32_t, 64> RoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// n must be from 1 to 31: for 0 the second shift would be by 32, which is undefined for a 32-bit
// value. The calls here use 2 to 25.
constexpr std::uint32_t RotateRight(std::uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

}  // namespace

TSha256Hasher::TSha256Hasher()
    : FState{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19}
{
}

// Mixes exactly 64 bytes into FState. The words are put together from bytes, highest first, so the
// host's byte order has no effect.
void TSha256Hasher::Block(const std::uint8_t* block)
{
    std::array<std::uint32_t, 64> w{};
    for (std::size_t t = 0; t < 16; ++t)
        w[t] = (std::uint32_t{block[4 * t]} << 24) | (std::uint32_t{block[4 * t + 1]} << 16) |
               (std::uint32_t{block[4 * t + 2]} << 8) | std::uint32_t{block[4 * t + 3]};
    for (std::size_t t = 16; t < 64; ++t) {
        std::uint32_t s0 = RotateRight(w[t - 15], 7) ^ RotateRight(w[t - 15], 18) ^ (w[t - 15] >> 3);
        std::uint32_t s1 = RotateRight(w[t - 2], 17) ^ RotateRight(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::array<std::uint32_t, 8> v = FState;
    for (std::size_t t = 0; t < 64; ++t) {
        std::uint32_t s1 = RotateRight(v[4], 6) ^ RotateRight(v[4], 11) ^ RotateRight(v[4], 25);
        std::uint32_t choose = (v[4] & v[5]) ^ (~v[4] & v[6]);
        std::uint32_t t1 = v[7] + s1 + choose + RoundConstants[t] + w[t];
        std::uint32_t s0 = RotateRight(v[0], 2) ^ RotateRight(v[0], 13) ^ RotateRight(v[0], 22);
        std::uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        std::uint32_t t2 = s0 + majority;
        // The new values are all computed from the old v before the assignment, so no element is
        // overwritten while still needed.
        v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
    }
    for (std::size_t k = 0; k < 8; ++k)
        FState[k] += v[k];
}

// Takes data in pieces of any length and keeps fewer than 64 bytes pending between calls. Adding
// 100 bytes processes one block and keeps 36; adding 50 more uses 28 to fill that block and keeps
// 22.
void TSha256Hasher::Add(const void* data, std::size_t count)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    FTotal += count;
    if (FPendingCount > 0) {
        std::size_t take = std::min(count, 64 - FPendingCount);
        std::memcpy(FPending.data() + FPendingCount, bytes, take);
        FPendingCount += take;
        bytes += take;
        count -= take;
        if (FPendingCount < 64)
            return;
        Block(FPending.data());
        FPendingCount = 0;
    }
    // Whole blocks are processed straight from the caller's memory; only the rest is copied.
    for (; count >= 64; bytes += 64, count -= 64)
        Block(bytes);
    if (count > 0)
        std::memcpy(FPending.data(), bytes, count);
    FPendingCount = count;
}

// Pads the message and returns the hash. The padding goes into the same state, which is not reset,
// so a hasher serves one message only.
TSha256 TSha256Hasher::Finish()
{
    // Taken before the padding, because Add counts the padding bytes into FTotal as well.
    const std::uint64_t bits = FTotal * 8;
    const std::uint8_t one = 0x80;
    Add(&one, 1);
    const std::uint8_t zero = 0;
    // Stops at 56 to leave 8 bytes for the length. After a 3-byte message the marker makes 4 and
    // 52 zeros follow; with 60 bytes pending the padding runs through the end of that block and
    // into another.
    while (FPendingCount != 56)
        Add(&zero, 1);
    std::array<std::uint8_t, 8> length{};
    for (std::size_t k = 0; k < 8; ++k)
        length[k] = static_cast<std::uint8_t>(bits >> (56 - 8 * k));
    // These 8 bytes fill the block to 64, so Add processes it and nothing stays pending.
    Add(length.data(), length.size());
    TSha256 hash{};
    for (std::size_t k = 0; k < 8; ++k)
        for (std::size_t n = 0; n < 4; ++n)
            hash[4 * k + n] = static_cast<std::uint8_t>(FState[k] >> (24 - 8 * n));
    return hash;
}

// Two lowercase digits per byte with leading zeros kept, so 0x0a becomes "0a" and the text always
// has the same length.
std::string HexText(const TSha256& hash)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * hash.size());
    for (std::uint8_t byte : hash) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

}  // namespace quiver
