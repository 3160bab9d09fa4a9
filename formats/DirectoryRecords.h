#pragma once

// What the GOB, GOB 2.0 and PAK formats share: a directory of fixed-size records, each
// holding an entry's offset, size and a zero-terminated name field. Reading and writing
// such directories, checking that they fit their file, the writer that fills one record
// per entry, and the in-place rename that patches name fields.

#include "containers/Arena.h"
#include "containers/Container.h"
#include "containers/Streams.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quiver {

// The name held in a field of width bytes: up to the first zero byte, or the whole field.
std::string GetNameField(const unsigned char* field, std::size_t width);
// The same, as a view of the field.
std::string_view NameField(const unsigned char* field, std::size_t width);
// Writes name (at most width bytes) into the field, then a zero byte when there is room.
// The bytes after that zero keep their values.
void PutNameField(unsigned char* field, std::size_t width, std::string_view name);

// Fails, naming the file and the damage, unless length bytes at offset lie within a file
// of fileSize bytes. what names the structure: "its directory of 12 entries".
void CheckWithinFile(const std::string& path, const std::string& what, std::int64_t offset, std::int64_t length,
                     std::int64_t fileSize);
// "its directory of 1 entry", "its directory of 12 entries"
std::string DirectoryOfEntries(std::int64_t count);
[[noreturn]] void FailDamaged(const std::string& path, const std::string& damage);

// Hands out count records of recordSize bytes from the file's position, reading a chunk
// at a time: a directory of a million records costs a few hundred reads.
class TRecordReader {
public:
    TRecordReader(TFile& file, std::int64_t count, std::size_t recordSize);
    // The next record; valid until the next call.
    const unsigned char* Next();

private:
    TFile& FFile;
    std::int64_t FRemaining;
    std::size_t FRecordSize;
    std::vector<unsigned char> FBuffer;
    std::size_t FNext = 0;
    std::size_t FEnd = 0;
};

// Gathers records and writes them at the file's position a chunk at a time. Flush
// writes the rest; destroying the writer does not.
class TRecordWriter {
public:
    TRecordWriter(TFile& file, std::size_t recordSize);
    // A zeroed record to fill, valid until the next call.
    unsigned char* Add();
    void Flush();

private:
    TFile& FFile;
    std::size_t FRecordSize;
    std::vector<unsigned char> FBuffer;
    std::size_t FUsed = 0;
};

// Where a kind keeps an entry's offset, size and name inside its directory record.
struct TRecordLayout {
    std::size_t RecordSize;
    std::size_t OffsetAt;
    std::size_t SizeAt;
    std::size_t NameAt;
    std::size_t NameLength;
};

// The writer part the three kinds share: one record per entry, announced by
// PrepareHeader and filled by AddFile, with every offset kept within 32 signed bits.
class TDirectoryCreator : public TContainerCreator {
public:
    void AddFile(TFile& source) override;
    // The data of entries follow each other in the image: a run is copied at once.
    void AddRun(TFile& source, std::int64_t offset, const std::vector<TRunEntry>& entries) override;

protected:
    struct TEntryRecord {
        std::string_view Name;  // the stored name
        std::int64_t Offset = 0;
        std::int64_t Size = 0;
    };

    // kindName names the kind in messages: "GOB", "GOB 2.0", "PAK".
    TDirectoryCreator(const std::string& path, std::string kindName);

    // Takes the names as the kind stores them (store turns a given name into its stored
    // form in place), refusing any longer than nameLength bytes, checks that the image
    // can hold their directory (trailingBytes of it after the data) and moves the output
    // to dataStart, where the first entry's data goes.
    void StartRecords(const std::vector<std::string>& names, const std::function<void(std::string&)>& store,
                      std::size_t nameLength, std::int64_t dataStart, std::int64_t trailingBytes);
    // Writes every entry's record at the image's position.
    void WriteRecords(const TRecordLayout& layout);
    // Fails unless every announced entry was added.
    void CheckAllAdded() const;

    std::vector<TEntryRecord> pes;
    std::size_t curpe = 0;
    bool FPrepared = false;

private:
    // Fails unless count more entries were announced and the image is open for them.
    void CheckRoomFor(std::size_t count) const;
    // Fails unless size bytes at offset keep the image within its offsets' reach.
    void CheckFits(const TEntryRecord& record, std::int64_t offset, std::int64_t size) const;
    [[noreturn]] void FailTooLarge(const std::string& what) const;

    std::string FPath;
    std::string FKindName;
    std::int64_t FTrailingBytes = 0;
    TArena FNames;  // the stored names of pes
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
    // The name the kind's directory reader makes of a name field's text.
    std::function<std::string(const std::string& fieldText)> NameOfField;
    // The position of the record of the entry at position in Files, or -1 when the file
    // no longer has one there.
    std::function<std::int64_t(TFile& file, std::size_t position)> RecordPosition;
};

// Renames entries by rewriting the name fields of their records in place. A record is
// written only while it still holds the entry's offset and size. Problems with single
// items are collected and shown together in an "Errors" notice. At the end the lists
// hold what the file holds: when the file was as last read, the renamed entries take
// their new names in place, as a re-read would give them; otherwise it is re-read.
// True when every item got its new name.
bool RenameEntriesInPlace(TContainerFile& container, const std::vector<TRenameItem>& list,
                          const TInPlaceRename& kind);

}  // namespace quiver
