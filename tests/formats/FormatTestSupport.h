#pragma once

// Helpers for the format tests: a way to write a container through a creator from
// bytes in memory or read back what a container lists, and damaged copies to open.

#include "containers/Container.h"
#include "containers/Opener.h"
#include "containers/Streams.h"
#include "support/NoticeRecorder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quiver::test {

// Writes entries through creator: PrepareHeader with every name, AddFile for each, Finish.
void WriteEntries(TContainerCreator& creator, const std::vector<TNamedData>& entries);

// Writes a new image of container to path through the kind's own creator, keeping every
// entry under its listed name, in order.
void RewriteContainer(TContainerFile& container, const std::string& path);

// What the container lists: each entry's name and the bytes its own TFileInfo reaches.
std::vector<TNamedData> ListedEntries(TContainerFile& container);

// Feeds every prefix of bytes (shorter than the whole) and, for a few hundred seeds,
// copies with one to three bytes changed, to check.
void ForEachDamagedCopy(const std::string& bytes, const std::function<void(const std::string&)>& check);

// The same entries as a table of names and data, under the name the record tests use.
using TEntryData = TNamedData;

// The whole content of an entry, read as every consumer does: Fsize bytes from 0.
std::string ReadEntry(TContainerFile& container, const std::string& name);
std::string ReadAll(TFile& file);

// The entries' names in Files order, and the directories.
std::vector<std::string> EntryNames(const TContainerFile& container);
// Expects the lists a container holds after renaming in place to be those of a fresh
// read of its file: entries, records, directories, lookups and listings.
void ExpectListsOfAFreshRead(TContainerFile& container);
// Expects opening bytes as a file named name to fail with "<name> is damaged: <damage>".
void ExpectDamaged(const std::string& name, const std::string& bytes, const std::string& damage);
std::vector<std::string> DirNames(const TContainerFile& container);

// A source that claims size bytes but holds none: a writer must refuse it before
// reading a byte, and reading it fails, so a refusal shows that nothing was read.
class TClaimedSizeFile final : public TFile {
public:
    explicit TClaimedSizeFile(std::int64_t size) : FSize(size) {}
    std::string GetFullName() const override { return "claimed.bin"; }
    std::string GetShortName() const override { return "claimed.bin"; }
    std::int64_t Fread(void*, std::int64_t) override;
    std::int64_t Fwrite(const void*, std::int64_t) override { return 0; }
    std::int64_t Fsize() override { return FSize; }
    std::int64_t Fpos() override { return 0; }
    void Fseek(std::int64_t) override {}

private:
    std::int64_t FSize;
};

// A container written from bytes and opened, with its notices recorded: where the
// rename tests of each kind start.
class TOpenedContainerTest : public ::testing::Test {
protected:
    void Open(const std::string& fileName, const std::string& bytes)
    {
        Path = dir.File(fileName);
        WriteFile(Path, bytes);
        Container = CreateContainer(Path);
    }

    TFileInfo* Info(const std::string& name) { return Container->GetFileInfo(name); }

    TTempDir dir;
    std::string Path;
    std::unique_ptr<TContainerFile> Container;
    TNoticeRecorder notices;
};

}  // namespace quiver::test
