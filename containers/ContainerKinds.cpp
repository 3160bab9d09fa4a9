#include "containers/ContainerKinds.h"

#include "containers/Container.h"
#include "containers/EditLists.h"
#include "formats/Gob.h"
#include "formats/Gob2.h"
#include "formats/Lab.h"
#include "formats/Lfd.h"
#include "formats/Pak.h"
#include "formats/Wad.h"

namespace quiver {

namespace {

std::vector<TContainerKindInfo>& KindTable()
{
    static std::vector<TContainerKindInfo> table = {
        {
            .Kind = ckGOB,
            .Name = "GOB",
            .Extension = ".GOB",
            .Signature = "GOB\n",
            .Reader = &OpenGOB,
            .Creator = &CreateGOB,
            .CanRename = true,
            .CliName = "gob",
            .CliDescription = "GOB (Dark Forces)",
            .NewAction = "GOB1",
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
            .AddedFileName = &JKSubdirFor,
            .CliName = "jkgob",
            .CliDescription = "GOB 2.0 (Jedi Knight) in a .gob file",
            .NewAction = "JKGOB1",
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
            .Reader = &NewWADDirectory,
            .Creator = &CreateWAD,
            .CanRename = true,
            .AddedFileName = &WADLumpNameFor,
            .OrderedEntries = true,
            .AddedRank = &WADAddedRank,
            .OrderCompared = true,
            .CliName = "wad",
            .CliDescription = "WAD (Doom), a PWAD",
            .NewAction = "WAD1",
            .DefaultExt = "wad",
            .DefaultFileName = "Untitled.wad",
            .SaveFilter = "WAD files|*.wad",
        },
        {
            .Kind = ckLAB,
            .Name = "LAB",
            .Extension = ".LAB",
            .Signature = "LABN",
            .Reader = &NewLABDirectory,
            .Creator = &NewLABCreator,
            .CliName = "lab",
            .CliDescription = "LAB (Outlaws)",
            .NewAction = "LAB1",
            .DefaultExt = "lab",
            .DefaultFileName = "Untitled.lab",
            .SaveFilter = "LAB files|*.lab",
        },
        {
            .Kind = ckLFD,
            .Name = "LFD",
            .Extension = ".LFD",
            .Signature = "RMAP",
            .Reader = &NewLFDDirectory,
            .Creator = &NewLFDCreator,
            .OrderCompared = true,
            .CliName = "lfd",
            .CliDescription = "LFD (Dark Forces)",
            .NewAction = "LFD1",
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
            .AddedFileName = &JKSubdirFor,
            .CliName = "goo",
            .CliDescription = "GOB 2.0 (Jedi Knight) in a .goo file",
            .NewAction = "GOO1",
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
            .AddedFileName = &PAKSubdirFor,
            .CliName = "pak",
            .CliDescription = "PAK (Quake)",
            .NewAction = "PAK1",
            .DefaultExt = "pak",
            .DefaultFileName = "Untitled.pak",
            .SaveFilter = "Quake PAK files|*.pak",
        },
    };
    return table;
}

}  // namespace

const std::vector<TContainerKindInfo>& ContainerKinds()
{
    return KindTable();
}

const TContainerKindInfo* FindContainerKind(ContainerKind kind)
{
    for (const TContainerKindInfo& info : KindTable())
        if (info.Kind == kind)
            return &info;
    return nullptr;
}

TReaderFactory SetContainerReader(ContainerKind kind, TReaderFactory reader)
{
    for (TContainerKindInfo& info : KindTable())
        if (info.Kind == kind) {
            TReaderFactory previous = info.Reader;
            info.Reader = reader;
            return previous;
        }
    return nullptr;
}

}  // namespace quiver
