/*
 * Holds one mutable table of container kinds and the functions that look up, expose and alter it.
 * The table is built on first use, and both lookups give out references or pointers into it rather
 * than copies. The one change made after that is swapping a row's reader, which shows at once to
 * everyone already holding a row. A caller finds the row for a kind, then calls its Reader to open
 * a container or its Creator to write one. The Creator wraps a single function that serves both an
 * open stream and a disk path.
 */
#include "containers/ContainerKinds.h"

#include "containers/Container.h"
#include "formats/Gob.h"
#include "formats/Gob2.h"
#include "formats/Lab.h"
#include "formats/Lfd.h"
#include "formats/Pak.h"
#include "formats/Wad.h"
#include "formats/Wad2.h"

namespace quiver {

namespace {

// Returns a non-const reference because SetContainerReader writes to the rows; the unnamed
// namespace keeps that access inside this source file. Other code gets the table as const. Rows
// are neither added nor removed once it is built, and this keeps the row pointers from
// FindContainerKind valid. Code that resized the vector would leave them dangling.
std::vector<TContainerKindInfo>& KindTable()
{
    // Being a local static, the table is built on the first call, so static constructors elsewhere
    // can use it whatever their order. Designated initializers must follow the field order of
    // TContainerKindInfo, and a field left out keeps its default: LAB gives no NameLength and so
    // has 0, no limit. Rows stand in ContainerKind order, but NewPlace orders the menu separately,
    // so LAB is fourth here and first there. Rows may share an extension: GOB 2.0, WAD2 and WAD3
    // set no Extension and rely on their Signature, leaving ".GOB" and ".WAD" to one row each.
    static std::vector<TContainerKindInfo> table = {
        {
            .Kind = ckGOB,
            .Name = "GOB",
            .Extension = ".GOB",
            // Dark Forces tools store any container under the name, and Jedi Knight's
            // ".gob" is a GOB 2.0.
            .HoldsAnyKind = true,
            .Signature = "GOB\n",
            .Reader = &OpenGOB,
            .Creator = &CreateGOB,
            .CanRename = true,
            .NameLength = 12,
            .Game = "Dark Forces",
            .Family = "DF containers",
            .Extensions = {".gob"},
            .MimeType = "application/x-dark-forces-gob",
            .CliName = "gob",
            .CliDescription = "GOB (Dark Forces)",
            .NewAction = "GOB1",
            .NewCaption = "&GOB",
            .NewPlace = 2,
            .DefaultExt = "gob",
            .DefaultFileName = "Untitled.gob",
            .SaveFilter = "GOB files|*.gob",
        },
        {
            // A ".gob" holding "GOB ": the same format as a ".goo", offered apart for its
            // file name.
            .Kind = ckGOB2,
            .Name = "GOB 2.0",
            .Signature = "GOB ",
            .Reader = &OpenGOB2,
            .Creator = &CreateGOB2,
            .HasDirs = true,
            .CanRename = true,
            .NameLength = 127,
            .Game = "Jedi Knight",
            .Family = "JK containers",
            .Extensions = {".gob"},
            .MimeType = "application/x-jedi-knight-gob",
            .AddedFileName = &JKSubdirFor,
            .CliName = "jkgob",
            .CliDescription = "GOB 2.0 (Jedi Knight) in a .gob file",
            .NewAction = "JKGOB1",
            .NewCaption = "&JK GOB",
            .NewPlace = 4,
            .DefaultExt = "gob",
            .DefaultFileName = "Untitled.gob",
            .SaveFilter = "JK GOB files|*.gob",
        },
        {
            .Kind = ckWAD,
            .Name = "WAD",
            .Extension = ".WAD",
            .Signature = "IWAD",
            .AltSignature = "PWAD",
            .Reader = &OpenWAD,
            .Creator = &CreateWAD,
            .CanRename = true,
            .NameLength = 8,
            .Game = "Doom",
            .Family = "Doom containers",
            .Extensions = {".wad"},
            // shared-mime-info's own name for it, so other programs still know the files.
            .MimeType = "application/x-doom-wad",
            .GlobWeight = 80,
            .AddedFileName = &WADLumpNameFor,
            .OrderedEntries = true,
            .AddedRank = &WADAddedRank,
            .OrderCompared = true,
            .CliName = "wad",
            .CliDescription = "WAD (Doom), a PWAD",
            .NewAction = "WAD1",
            .NewCaption = "&WAD",
            .NewPlace = 7,
            .DefaultExt = "wad",
            .DefaultFileName = "Untitled.wad",
            .SaveFilter = "WAD files|*.wad",
        },
        {
            .Kind = ckLAB,
            .Name = "LAB",
            .Extension = ".LAB",
            .Signature = "LABN",
            .Reader = &OpenLAB,
            .Creator = &CreateLAB,
            .Game = "Outlaws",
            .Family = "Outlaws containers",
            .Extensions = {".lab"},
            .MimeType = "application/x-outlaws-lab",
            .CliName = "lab",
            .CliDescription = "LAB (Outlaws)",
            .NewAction = "LAB1",
            .NewCaption = "LA&B",
            .NewPlace = 1,
            .DefaultExt = "lab",
            .DefaultFileName = "Untitled.lab",
            .SaveFilter = "LAB files|*.lab",
        },
        {
            .Kind = ckLFD,
            .Name = "LFD",
            .Extension = ".LFD",
            .Signature = "RMAP",
            .Reader = &OpenLFD,
            .Creator = &CreateLFD,
            .NameLength = 13,
            .Game = "Dark Forces",
            .Family = "DF containers",
            .Extensions = {".lfd"},
            .MimeType = "application/x-dark-forces-lfd",
            .OrderCompared = true,
            .CliName = "lfd",
            .CliDescription = "LFD (Dark Forces)",
            .NewAction = "LFD1",
            .NewCaption = "LF&D",
            .NewPlace = 5,
            .DefaultExt = "lfd",
            .DefaultFileName = "Untitled.lfd",
            .SaveFilter = "LFD files|*.lfd",
        },
        {
            .Kind = ckGOO,
            .Name = "GOB 2.0",
            .Extension = ".GOO",
            .Reader = &OpenGOB2,
            .Creator = &CreateGOB2,
            .HasDirs = true,
            .CanRename = true,
            .NameLength = 127,
            .Game = "Jedi Knight",
            .Family = "JK containers",
            .Extensions = {".goo"},
            .MimeType = "application/x-jedi-knight-gob",
            .AddedFileName = &JKSubdirFor,
            .CliName = "goo",
            .CliDescription = "GOB 2.0 (Jedi Knight) in a .goo file",
            .NewAction = "GOO1",
            .NewCaption = "GO&O",
            .NewPlace = 3,
            .DefaultExt = "goo",
            .DefaultFileName = "Untitled.goo",
            .SaveFilter = "GOO files|*.goo",
        },
        {
            .Kind = ckPAK,
            .Name = "PAK",
            .Extension = ".PAK",
            .Signature = "PACK",
            .Reader = &OpenPAK,
            .Creator = &CreatePAK,
            .HasDirs = true,
            .CanRename = true,
            .NameLength = 55,
            .Game = "Quake",
            .Family = "Quake containers",
            .Extensions = {".pak"},
            // shared-mime-info's own name; its magic outranks the other PACK formats'.
            .MimeType = "application/x-pak",
            .MagicPriority = 80,
            .AddedFileName = &PAKSubdirFor,
            .CliName = "pak",
            .CliDescription = "PAK (Quake)",
            .NewAction = "PAK1",
            .NewCaption = "&PAK",
            .NewPlace = 6,
            .DefaultExt = "pak",
            .DefaultFileName = "Untitled.pak",
            .SaveFilter = "Quake PAK files|*.pak",
        },
        {
            // Quake's gfx.wad and the texture WADs of its map tools.
            .Kind = ckWAD2,
            .Name = "WAD2",
            .Signature = "WAD2",
            .Reader = &OpenWAD2,
            .Creator = &CreateWAD2,
            .CanRename = true,
            .NameLength = 15,
            .Game = "Quake",
            .Family = "Quake containers",
            .Extensions = {".wad"},
            .MimeType = "application/x-quake-wad",
            .AddedFileName = &MakeWAD2Name,
            .CliName = "wad2",
            .CliDescription = "WAD2 (Quake), a picture or texture WAD",
            .NewAction = "WAD21",
            .NewCaption = "WAD&2",
            .NewPlace = 8,
            .DefaultExt = "wad",
            .DefaultFileName = "Untitled.wad",
            .SaveFilter = "Quake WAD files|*.wad",
        },
        {
            // Half-Life's texture WADs: each texture carries its palette.
            .Kind = ckWAD3,
            .Name = "WAD3",
            .Signature = "WAD3",
            .Reader = &OpenWAD3,
            .Creator = &CreateWAD3,
            .CanRename = true,
            .NameLength = 15,
            .Game = "Half-Life",
            .Family = "Half-Life containers",
            .Extensions = {".wad"},
            .MimeType = "application/x-half-life-wad",
            .AddedFileName = &MakeWAD3Name,
            .CliName = "wad3",
            .CliDescription = "WAD3 (Half-Life), a texture WAD",
            .NewAction = "WAD31",
            .NewCaption = "WAD&3",
            .NewPlace = 9,
            .DefaultExt = "wad",
            .DefaultFileName = "Untitled.wad",
            .SaveFilter = "Half-Life WAD files|*.wad",
        },
    };
    return table;
}

}  // namespace

// Hands out the live table, not a snapshot: a reader replaced later shows through a reference
// taken earlier. Copying the result would freeze the readers as they were at that moment.
const std::vector<TContainerKindInfo>& ContainerKinds()
{
    return KindTable();
}

// Searches by the Kind field instead of using the enum value as an index, since the two differ:
// ckWAD is 3 but its row is at index 2. The pointer belongs to the table, so callers must not
// delete it.
const TContainerKindInfo* FindContainerKind(ContainerKind kind)
{
    // Bound by reference because the address of the row is returned; a copy would die with the
    // loop.
    for (const TContainerKindInfo& info : KindTable())
        if (info.Kind == kind)
            return &info;
    // Reached for ckNone, ckNotFound and any value without a row, so callers test the result
    // before using it.
    return nullptr;
}

// Calls the stored function without a null test, so a caller checks the factory first, with its
// bool conversion or against nullptr. The stream is passed by reference and stays the caller's.
std::unique_ptr<TContainerCreator> TCreatorFactory::operator()(TFile& output) const
{
    return FMake(output);
}

std::unique_ptr<TContainerCreator> TCreatorFactory::operator()(const std::string& path) const
{
    // FMake needs a stream and only a path is known here, so the function itself is passed on
    // instead of being called. A format thus supplies one maker for both forms.
    return CreatorOnDisk(path, FMake);
}

// Swaps the reader for the whole process until it is set again. A test restores the old state by
// passing the returned factory back for the same kind. Only the matching row changes: ckGOB2 and
// ckGOO both start with OpenGOB2, yet replacing one leaves the other. The row is written without a
// lock, so call this while no other thread uses the table.
TReaderFactory SetContainerReader(ContainerKind kind, TReaderFactory reader)
{
    for (TContainerKindInfo& info : KindTable())
        if (info.Kind == kind) {
            // Saved before the assignment below overwrites it, as the row keeps no other record of
            // it.
            TReaderFactory previous = info.Reader;
            info.Reader = reader;
            return previous;
        }
    // No row has this kind, so nothing was changed. A row whose reader was already null gives the
    // same result.
    return nullptr;
}

}  // namespace quiver
