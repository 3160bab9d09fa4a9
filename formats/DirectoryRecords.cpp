#include "formats/DirectoryRecords.h"

#include "containers/ByteIO.h"
#include "containers/Errors.h"
#include "containers/History.h"
#include "containers/NameCompare.h"
#include "containers/Notices.h"
#include "containers/Paths.h"
#include "containers/SafePath.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace quiver {

namespace {

// Records are moved in chunks of about this many bytes.
constexpr std::size_t ChunkBytes = 64 * 1024;
// A read of this many bytes costs about the system call of one of 16.
constexpr std::size_t SmallChunkBytes = 4 * 1024;

std::size_t RecordsPerChunk(std::size_t recordSize)
{
    return std::max<std::size_t>(1, ChunkBytes / recordSize);
}

}  // namespace

std::string GetNameField(const unsigned char* field, std::size_t width)
{
    return std::string(NameField(field, width));
}

void PutNameField(unsigned char* field, std::size_t width, std::string_view name)
{
    std::size_t length = std::min(name.size(), width);
    if (length > 0)
        std::memcpy(field, name.data(), length);
    if (length < width)
        field[length] = 0;
}

void ReadHeader(TFile& file, const std::string& path, unsigned char* header, std::int64_t headerSize,
                std::initializer_list<const char*> signatures, const char* kindName)
{
    std::int64_t got = file.Fread(header, headerSize);
    bool known = got >= 4 && std::any_of(signatures.begin(), signatures.end(),
                                         [&](const char* signature) { return std::memcmp(header, signature, 4) == 0; });
    if (!known)
        throw EQuiverError(path + " is not a " + kindName + " file");
    if (got < headerSize)
        FailDamaged(path, "the file ends inside its " + std::to_string(headerSize) + "-byte header");
}

std::string NegativeCountDamage(const std::string& what, std::int64_t value)
{
    return "its " + what + " " + std::to_string(value) + " is negative";
}

void FailDamaged(const std::string& path, const std::string& damage)
{
    throw EQuiverError(DamagedText(path, damage));
}

void CheckWithinFile(const std::string& path, const std::string& what, std::int64_t offset, std::int64_t length,
                     std::int64_t fileSize)
{
    if (offset < 0)
        FailDamaged(path, what + " has the negative offset " + std::to_string(offset));
    if (length < 0)
        FailDamaged(path, what + " has the negative size " + std::to_string(length));
    if (offset > fileSize)
        FailDamaged(path, what + " at offset " + std::to_string(offset) + " lies beyond the end of the " +
                              std::to_string(fileSize) + "-byte file");
    if (length > fileSize - offset)
        FailDamaged(path, what + " (" + std::to_string(length) + " bytes at offset " + std::to_string(offset) +
                              ") runs past the end of the " + std::to_string(fileSize) + "-byte file");
}

void CheckDirectory(const std::string& path, std::int64_t count, std::int64_t offset, std::int64_t recordSize,
                    std::int64_t fileSize)
{
    // A count read from 32 bits times a record of a few hundred bytes stays far inside 64.
    std::string what = "its directory of " + std::to_string(count) + (count == 1 ? " entry" : " entries");
    CheckWithinFile(path, what, offset, count * recordSize, fileSize);
}

TRecordReader::TRecordReader(TFile& file, std::int64_t count, std::int64_t recordSize)
    : FFile(file), FRemaining(count), FRecordSize(static_cast<std::size_t>(recordSize))
{
}

void TRecordReader::Refill()
{
    if (FRemaining <= 0)
        throw EQuiverError(FFile.GetFullName() + ": read past the last directory record");
    auto records = static_cast<std::size_t>(
        std::min<std::int64_t>(FRemaining, static_cast<std::int64_t>(RecordsPerChunk(FRecordSize))));
    FBuffer.resize(records * FRecordSize);
    ReadExact(FFile, FBuffer.data(), static_cast<std::int64_t>(FBuffer.size()), "the directory");
    FRemaining -= static_cast<std::int64_t>(records);
    FNext = 0;
    FEnd = FBuffer.size();
}

TForwardReader::TForwardReader(TFile& file, std::int64_t fileSize) : FFile(file), FFileSize(fileSize) {}

