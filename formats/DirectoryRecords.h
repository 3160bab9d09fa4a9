#pragma once

// What the kinds with a directory of records share. For reading: the header check, the bounds checks and the one
// wording of damage, and buffered walks over directory records and block chains. For
// writing: the bookkeeping of every writer (the announced entries, the one filled
// next, the refusal of more or fewer, and of an image past the reach of 32-bit
// offsets) and the record writer. And the in-place rename of the kinds whose
// directory records hold fixed name fields.
//
// pes and curpe, the writers' entry records and the index of the next one, keep their
// short names from the program's first Windows version, like the container's fc.

#include "containers/Arena.h"
#include "containers/Container.h"
#include "containers/Streams.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quiver {

// The name held in a field of width bytes: up to the first zero byte, or the whole field.
std::string GetNameField(const unsigned char* field, std::size_t width);
// The same, as a view of the field. Inline: a directory read asks once per entry.
inline std::string_view NameField(const unsigned char* field, std::size_t width)
{
    const void* zero = std::memchr(field, 0, width);
    std::size_t length = zero ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - field) : width;
    return {reinterpret_cast<const char*>(field), length};
}
// Writes name (at most width bytes) into the field, then a zero byte when there is room.
// The bytes after that zero keep their values.
void PutNameField(unsigned char* field, std::size_t width, std::string_view name);

// Reads the headerSize-byte header into header. Fails with "<path> is not a <kindName>
// file" unless the file starts with one of the four-byte signatures, and as damage when
// it ends inside the header.
void ReadHeader(TFile& file, const std::string& path, unsigned char* header, std::int64_t headerSize,
                std::initializer_list<const char*> signatures, const char* kindName);

// The damage of a count or length below zero, which lists nothing: "its entry count -3
// is negative". The container opens empty, but an edit would write it back empty.
std::string NegativeCountDamage(const std::string& what, std::int64_t value);
// Every damage is reported as "<path> is damaged: <damage>".
[[noreturn]] void FailDamaged(const std::string& path, const std::string& damage);
// Fails, naming the file and the damage, unless length bytes at offset lie within a file
// of fileSize bytes. what names the structure: "its names table".
void CheckWithinFile(const std::string& path, const std::string& what, std::int64_t offset, std::int64_t length,
                     std::int64_t fileSize);
// The same for a directory of count records of recordSize bytes: "its directory of 12
// entries (252 bytes at offset 4096) runs past the end of the 4200-byte file".
void CheckDirectory(const std::string& path, std::int64_t count, std::int64_t offset, std::int64_t recordSize,
                    std::int64_t fileSize);

// Hands out count records of recordSize bytes from the file's position, reading a chunk
// at a time: a directory of a million records costs a few hundred reads.
class TRecordReader {
public:
    TRecordReader(TFile& file, std::int64_t count, std::int64_t recordSize);
    // The next record; valid until the next call. Called once per entry of a directory:
    // only a refill leaves the header.
    const unsigned char* Next()
    {
        if (FNext == FEnd)
            Refill();
        const unsigned char* record = FBuffer.data() + FNext;
        FNext += FRecordSize;
        return record;
    }

private:
    void Refill();

    TFile& FFile;
    std::int64_t FRemaining;
    std::size_t FRecordSize;
    std::vector<unsigned char> FBuffer;
    std::size_t FNext = 0;
    std::size_t FEnd = 0;
};

// Hands out short pieces of the file at positions that move forward by small steps, as
// the block headers of a chain lie, from a buffer refilled a chunk at a time.
class TForwardReader {
public:
    TForwardReader(TFile& file, std::int64_t fileSize);
    // The length bytes at position, which lie within the file; valid until the next call.
    // what names them in the error of a file that ends sooner than it said.
    const unsigned char* At(std::int64_t position, std::size_t length, const char* what);

private:
    TFile& FFile;
    std::int64_t FFileSize;
    std::vector<unsigned char> FBuffer;
    std::int64_t FStart = 0;  // the file offset of FBuffer[0]
    std::size_t FLength = 0;  // the bytes of the file the buffer holds
    std::size_t FChunk = 0;   // the bytes the last refill asked for
    int FServed = 0;          // the pieces served since
};

