#pragma once

// WAD2 (Quake) and WAD3 (Half-Life), the texture and picture WADs: one layout, told
// apart by the signature. 16-byte names, a type byte per lump; order is no meaning.

#include "containers/Container.h"
#include "formats/DirectoryRecords.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quiver {

// The lump types a writer gives new entries, and the decoders read.
enum : unsigned char {
    QuakeLumpNone = 0x00,
    QuakeLumpPalette = 0x40,  // WAD2: 256 RGB triples; WAD3: a decal, laid out as a miptex
    QuakeLumpPicture = 0x42,  // qpic: width, height, pixels (WAD3: then its palette)
    QuakeLumpWad3Miptex = 0x43,
    QuakeLumpWad2Miptex = 0x44,
};

// A lump's record as read: besides where its data lie, the 24 bytes from its full size
// to the end of its name field, kept byte for byte by a rebuild.
class TWAD2FileInfo final : public TFileInfo {
public:
    static constexpr std::size_t TailSize = 24;

    TWAD2FileInfo(std::int64_t size, std::int64_t offset, const unsigned char* tail) : TFileInfo(size, offset)
    {
        std::copy(tail, tail + TailSize, Tail.begin());
    }

    // A compressed lump's bytes are in no format a decoder reads: it has no type to them.
    int TypeCode() const override { return Compression() == 0 ? Tail[4] : -1; }
    // The compression byte: 0 for data stored as they are, the only kind Quake writes.
    int Compression() const { return Tail[5]; }

    std::array<unsigned char, TailSize> Tail;
};

// The lump name a WAD2 stores for a file name: its name without directories and
// extension, in lower case; a WAD3's in upper case. Refused, naming it, when it is
// empty or longer than 15 characters.
std::string MakeWAD2Name(const std::string& name);
std::string MakeWAD3Name(const std::string& name);
// The type a new lump gets from its file name: .lmp a picture (palette.lmp, .pal a
// palette in a WAD2), .mip a texture, anything else none.
unsigned char QuakeLumpTypeFor(const std::string& fileName, bool wad3);

class TWAD2Directory final : public TContainerFile {
public:
    std::unique_ptr<TContainerCreator> GetContainerCreator(TFile& output) override;
    bool RenameFiles(const std::vector<TRenameItem>& list) override;

protected:
    void ReadDirectory(TFile& file) override;

private:
    friend class TContainerFile;
    TWAD2Directory(std::string path, TStreamFactory source, ContainerKind kind)
        : TContainerFile(std::move(path), kind, std::move(source)), FWad3(kind == ckWAD3)
    {
    }

    bool FWad3;
};

class TWAD2Creator final : public TDirectoryCreator {
public:
    // The rest of each kept lump's record, by stored name, in directory order.
    struct TKeptTail {
        std::string Name;
        std::array<unsigned char, TWAD2FileInfo::TailSize> Tail;
    };

    TWAD2Creator(TFile& output, bool wad3, std::vector<TKeptTail> kept = {});

    // A name given alone (no rebuild) or new in a rebuild goes through the kind's name
    // rule and takes the type of its file name, or of its source's.
    void PrepareEntries(const TEntryNames& names) override;
    std::string ValidateName(const std::string& name) override;

protected:
    void WriteDirectory() override;

private:
    bool FWad3;
    std::vector<TKeptTail> FKept;
    // Per entry: the record's bytes 8 to 31, and whether they are made afresh.
    std::vector<std::array<unsigned char, TWAD2FileInfo::TailSize>> FTails;
    std::vector<bool> FFresh;
};

std::unique_ptr<TContainerFile> OpenWAD2(const std::string& path, TStreamFactory source);
std::unique_ptr<TContainerFile> OpenWAD3(const std::string& path, TStreamFactory source);
std::unique_ptr<TContainerCreator> CreateWAD2(TFile& output);
std::unique_ptr<TContainerCreator> CreateWAD3(TFile& output);

}  // namespace quiver