const unsigned char* TForwardReader::At(std::int64_t position, std::size_t length, const char* what)
{
    auto wanted = static_cast<std::int64_t>(length);
    if (position < FStart || wanted > FStart + static_cast<std::int64_t>(FLength) - position) {
        // Where the steps are short, the chunks grow so that one read serves many of
        // them; where each step leaves the buffer, a chunk costs little more than the
        // piece it was read for.
        FChunk = FServed > 1 ? std::min(2 * FChunk, ChunkBytes) : SmallChunkBytes;
        FServed = 0;
        auto chunk = static_cast<std::int64_t>(std::max(FChunk, length));
        chunk = std::min(chunk, std::max(wanted, FFileSize - position));
        FBuffer.resize(static_cast<std::size_t>(chunk));
        FFile.Fseek(position);
        std::int64_t got = FFile.Fread(FBuffer.data(), chunk);
        FStart = position;
        FLength = static_cast<std::size_t>(std::max<std::int64_t>(got, 0));
        if (got < wanted)
            throw EQuiverError(FFile.GetFullName() + ": the file ends inside " + what + " (" + std::to_string(got) +
                               " of " + std::to_string(wanted) + " bytes)");
    }
    ++FServed;
    return FBuffer.data() + (position - FStart);
}

TRecordWriter::TRecordWriter(TFile& file, std::int64_t recordSize)
    : FFile(file), FRecordSize(static_cast<std::size_t>(recordSize)),
      FBuffer(RecordsPerChunk(FRecordSize) * FRecordSize)
{
}

unsigned char* TRecordWriter::Add()
{
    if (FUsed == FBuffer.size())
        Flush();
    unsigned char* record = FBuffer.data() + FUsed;
    std::memset(record, 0, FRecordSize);
    FUsed += FRecordSize;
    return record;
}

void TRecordWriter::Flush()
{
    FFile.Fwrite(FBuffer.data(), static_cast<std::int64_t>(FUsed));
    FUsed = 0;
}

std::string SubdirFor(std::span<const TSubdirRule> rules, const std::string& fileName)
{
    std::string ext = UpperCaseAscii(ExtensionOf(fileName));
    for (const TSubdirRule& rule : rules)
        if (ext == rule.Extension)
            return rule.Prefix + fileName;
    return fileName;
}

TDirectoryCreator::TDirectoryCreator(TFile& output, std::string kindName, TWriterWording wording,
                                     std::int64_t entryHeaderBytes)
    : TContainerCreator(output), FPath(output.GetFullName()), FKindName(std::move(kindName)), FWording(wording),
      FEntryHeaderBytes(entryHeaderBytes)
{
}

void TDirectoryCreator::StartEntries(const TEntryNames& names, const std::function<void(std::string&)>& store,
                                     std::size_t nameLength, std::int64_t dataStart, std::int64_t trailingBytes,
                                     std::size_t fieldWidth, std::function<void(std::string&)> keep)
{
    if (FPrepared)
        throw EQuiverError(FPath + ": the " + FKindName + " directory was already prepared");
    const std::size_t count = names.Count();
    if (dataStart > MaxContainerBytes || trailingBytes > MaxContainerBytes - dataStart)
        FailDirectoryTooLarge(count);
    pes.clear();
    FStored.clear();
    FNames.Clear();
    pes.resize(count);
    FStored.reserve(FNewEntriesMarked ? FNewEntries.size() : count);
    // The new names by their stored form, case folded: two files must not take one name.
    std::unordered_map<std::string, std::size_t> newNames;
    std::string clashes;
    auto next = FNewEntries.begin();
    std::string stored;  // one buffer for every name
    for (std::size_t i = 0; i < count; ++i) {
        stored = names[i];
        bool isNew = !FNewEntriesMarked || (next != FNewEntries.end() && next->Position == i);
        if (!isNew) {
            if (keep)
                keep(stored);
            if (stored.size() > fieldWidth)
                throw EQuiverError("The name " + PrintableName(stored) + " is longer than the " +
                                   std::to_string(fieldWidth) + " characters a " + FKindName + " entry name can hold");
            continue;
        }
        store(stored);
        if (stored.size() > nameLength)
            throw EQuiverError("The name " + PrintableName(stored) + " is longer than the " +
                               std::to_string(nameLength) + " characters a " + FKindName + " entry name can hold");
        // A writer given names alone stores what it is given; a rebuild knows the files.
        auto [first, fresh] = FNewEntriesMarked && !FNamesMayRepeat ? newNames.try_emplace(LowerCaseAscii(stored), i)
                                                                    : std::make_pair(newNames.end(), true);
        if (!fresh) {
            auto source = [&](std::size_t position) {
                auto entry = std::lower_bound(FNewEntries.begin(), FNewEntries.end(), position,
                                              [](const TNewEntry& e, std::size_t p) { return e.Position < p; });
                return entry->Source;
            };
            clashes += (clashes.empty() ? "" : "; ") + PrintableName(source(first->second)) + " and " +
                       PrintableName(source(i)) + " would both be stored as " + PrintableName(stored);
        }
        if (FNewEntriesMarked)
            ++next;
        FStored.push_back(FNames.Store(stored));
    }
    if (!clashes.empty())
        throw EQuiverError(clashes + " in the " + FKindName + " file");
    FGiven = &names;
    FKeep = std::move(keep);
    FTrailingBytes = trailingBytes;
    cf->Fseek(dataStart);
    curpe = 0;
    FPrepared = true;
}