// Gathers records and writes them at the file's position a chunk at a time. Flush
// writes the rest; destroying the writer does not.
class TRecordWriter {
public:
    TRecordWriter(TFile& file, std::int64_t recordSize);
    // A zeroed record to fill, valid until the next call.
    unsigned char* Add();
    void Flush();

private:
    TFile& FFile;
    std::size_t FRecordSize;
    std::vector<unsigned char> FBuffer;
    std::size_t FUsed = 0;
};

// A row of a kind's folder rule: a file of this extension (upper case, dot included) is
// added below this directory.
struct TSubdirRule {
    const char* Extension;
    const char* Prefix;
};
// fileName with the prefix of its extension's row before it, or as it is when no row
// lists its extension.
std::string SubdirFor(std::span<const TSubdirRule> rules, const std::string& fileName);

// Where a kind keeps an entry's offset, size and name inside its directory record.
struct TRecordLayout {
    std::int64_t RecordSize;
    std::size_t OffsetAt;
    std::size_t SizeAt;
    std::size_t NameAt;
    std::size_t NameLength;
};

// GOB, GOB 2.0 and PAK word their writers' refusals after the entry and its directory,
// LAB and LFD after the source and the announced list; each keeps the texts it has.
enum class TWriterWording { Directory, List };

// The writer every kind derives from. PrepareEntries announces the entries through
// StartEntries; AddFile and AddRun fill them in order, each entry's data where the
// image's position stands (after the kind's entry header, where it has one); Finish
// refuses an image it was not given every entry of, then has the kind write the rest.
// A record holds no name: a new entry's stored name is kept, a kept entry's is read
// again from the names given, so that a rebuild of a million entries holds 8 bytes per
// entry here.
class TDirectoryCreator : public TContainerCreator {
public:
    void AddFile(TFile& source) final;
    // The data of entries follow each other in the image: a run is copied at once.
    void AddRun(TFile& source, std::int64_t offset, const std::vector<TRunEntry>& entries) final;

protected:
    // Offset and size fit 32 bits in every kind (CheckFits).
    struct TEntryRecord {
        std::int32_t Offset = 0;
        std::int32_t Size = 0;
    };

    // kindName names the kind in messages: "GOB", "GOB 2.0", "PAK", "LAB", "LFD".
    // entryHeaderBytes go before each entry's data. Messages name the image by output's
    // full name.
    TDirectoryCreator(TFile& output, std::string kindName, TWriterWording wording, std::int64_t entryHeaderBytes = 0);

    // Takes the names as the kind stores them, checks that the image can hold what goes
    // around the data (trailingBytes of it after the data) and moves the output to
    // dataStart, where the first entry goes. store turns a new name into its stored form
    // in place, or refuses it; a stored name longer than nameLength bytes is refused. In
    // a rebuild (MarkNewEntries) two new files stored alike (case ignored, as lookups
    // ignore it) are refused together, and the name of a kept entry only goes through
    // keep, which undoes what the kind's reader made of the stored bytes, and may fill
    // all fieldWidth bytes of its field. The names of kept entries are read from names
    // again when they are written, and keep applied again; new ones are copied.
    void StartEntries(const TEntryNames& names, const std::function<void(std::string&)>& store, std::size_t nameLength,
                      std::int64_t dataStart, std::int64_t trailingBytes,
                      std::size_t fieldWidth = std::numeric_limits<std::size_t>::max(),
                      std::function<void(std::string&)> keep = {});
    // The stored name of the entry at i: a view of buffer, of the writer's own copy, or
    // of the names given.
    std::string_view EntryName(std::size_t i, std::string& buffer) const;
    // Writes the entry header of pes[i], whose size is known, at the image's position.
    virtual void WriteEntryHeader(std::size_t i);
    // Writes what the kind keeps besides the data: header fields, the directory.
    virtual void WriteDirectory() = 0;
    // Writes every entry's record at the image's position.
    void WriteRecords(const TRecordLayout& layout);

