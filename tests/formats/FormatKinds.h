#pragma once

// The one table of container kinds the format tests run over: what each kind writes and
// reads for the same request, so that one test holds every kind to the same behaviour.

#include "containers/Opener.h"
#include "support/ContainerBytes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace quiver::test {

using TRandom = std::mt19937;

// A number from 0 to bound - 1.
std::size_t Below(TRandom& random, std::size_t bound);

struct TFormatKind {
    const char* Label;  // in test names: "Gob2"
    ContainerKind Kind;
    const char* Name;      // as messages name the kind: "GOB 2.0"
    const char* FileName;  // a file of the kind: "jk.gob"
    bool Writable;
    bool HasDirs;
    bool CanRename;

    // What the writer makes of no entries.
    std::string EmptyBytes;
    // What it makes of OneEntry, and how that entry reads back.
    TNamedData OneEntry;
    std::string OneEntryBytes;
    std::size_t OneEntryFileSize;
    std::string OneEntryListed;
    std::int64_t OneEntryOffset;
    // The listed name in another case, as a lookup may spell it.
    std::string OneEntryLookup;
    std::vector<std::string> OneEntryDirs;
    // Whether a container is the kind's own reader.
    bool (*IsReader)(const TContainerFile& container);

    // The name an entry written as name is listed under, and one renamed in place to
    // name (nullptr for kinds that do not rename in place).
    std::string (*WrittenName)(const std::string& name);
    std::string (*RenamedName)(const std::string& name);
    // A name the kind's writer takes; the rule may still cut or fold it.
    std::string (*RandomName)(TRandom& random);
    // Whether an added file takes the place of the entry of its file name: LFD stores
    // "name.TYPE", so a file name never matches an entry.
    bool ReplacesByFileName;

    // The largest entry that still fits when it is the only one ("big.dat"), and when
    // it follows "a.txt" of three bytes.
    std::int64_t LargestAlone;
    std::int64_t LargestAfterThreeBytes;
    // The writer words its refusals after the source and the announced list (LAB, LFD)
    // rather than after the entry and its directory.
    bool WordsAfterTheSource;

    // Entries for the every-prefix test, given to the writer, and for a kind that is
    // never written the file laid out instead.
    std::vector<TNamedData> TruncationSample;
    std::string (*LaidOutSample)();
    // A file of three entries for the damage tests, and the most entries a damaged copy
    // of it lists (an LFD's resource map with a damaged name is an entry too).
    std::string (*DamageSample)();
    std::size_t DamagedMostEntries;
    // A file whose entries SOUND (its 8 bytes "01234567" within the file), CUT (1000
    // bytes claimed from SOUND's data on) and BEFORE (at offset -4) are named in the
    // kind's own case; nullptr for LFD, whose blocks cannot lie outside the file.
    std::string (*Overrun)();
    // Lays out entries placed anywhere in a data block; nullptr where data cannot lie
    // back to back (LFD keeps a block header before each entry's data).
    std::string (*Placed)(const std::vector<TPlaced>& entries, const std::string& data);
};

void PrintTo(const TFormatKind& kind, std::ostream* out);
// For INSTANTIATE_TEST_SUITE_P: the row's label as the test's name.
std::string KindLabel(const ::testing::TestParamInfo<TFormatKind>& info);

// GOB, GOB 2.0 in a ".gob" and in a ".goo", PAK, LAB, LFD, WAD, WAD2 and WAD3.
const std::vector<TFormatKind>& FormatKinds();
// The rows for which keep holds.
std::vector<TFormatKind> FormatKinds(const std::function<bool(const TFormatKind&)>& keep);
std::vector<TFormatKind> WritableKinds();

// The file the kind's writer makes of entries added one by one from memory.
std::string WrittenBy(ContainerKind kind, const std::vector<TNamedData>& entries);

}  // namespace quiver::test