std::string_view TDirectoryCreator::EntryName(std::size_t i, std::string& buffer) const
{
    if (!FNewEntriesMarked)
        return FStored[i];
    auto entry = std::lower_bound(FNewEntries.begin(), FNewEntries.end(), i,
                                  [](const TNewEntry& e, std::size_t p) { return e.Position < p; });
    if (entry != FNewEntries.end() && entry->Position == i)
        return FStored[static_cast<std::size_t>(entry - FNewEntries.begin())];
    if (!FKeep)
        return (*FGiven)[i];
    buffer = (*FGiven)[i];
    FKeep(buffer);
    return buffer;
}

void TDirectoryCreator::WriteEntryHeader(std::size_t) {}

void TDirectoryCreator::CheckRoomFor(std::size_t count) const
{
    if (!cf)
        throw EQuiverError(FPath + ": the " + FKindName + " file is already complete");
    if (FPrepared && count <= pes.size() - curpe)
        return;
    if (FWording == TWriterWording::List)
        throw EQuiverError(FPath + ": more entries were added than PrepareHeader announced");
    throw EQuiverError(FPath + ": more entries added than the " + std::to_string(pes.size()) +
                       " its directory announced");
}

void TDirectoryCreator::CheckFits(std::size_t i, std::int64_t offset, std::int64_t size, const TFile& source,
                                  const TRunEntry* runEntry) const
{
    // Refused before a byte is copied: a wrapped offset would point into other data.
    if (size <= MaxContainerBytes - FTrailingBytes - offset)
        return;
    std::string buffer;
    std::string what = FWording == TWriterWording::List ? source.GetFullName() : std::string(EntryName(i, buffer));
    if (FWording == TWriterWording::List && runEntry != nullptr)
        what += ">" + std::string(runEntry->Name);  // as the entry's own window is named
    FailTooLarge(what + " (" + std::to_string(size) + " bytes)");
}

void TDirectoryCreator::AddFile(TFile& source)
{
    CheckRoomFor(1);
    TEntryRecord& record = pes[curpe];
    std::int64_t offset = cf->Fpos() + FEntryHeaderBytes;
    std::int64_t size = source.Fsize() - source.Fpos();
    CheckFits(curpe, offset, size, source, nullptr);
    record.Offset = static_cast<std::int32_t>(offset);
    record.Size = static_cast<std::int32_t>(size);
    WriteEntryHeader(curpe);
    CopyFileData(source, *cf, size);
    ++curpe;
}

void TDirectoryCreator::AddRun(TFile& source, std::int64_t offset, const std::vector<TRunEntry>& entries)
{
    // Entry headers stand between the data: such a run goes entry by entry.
    std::int64_t bytes = FEntryHeaderBytes == 0 ? RunBytes(source, offset, entries) : -1;
    if (bytes < 0) {
        TContainerCreator::AddRun(source, offset, entries);
        return;
    }
    CheckRoomFor(entries.size());
    std::int64_t at = cf->Fpos();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        CheckFits(curpe + i, at, entries[i].Size, source, &entries[i]);
        at += entries[i].Size;
    }
    at = cf->Fpos();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        pes[curpe + i].Offset = static_cast<std::int32_t>(at);
        pes[curpe + i].Size = static_cast<std::int32_t>(entries[i].Size);
        at += entries[i].Size;
    }
    CopyRun(source, offset, bytes, entries);
    curpe += entries.size();
}

