/*
 * Drives containers the way the tests need: writes them from memory, copies them entry by entry,
 * reads them back, spoils them and compares an open one with a fresh read. Both writing helpers
 * keep to one order of calls, all names to PrepareHeader, then AddFile for each entry in that
 * order, then Finish. Failures inside helpers that return values surface as exceptions, those in
 * the Expect functions as GoogleTest failures.
 */
#include "formats/FormatTestSupport.h"

#include "containers/Errors.h"
#include "containers/NameCompare.h"
#include "containers/Opener.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace quiver::test {

// Names are announced in full before any data, and the files must follow in the same order.
void WriteEntries(TContainerCreator& creator, const std::vector<TNamedData>& entries)
{
    std::vector<std::string> names;
    for (const TNamedData& entry : entries)
        names.emplace_back(entry.Name);
    creator.PrepareHeader(NameViews(names));
    for (const TNamedData& entry : entries) {
        TMemoryFile source(entry.Name, entry.Data);
        creator.AddFile(source);
    }
    creator.Finish();
}

void RewriteContainer(TContainerFile& container, const std::string& path)
{
    std::vector<std::string> names;
    for (const TFileEntry& entry : container.Files())
        names.emplace_back(entry.Name);
    std::unique_ptr<TContainerCreator> creator = container.GetContainerCreator(path);
    creator->PrepareHeader(NameViews(names));
    // Each opened entry is a temporary that lives until its AddFile call returns, so only one is
    // open at a time.
    for (const TFileEntry& entry : container.Files())
        creator->AddFile(*container.OpenFilebyFI(entry.Info));
    creator->Finish();
}

std::vector<TNamedData> ListedEntries(TContainerFile& container)
{
    std::vector<TNamedData> listed;
    for (const TFileEntry& entry : container.Files()) {
        std::unique_ptr<TFile> file = container.OpenFilebyFI(entry.Info);
        std::string data(static_cast<std::size_t>(file->Fsize()), '\0');
        // A short read throws, or the zeros the string was filled with would pass for data.
        if (file->Fread(data.data(), file->Fsize()) != file->Fsize())
            throw EQuiverError("short entry " + std::string(entry.Name));
        listed.push_back({std::string(entry.Name), data});
    }
    return listed;
}

// Runs check on each shorter prefix, the empty one included, and then on 300 copies with one to
// three bytes overwritten. The bytes must not be empty, as positions are taken modulo their size.
void ForEachDamagedCopy(const std::string& bytes, const std::function<void(const std::string&)>& check)
{
    for (std::size_t length = 0; length < bytes.size(); ++length)
        check(bytes.substr(0, length));
    for (unsigned seed = 0; seed < 300; ++seed) {
        std::string damaged = bytes;
        std::string noise = Pattern(8, seed);
        std::size_t changes = 1u + static_cast<unsigned char>(noise[0]) % 3u;
        for (std::size_t i = 0; i < changes; ++i) {
            // Two noise bytes make the position: 1 and 4 give 260, which is 60 in a file of 100
            // bytes. The casts keep a negative char from spoiling the sum.
            std::size_t at =
                (static_cast<unsigned char>(noise[1 + 2 * i]) * 256u + static_cast<unsigned char>(noise[2 + 2 * i])) %
                damaged.size();
            // The new byte may equal the old one, so check must also accept a copy that is still
            // whole.
            damaged[at] = noise[7 - i];
        }
        check(damaged);
    }
}

// Unlike ListedEntries this allows a short read and returns just the bytes that came.
std::string ReadAll(TFile& file)
{
    std::string data(static_cast<std::size_t>(file.Fsize()), '\0');
    std::int64_t got = file.Fread(data.data(), file.Fsize());
    data.resize(static_cast<std::size_t>(got));
    return data;
}

std::string ReadEntry(TContainerFile& container, const std::string& name)
{
    std::unique_ptr<TFile> file = container.OpenFile(name);
    return ReadAll(*file);
}

std::vector<std::string> EntryNames(const TContainerFile& container)
{
    std::vector<std::string> names;
    for (const TFileEntry& entry : container.Files())
        names.emplace_back(entry.Name);
    return names;
}

std::vector<std::string> DirNames(const TContainerFile& container)
{
    return std::vector<std::string>(container.Dirs().begin(), container.Dirs().end());
}

// Lets a test claim any size without holding data: a writer that starts reading instead of
// refusing the size ends in this error.
std::int64_t TClaimedSizeFile::Fread(void*, std::int64_t)
{
    throw EQuiverError("claimed.bin holds no data");
}

// Compares the whole message, so the file name and wording count too. Exceptions of other types
// pass through to the test.
void ExpectDamaged(const std::string& name, const std::string& bytes, const std::string& damage)
{
    try {
        CreateContainer(name, bytes);
        ADD_FAILURE() << "opened although " << damage;
    } catch (const EQuiverError& error) {
        EXPECT_EQ(error.what(), name + " is damaged: " + damage);
    }
}

void ExpectListsOfAFreshRead(TContainerFile& container)
{
    EXPECT_FALSE(container.FileChanged());
    auto fresh = CreateContainer(container.Path());
    // Asserted, not just expected, because the loop below uses the fresh list's indexes on both
    // containers.
    ASSERT_EQ(EntryNames(container), EntryNames(*fresh));
    EXPECT_EQ(DirNames(container), DirNames(*fresh));
    for (std::size_t i = 0; i < fresh->Files().Count(); ++i) {
        std::string name(fresh->Files().Name(i));
        // Compares index with index and not with i, since of two equal names a lookup finds only
        // one. The upper case spelling checks that the lookup ignores case.
        EXPECT_EQ(container.Files().IndexOf(UpperCaseAscii(name)), fresh->Files().IndexOf(name)) << name;
        EXPECT_EQ(container.Files().Info(i)->Offset, fresh->Files().Info(i)->Offset);
        EXPECT_EQ(container.Files().Info(i)->Size, fresh->Files().Info(i)->Size);
    }
    // Goes over a copy of the names while both containers change directory; they are left in the
    // last one visited.
    for (const std::string& dir : DirNames(*fresh)) {
        ASSERT_TRUE(container.ChDir(dir));
        ASSERT_TRUE(fresh->ChDir(dir));
        std::vector<std::string> listed, freshListed;
        for (const TListedFile& file : container.ListFiles())
            listed.emplace_back(file.Name);
        for (const TListedFile& file : fresh->ListFiles())
            freshListed.emplace_back(file.Name);
        EXPECT_EQ(listed, freshListed) << dir;
        EXPECT_EQ(container.ListDirs(), fresh->ListDirs()) << dir;
    }
}

}  // namespace quiver::test
