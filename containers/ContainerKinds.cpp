#include "containers/ContainerKinds.h"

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
        {ckGOB, "GOB", "DF containers", ".GOB", "GOB\n", nullptr, &OpenGOB, &CreateGOB, false, true, 13},
        {ckGOB2, "GOB 2.0", "JK containers", nullptr, "GOB ", nullptr, &OpenGOB2, &CreateGOB2, true, true, 128},
        {ckWAD, "WAD", "Doom containers", ".WAD", "IWAD", "PWAD", NewWADDirectory, nullptr, false, false, 8},
        {ckLAB, "LAB", "Outlaws containers", ".LAB", "LABN", nullptr, NewLABDirectory, NewLABCreator, false, false, 0},
        {ckLFD, "LFD", "DF containers", ".LFD", "RMAP", nullptr, NewLFDDirectory, NewLFDCreator, false, false, 8},
        {ckGOO, "GOB 2.0", "JK containers", ".GOO", nullptr, nullptr, &OpenGOB2, &CreateGOB2, true, true, 128},
        {ckPAK, "PAK", "Quake containers", ".PAK", "PACK", nullptr, &OpenPAK, &CreatePAK, true, true, 56},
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