void TDirectoryCreator::WriteRecords(const TRecordLayout& layout)
{
    TRecordWriter records(*cf, layout.RecordSize);
    std::string buffer;
    for (std::size_t i = 0; i < pes.size(); ++i) {
        unsigned char* record = records.Add();
        PutLE32(record + layout.OffsetAt, pes[i].Offset);
        PutLE32(record + layout.SizeAt, pes[i].Size);
        PutNameField(record + layout.NameAt, layout.NameLength, EntryName(i, buffer));
    }
    records.Flush();
}

void TDirectoryCreator::Complete()
{
    if (!FPrepared)
        throw EQuiverError(FPath + ": the " + FKindName + " file was never given its entry list");
    if (curpe != pes.size()) {
        std::string added = std::to_string(curpe);
        std::string announced = std::to_string(pes.size());
        if (FWording == TWriterWording::List)
            throw EQuiverError(FPath + ": the " + FKindName + " file is incomplete: " + added + " of " + announced +
                               " entries were added");
        throw EQuiverError(FPath + ": only " + added + " of the " + announced + " entries were added; the " +
                           FKindName + " file is incomplete");
    }
    WriteDirectory();
}

void TDirectoryCreator::FailDirectoryTooLarge(std::size_t count) const
{
    if (FWording == TWriterWording::List)
        FailTooLarge("a directory of " + std::to_string(count) + " records");
    FailTooLarge("a directory of " + std::to_string(count) + " entries");
}

void TDirectoryCreator::FailTooLarge(const std::string& what) const
{
    if (FWording == TWriterWording::List)
        throw EQuiverError(FPath + ": " + what + " would make the " + FKindName + " file larger than " +
                           std::to_string(MaxContainerBytes) + " bytes, the most its 32-bit fields address");
    throw EQuiverError("Cannot write " + what + ": the " + FKindName + " file would grow past " +
                       std::to_string(MaxContainerBytes) + " bytes, the most its 32-bit offsets can address");
}

namespace {

// Records closer than this go to the disk in one write with the bytes between them.
constexpr std::int64_t MostBytesBetweenPatches = 64 * 1024;

// Writes the changed records, keyed by their place, in as few writes as their places
// allow, so that a kill leaves as few renames half made as it can, and syncs them, so a
// rename reported done is on the disk. Returns the spans written, as (position, length).
std::vector<std::pair<std::int64_t, std::int64_t>>
WritePatches(TFile& file, const std::map<std::int64_t, std::vector<unsigned char>>& patches)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> written;
    std::vector<unsigned char> run;
    std::int64_t runStart = 0;
    auto flush = [&] {
        if (run.empty())
            return;
        file.Fseek(runStart);
        file.Fwrite(run.data(), static_cast<std::int64_t>(run.size()));
        written.emplace_back(runStart, static_cast<std::int64_t>(run.size()));
        run.clear();
    };
    for (const auto& [at, bytes] : patches) {
        std::int64_t runEnd = runStart + static_cast<std::int64_t>(run.size());
        if (run.empty() || at < runStart || at - runEnd > MostBytesBetweenPatches) {
            flush();
            runStart = at;
            runEnd = at;
        }
        if (at > runEnd) {
            std::size_t kept = run.size();
            run.resize(kept + static_cast<std::size_t>(at - runEnd));
            file.Fseek(runEnd);
            ReadExact(file, run.data() + kept, at - runEnd, "a directory record");
        }
        auto offset = static_cast<std::size_t>(at - runStart);
        run.resize(std::max(run.size(), offset + bytes.size()));
        std::copy(bytes.begin(), bytes.end(), run.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    flush();
    std::int64_t diskPosition = 0;
    if (TDiskFile* disk = file.DiskFileAt(0, diskPosition))
        disk->Sync();
    return written;
}

// The positions of the entries named like one of names (case ignored), each name's in
// directory order.
using TPositionsByName = std::unordered_map<std::string_view, std::vector<std::size_t>, TTextHash, TSameText>;
TPositionsByName PositionsOfNames(const TFileList& files, const std::vector<std::string>& names)
{
    TPositionsByName positions;
    for (const std::string& name : names)
        positions[name];
    for (std::size_t i = 0; i < files.Count(); ++i)
        if (auto found = positions.find(files.Name(i)); found != positions.end())
            found->second.push_back(i);
    return positions;
}

// Under the lock, once the file turned out not to hold what the lists were read from:
// reads it again and finds each item's entry by its name in the directory as it is now
// (the same one of several entries of that name, where names repeat). Fails with "File
// has be changed! reload.", before anything is written, unless that entry holds the
// very record the item was chosen with (name, offset and size), and its new name is no
// clash that was not there when it was chosen. The position alone may name another
// entry by now, and so may offset and size, which empty entries share.
std::vector<TRenameItem> ResolveAfterChange(TContainerFile& container, const std::vector<TRenameItem>& list,
                                            const TInPlaceRename& kind)
{
    struct TChosen {
        std::size_t Item;
        std::int64_t Offset;
        std::int64_t Size;
        std::size_t Rank;  // among the entries of its name
        bool Clashed;      // its new name was taken by another entry already
    };
    std::vector<TChosen> chosen;
    std::vector<std::string> names;
    const TFileList& before = container.Files();
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::size_t position = before.IndexOfInfo(list[i].Info);
        if (position == TFileList::npos)
            continue;  // not one of the container's entries: skipped as always
        const TFileInfo* holder = container.GetFileInfo(kind.ListedName(list[i].NewName));
        chosen.push_back(
            {i, list[i].Info->Offset, list[i].Info->Size, position, holder != nullptr && holder != list[i].Info});
        names.emplace_back(before.Name(position));
    }
    TPositionsByName positions = PositionsOfNames(before, names);
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        const std::vector<std::size_t>& same = positions.at(names[k]);
        chosen[k].Rank =
            static_cast<std::size_t>(std::lower_bound(same.begin(), same.end(), chosen[k].Rank) - same.begin());
    }