    // Refuses an image that would pass the reach of its 32-bit fields because of what:
    // "the names table".
    [[noreturn]] void FailTooLarge(const std::string& what) const;
    // The same for a directory of count entries.
    [[noreturn]] void FailDirectoryTooLarge(std::size_t count) const;
    // The image's path, for messages.
    const std::string& ImagePath() const { return FPath; }
    const std::string& KindName() const { return FKindName; }

    std::vector<TEntryRecord> pes;
    std::size_t curpe = 0;
    // Set by a kind whose entries are told apart by position (WAD): two new files may
    // then take one name.
    bool FNamesMayRepeat = false;

private:
    void Complete() final;
    // Fails unless count more entries were announced and the image is open for them.
    void CheckRoomFor(std::size_t count) const;
    // Fails unless size bytes of data at offset keep the image within its offsets'
    // reach; source, and the entry of a run in it, say where they come from.
    void CheckFits(std::size_t i, std::int64_t offset, std::int64_t size, const TFile& source,
                   const TRunEntry* runEntry) const;

    std::string FPath;
    std::string FKindName;
    TWriterWording FWording;
    std::int64_t FEntryHeaderBytes;
    std::int64_t FTrailingBytes = 0;
    bool FPrepared = false;
    const TEntryNames* FGiven = nullptr;
    std::function<void(std::string&)> FKeep;
    // The stored names of the new entries, in the order of FNewEntries; of every entry
    // when none were marked.
    std::vector<std::string_view> FStored;
    TArena FNames;  // the bytes of FStored
};

// What differs between the kinds that rename entries in place.
struct TInPlaceRename {
    std::string KindName;  // the end of the clash line: " already exists in the GOB."
    TRecordLayout Layout;
    // The bytes at the start of the file that hold the header: no name field is written
    // over them, however the directory offset points.
    std::int64_t HeaderSize = 0;
    // The name the entry will be listed under: checked for clashes and reported.
    std::function<std::string(const std::string& typedName)> ListedName;
    // The bytes that go into the name field.
    std::function<std::string(const std::string& listedName)> StoredName;
    // Why the kind refuses a listed name, or ""; none refuses nothing.
    std::function<std::string(const std::string& listedName)> Refusal;
    // Whether a name may fill its whole field, with no zero byte after it (WAD).
    bool NameMayFillField = false;
    // Whether two entries may share a name (WAD), so a rename never clashes.
    bool NamesMayRepeat = false;
    // The name the kind's directory reader makes of a name field's text.
    std::function<std::string(const std::string& fieldText)> NameOfField;
    // The position of the record of the entry at position in Files, or -1 when the file
    // no longer has one there.
    std::function<std::int64_t(TFile& file, std::size_t position)> RecordPosition;
};

// Renames entries by rewriting the name fields of their records in place, under the
// container's edit lock. The lists are used as they are only while the file still holds
// what they were read from (TContainerFile::MatchesFile); otherwise the file is read
// again and each item found by its name, and the whole call fails with "File has be
// changed! reload.", writing nothing, when an item's entry no longer holds the record it
// was chosen with or its new name has been taken meanwhile. A record is written only
// while it still holds the entry's name, offset and size. Problems with single items are
// collected and shown together in an "Errors" notice. At the end the lists hold what the
// file holds. True when every item got its new name.
bool RenameEntriesInPlace(TContainerFile& container, const std::vector<TRenameItem>& list, const TInPlaceRename& kind);

}  // namespace quiver