    container.Reload();
    container.RefuseIfDamaged();
    const TFileList& now = container.Files();
    positions = PositionsOfNames(now, names);
    std::vector<TRenameItem> resolved;
    resolved.reserve(chosen.size());
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        const TChosen& entry = chosen[k];
        const std::vector<std::size_t>& same = positions.at(names[k]);
        if (entry.Rank >= same.size())
            throw EQuiverError("File has be changed! reload.");
        std::size_t position = same[entry.Rank];
        TFileInfo* info = now.Info(position);
        if (now.Name(position) != names[k] || info->Offset != entry.Offset || info->Size != entry.Size)
            throw EQuiverError("File has be changed! reload.");
        const TFileInfo* holder = container.GetFileInfo(kind.ListedName(list[entry.Item].NewName));
        if (!kind.NamesMayRepeat && !entry.Clashed && holder != nullptr && holder != info)
            throw EQuiverError("File has be changed! reload.");
        resolved.push_back({list[entry.Item].NewName, info});
    }
    return resolved;
}

}  // namespace

bool RenameEntriesInPlace(TContainerFile& container, const std::vector<TRenameItem>& list, const TInPlaceRename& kind)
{
    container.RefuseIfDamaged();
    // No other edit of the container runs from the change check to the last write.
    TEditLock lock = container.LockForEdit();
    lock.RemoveLeftovers();
    // Failing to open is reported before anything happens: no notice, no re-read.
    std::unique_ptr<TFile> file = container.OpenSourceForUpdate();
    const TRecordLayout& layout = kind.Layout;
    // The lists are trusted as long as the file holds what they were read from, whatever
    // its clock says; otherwise each item is found again in the file as it is now. Both
    // read the file on handles of their own, which Windows grants only while no handle
    // writes it.
    file.reset();
    std::vector<TRenameItem> resolved;
    const std::vector<TRenameItem>* items = &list;
    if (!container.MatchesFile()) {
        resolved = ResolveAfterChange(container, list, kind);
        items = &resolved;
    }
    file = container.OpenSourceForUpdate();
    std::string messages;
    // Re-reading a large directory costs far more than the renames: the lists are
    // patched instead while they are known to match the file.
    bool listsMatchFile = true;
    std::vector<TRenamedEntry> renamed;
    std::vector<std::pair<std::int64_t, std::int64_t>> written;
    auto finish = [&] {
        if (!messages.empty())
            Notices().ShowNotice(messages, "Errors");
        if (listsMatchFile)
            container.RenamedInPlace(renamed, *file, written);
        file.reset();
        if (!listsMatchFile)
            container.Reload();
    };

    try {
        // The container's list is not updated between items, so names given earlier in
        // this call are remembered here: two items must not end up with one name.
        std::unordered_set<std::string> given;
        std::vector<unsigned char> record(static_cast<std::size_t>(layout.RecordSize));
        // Written once every item is checked, all together; what they held is kept in
        // the container's history.
        std::map<std::int64_t, std::vector<unsigned char>> patches;
        std::map<std::int64_t, std::vector<unsigned char>> overwritten;
        for (const TRenameItem& item : *items) {
            std::string name = kind.ListedName(item.NewName);
            // An emptied label or a name no extraction could write is no name to give.
            if (std::string unusable = UnsafeEntryNameReason(name, container.HasDirs(), TPathRules::Posix);
                !unusable.empty()) {
                messages += "Can't rename to \"" + PrintableName(name) + "\": " + unusable + "\r\n";
                continue;
            }
            if (std::string refused = kind.Refusal ? kind.Refusal(name) : std::string(); !refused.empty()) {
                messages += "Can't rename to \"" + PrintableName(name) + "\": " + refused + "\r\n";
                continue;
            }
            // A control byte would reach every terminal and message that shows the name.
            std::string shown = PrintableName(name);
            if (shown != name) {
                messages += "Can't rename to \"" + shown + "\": the name holds control characters\r\n";
                continue;
            }
            // The field keeps a zero byte after the name, where the kind's readers look for
            // one: they would otherwise not find the entry, or cut its name.
            std::string stored = kind.StoredName(name);
            std::size_t longest = kind.NameMayFillField ? layout.NameLength : layout.NameLength - 1;
            if (stored.size() > longest) {
                messages += "Can't rename to " + name + ": the name is longer than " + std::to_string(longest) +
                            " characters\r\n";
                continue;
            }
            // The entry's own name in other letters is no clash: a case-only rename.
            const TFileInfo* holder = container.GetFileInfo(name);
            const bool caseOnly = holder != nullptr && holder == item.Info &&
                                  container.Files().Name(container.Files().IndexOfInfo(item.Info)) != name;
            if (!kind.NamesMayRepeat && ((holder != nullptr && !caseOnly) || given.count(LowerCaseAscii(name)) != 0)) {
                messages += name + " already exists in the " + kind.KindName + ".\r\n";
                continue;
            }
            std::size_t position = container.Files().IndexOfInfo(item.Info);
            if (position == TFileList::npos)
                continue;

            std::int64_t at = kind.RecordPosition(*file, position);
            // A directory that overlaps the header would take the new name into the
            // header, and every later record would be looked for elsewhere.
            if (at >= 0 && at + static_cast<std::int64_t>(layout.NameAt) < kind.HeaderSize) {
                messages += "Can't rename to " + name + ": its directory record overlaps the " +
                            std::to_string(kind.HeaderSize) + "-byte header; the file is damaged\r\n";
                continue;
            }
            std::int64_t fileSize = file->Fsize();
            auto recordSize = static_cast<std::int64_t>(layout.RecordSize);
            bool intact = at >= 0 && at <= fileSize && recordSize <= fileSize - at;
            if (intact) {
                file->Fseek(at);
                ReadExact(*file, record.data(), recordSize, "a directory record");
                intact = GetLE32(record.data() + layout.OffsetAt) == item.Info->Offset &&
                         GetLE32(record.data() + layout.SizeAt) == item.Info->Size &&
                         kind.NameOfField(GetNameField(record.data() + layout.NameAt, layout.NameLength)) ==
                             container.Files().Name(position);
            }
            if (!intact) {
                messages += "Can't rename to " + name + ": the file appears to have been altered\r\n";
                listsMatchFile = false;
                continue;
            }
            overwritten.emplace(at, record);
            PutNameField(record.data() + layout.NameAt, layout.NameLength, stored);
            patches[at] = record;
            given.insert(LowerCaseAscii(name));
            std::string field = GetNameField(record.data() + layout.NameAt, layout.NameLength);
            renamed.push_back({position, kind.NameOfField(field)});
        }
        written = WritePatches(*file, patches);
        if (lock.Held() && !patches.empty()) {
            std::vector<TRecordPatch> kept;
            for (const auto& [at, bytes] : patches) {
                const std::vector<unsigned char>& was = overwritten.at(at);
                kept.push_back({at, std::string(was.begin(), was.end()), std::string(bytes.begin(), bytes.end())});
            }
            KeepRenamedRecords(container.Path(), kept);
        }
    } catch (...) {
        // The lines collected so far are still shown and the container re-read; the
        // original error is the one worth reporting.
        listsMatchFile = false;
        try {
            finish();
        } catch (...) {
        }
        throw;
    }
    finish();
    return messages.empty();
}

}  // namespace quiver
