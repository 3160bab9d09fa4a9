/*
 * These tests drive a container through its public calls: listing, changing directory, opening by
 * name or by record, and noticing that the file changed on disk. Most write a small file with
 * BuildTestContainer, whose last argument chooses between a container with directories and a flat
 * one, and open it with OpenTestContainer. The later ones work on TFileList directly, comparing
 * its indexed lookups with known positions or with a list built afresh. Two tests use a second
 * thread, and their checks on shared results come after it has been joined.
 */
#include "containers/Errors.h"
#include "containers/NameCompare.h"
#include "containers/Opener.h"
#include "core/TestContainer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

namespace quiver {
namespace {

using test::BuildTestContainer;
using test::OpenTestContainer;
using test::TTempDir;
using test::WriteFile;

// Copies the names into strings of their own, so a result kept by a test outlives the next
// rereading of the container.
std::vector<std::string> Names(const std::vector<TListedFile>& files)
{
    std::vector<std::string> names;
    for (const TListedFile& file : files)
        names.emplace_back(file.Name);
    return names;
}

// Sized by Fsize and filled by a single read, so it is meant for a file that has just been opened.
std::string ReadAll(TFile& file)
{
    std::string data(static_cast<std::size_t>(file.Fsize()), '\0');
    file.Fread(data.data(), file.Fsize());
    return data;
}

using Strings = std::vector<std::string>;

class DirectoryContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Path = dir.File("jk.goo");
        WriteFile(Path, BuildTestContainer({{"a\\b\\c.txt", "ccc"}, {"a\\d.txt", "dd"}, {"e.txt", "e"}}, true));
        Container = OpenTestContainer(Path);
    }
    // Declared first and so destroyed last: the container goes before the directory that its file
    // lies in.
    TTempDir dir;
    std::string Path;
    std::unique_ptr<TContainerFile> Container;
};

TEST_F(DirectoryContainerTest, DirsHoldEveryAncestorOnceTopDown)
{
    // Two entries lie below a, yet it is listed once, and before a\b.
    EXPECT_EQ(Strings(Container->Dirs().begin(), Container->Dirs().end()), (Strings{"a", "a\\b"}));
    EXPECT_TRUE(Container->HasDirs());
    EXPECT_EQ(Container->Path(), Path);
    EXPECT_EQ(Container->GetFullName(), Path);
    EXPECT_EQ(Container->GetShortName(), "jk.goo");
}

TEST_F(DirectoryContainerTest, ListingsFollowTheCurrentDirectory)
{
    EXPECT_EQ(Container->ListDirs(), Strings{"a"});
    EXPECT_EQ(Names(Container->ListFiles()), Strings{"e.txt"});

    ASSERT_TRUE(Container->ChDir("a"));
    EXPECT_EQ(Container->ListDirs(), Strings{"b"});
    EXPECT_EQ(Names(Container->ListFiles()), Strings{"d.txt"});

    // The path is taken from the root although a is the current directory. It matches without
    // regard to case, and CurDir then gives the caller's spelling, not the stored one.
    ASSERT_TRUE(Container->ChDir("A\\B"));
    EXPECT_EQ(Container->CurDir(), "A\\B");
    EXPECT_EQ(Names(Container->ListFiles()), Strings{"c.txt"});
    EXPECT_TRUE(Container->ListDirs().empty());
    // The listing shows c.txt without its directory, but its record is the same object that a
    // lookup by full path finds.
    EXPECT_EQ(Container->ListFiles()[0].Info, Container->GetFileInfo("a\\b\\c.txt"));
}

TEST_F(DirectoryContainerTest, ChDirToAMissingDirectoryKeepsTheCurrentOne)
{
    ASSERT_TRUE(Container->ChDir("a"));
    EXPECT_FALSE(Container->ChDir("x"));
    // a\b exists and a is the current directory, so a relative lookup would have succeeded here.
    EXPECT_FALSE(Container->ChDir("b")) << "paths are from the root";
    EXPECT_EQ(Container->CurDir(), "a");
    // The empty path is the root.
    EXPECT_TRUE(Container->ChDir(""));
    EXPECT_EQ(Container->CurDir(), "");
}

TEST_F(DirectoryContainerTest, ADirectoryGoneAfterARefreshListsNothing)
{
    ASSERT_TRUE(Container->ChDir("a\\b"));
    // The new content has no directory a. The next listing notices the change and comes back
    // empty, while CurDir keeps the lost path until the caller moves to the root.
    WriteFile(Path, BuildTestContainer({{"e.txt", "e"}, {"f.txt", "ff"}}, true));
    EXPECT_TRUE(Container->ListFiles().empty());
    EXPECT_EQ(Container->CurDir(), "a\\b");
    ASSERT_TRUE(Container->ChDir(""));
    EXPECT_EQ(Names(Container->ListFiles()), (Strings{"e.txt", "f.txt"}));
}

TEST(FlatContainer, ListsEverythingAtTheRootAndHasNoDirectories)
{
    TTempDir dir;
    WriteFile(dir.File("dark.gob"), BuildTestContainer({{"TEXT.MSG", "hello"}, {"B.BM", "bm"}}, false));
    auto container = OpenTestContainer(dir.File("dark.gob"));
    EXPECT_FALSE(container->HasDirs());
    EXPECT_TRUE(container->Dirs().Empty());
    // The order is that of the container, not alphabetical.
    EXPECT_EQ(Names(container->ListFiles()), (Strings{"TEXT.MSG", "B.BM"}));
    EXPECT_TRUE(container->ListDirs().empty());
    EXPECT_FALSE(container->ChDir("TEXT.MSG"));
    EXPECT_TRUE(container->ChDir(""));
}

class FlatContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Path = dir.File("dark.gob");
        // The third entry repeats the first in other letter case, which gives the tests a name
        // with two candidates.
        WriteFile(Path, BuildTestContainer({{"TEXT.MSG", "first"}, {"OTHER.BM", "o"}, {"text.msg", "second"}}, false));
        Container = OpenTestContainer(Path);
    }
    TTempDir dir;
    std::string Path;
    std::unique_ptr<TContainerFile> Container;
};

TEST_F(FlatContainerTest, OpenFileIgnoresCaseAndKeepsTheCallersSpelling)
{
    // Entries 0 and 2 both match, and the first wins. The full name joins path and entry with ">"
    // and uses the spelling that was asked for.
    auto file = Container->OpenFile("text.MSG");
    EXPECT_EQ(ReadAll(*file), "first");
    EXPECT_EQ(file->GetFullName(), Path + ">text.MSG");
}

TEST_F(FlatContainerTest, OpenFileErrors)
{
    try {
        // The second argument asks for writing, which is refused although the entry exists.
        Container->OpenFile("TEXT.MSG", true);
        // FAIL leaves the test at once, so the second half runs only if the first call threw.
        FAIL();
    } catch (const EQuiverError& error) {
        EXPECT_STREQ(error.what(), "Cannot write file inside container: TEXT.MSG");
    }
    try {
        Container->OpenFile("NONE.TXT");
        FAIL();
    } catch (const EQuiverError& error) {
        EXPECT_STREQ(error.what(), "File not found: NONE.TXT");
    }
}

TEST_F(FlatContainerTest, SameNamedEntriesAreEachReachableByTheirRecord)
{
    const TFileList& files = Container->Files();
    ASSERT_EQ(files.Count(), 3u);
    EXPECT_EQ(Container->GetFileInfo("TEXT.msg"), files.Info(0));
    EXPECT_EQ(ReadAll(*Container->OpenFilebyFI(files.Info(0))), "first");
    // A lookup by name stops at entry 0, so the record is the only way to reach this one. Its full
    // name has the stored spelling, as no caller gave one.
    auto second = Container->OpenFilebyFI(files.Info(2));
    EXPECT_EQ(ReadAll(*second), "second");
    EXPECT_EQ(second->GetFullName(), Path + ">text.msg");
}

TEST_F(FlatContainerTest, OpenFilebyFIRefusesARecordOfAnotherContainer)
{
    // The record's size of 1 is also that of OTHER.BM, but it is not one of the list's own objects
    // and so must be refused.
    TFileInfo foreign(1, 0);
    try {
        Container->OpenFilebyFI(&foreign);
        FAIL();
    } catch (const EQuiverError& error) {
        EXPECT_STREQ(error.what(), "OpenFileByFI: Cannot find file");
    }
}

TEST_F(FlatContainerTest, AnOutsideRewriteIsSeenByListingsAndRefusedByRecord)
{
    TFileInfo* old = Container->Files().Info(0);
    auto before = std::filesystem::last_write_time(Path);
    WriteFile(Path, BuildTestContainer({{"NEW.TXT", "n"}, {"TEXT.MSG", "third"}, {"X.BM", "x"}}, false));
    std::filesystem::last_write_time(Path, before);  // same size, same time: only identity or content differ
    EXPECT_EQ(Names(Container->ListFiles()), (Strings{"NEW.TXT", "TEXT.MSG", "X.BM"}));
    // Taken after the listing has reread the file, so the record itself is current. It is refused
    // all the same until Reload is called, whereas opening by name works straight away.
    TFileInfo* fresh = Container->Files().Info(1);
    try {
        Container->OpenFilebyFI(fresh);
        FAIL();
    } catch (const EQuiverError& error) {
        EXPECT_STREQ(error.what(), "File has be changed! reload.");
    }
    EXPECT_EQ(ReadAll(*Container->OpenFile("text.msg")), "third");
    Container->Reload();
    EXPECT_EQ(ReadAll(*Container->OpenFilebyFI(Container->Files().Info(1))), "third");
    (void)old;
}

TEST_F(FlatContainerTest, ListingsRereadOnlyWhenTheFileChanged)
{
    auto& counted = static_cast<test::TTestDirectory&>(*Container);
    // Compared with the count so far and not with zero, since opening the container may already
    // have read it.
    int refreshes = counted.RefreshCount;
    Container->ListFiles();
    Container->ListDirs();
    Container->OpenFile("OTHER.BM");
    EXPECT_EQ(counted.RefreshCount, refreshes);
}

// While work on another thread reads the container, a listing here keeps the lists
// that work reads rather than reading a changed file under it.
TEST_F(FlatContainerTest, AHeldContainerIsNotReadAgainUntilReleased)
{
    auto& counted = static_cast<test::TTestDirectory&>(*Container);
    const Strings before = Names(Container->ListFiles());
    int refreshes = counted.RefreshCount;
    // The new content has neither of the old names, so a rereading would show at once.
    WriteFile(Path, BuildTestContainer({{"NEW.TXT", "a longer file than before"}}, false));
    {
        // Lasts until the closing brace. Within it the old names are still listed, and OTHER.BM
        // still opens although the file no longer has it. The first listing afterwards catches up
        // with the change.
        TContainerFile::TRefreshHold hold(*Container);
        EXPECT_EQ(Names(Container->ListFiles()), before);
        Container->OpenFile("OTHER.BM");
        EXPECT_EQ(counted.RefreshCount, refreshes);
    }
    EXPECT_EQ(Names(Container->ListFiles()), Strings{"NEW.TXT"});
}

TEST(FileInfo, ColumnOneIsTheSize)
{
    TFileInfo info(1024, 12);
    // Column 0 stays empty because a record does not know its name; the list keeps that.
    EXPECT_EQ(info.GetString(1), "1024");
    EXPECT_EQ(info.GetString(0), "");
    EXPECT_EQ(info.GetString(2), "");
}

TEST_F(FlatContainerTest, ColumnsAreNameAndSize)
{
    EXPECT_EQ(Container->ColumnCount(), 2);
    EXPECT_EQ(Container->GetColName(0), "Name");
    EXPECT_EQ(Container->GetColName(1), "Size");
    // Columns beyond the last are no error: the title is empty and the width is 10.
    EXPECT_EQ(Container->GetColName(2), "");
    EXPECT_EQ(Container->GetColWidth(0), 13);
    EXPECT_EQ(Container->GetColWidth(1), 10);
    EXPECT_EQ(Container->GetColWidth(5), 10);
}

TEST_F(FlatContainerTest, OperationsTheKindLacksFailAndChangeNothing)
{
    // Set after opening, so the calls below fail because of this flag and not because of the file.
    static_cast<test::TTestDirectory&>(*Container).Writable = false;
    EXPECT_THROW(Container->GetContainerCreator(dir.File("new.gob")), EQuiverError);
    EXPECT_THROW(Container->RenameFiles({{"NEW.MSG", Container->Files().Info(0)}}), EQuiverError);
    EXPECT_THROW(Container->RenameFile("TEXT.MSG", "NEW.MSG"), EQuiverError);
    EXPECT_THROW(Container->DeleteFiles({"TEXT.MSG"}), EQuiverError);
    // A refusal must come before anything is written, so neither a new file nor a changed name may
    // be left.
    EXPECT_FALSE(std::filesystem::exists(dir.File("new.gob")));
    EXPECT_EQ(Container->Files().Name(0), "TEXT.MSG");
}

TEST(ContainerCreation, AWrongSignatureLeavesNoContainer)
{
    TTempDir dir;
    WriteFile(dir.File("bad.gob"), "ABCD0000");
    try {
        OpenTestContainer(dir.File("bad.gob"));
        FAIL();
    } catch (const EQuiverError& error) {
        EXPECT_EQ(error.what(), dir.File("bad.gob") + " is not a TEST file");
    }
}

TEST(ContainerIndex, ManyEntriesKeepOrderFirstMatchAndDirectoryListings)
{
    TTempDir dir;
    std::vector<test::TTestEntry> entries;
    // Spread over d0 to d99, which gives 200 files in each. Entry 5 is d5\f5.dat, the one that the
    // entry added after the loop repeats in capitals.
    for (int i = 0; i < 20000; ++i)
        entries.push_back({"d" + std::to_string(i % 100) + "\\f" + std::to_string(i) + ".dat", ""});
    entries.push_back({"D5\\F5.DAT", "dup"});
    WriteFile(dir.File("big.pak"), BuildTestContainer(entries, true));
    auto container = OpenTestContainer(dir.File("big.pak"));
    ASSERT_EQ(container->Files().Count(), entries.size());
    // D5 counts as d5, so the extra entry adds no directory.
    EXPECT_EQ(container->Dirs().Count(), 100u);
    EXPECT_EQ(container->Files().IndexOf("d5\\F5.dat"), 5u);
    EXPECT_EQ(container->Files().IndexOfInfo(container->Files().Info(20000)), 20000u);
    ASSERT_TRUE(container->ChDir("D5"));
    const auto& listed = container->ListFiles();
    // The 200 files of d5 and the repeat, in the order of the container and each in its own
    // spelling.
    ASSERT_EQ(listed.size(), 201u);
    EXPECT_EQ(listed.front().Name, "f5.dat");
    EXPECT_EQ(listed.back().Name, "F5.DAT");
    EXPECT_EQ(container->ListDirs().size(), 0u);
}

// The window browses while a job looks entries up in the same list: both may build the
// lazy indexes at once.
TEST(ContainerThreads, TwoThreadsLookingUpAtOnceFindWhatOneFinds)
{
    TFileList files;
    constexpr std::size_t count = 50000;
    for (std::size_t i = 0; i < count; ++i)
        files.Add("MAPS\\E" + std::to_string(i) + ".BSP", std::int64_t(i), std::int64_t(0));
    // Atomic because both threads add to it. The threads only count, and the check is made once
    // after the join.
    std::atomic<std::size_t> wrong{0};
    auto lookUp = [&](std::size_t first) {
        for (std::size_t k = 0; k < count; ++k) {
            // Wraps round, so each thread looks up every entry once. One starts at 0 and the other
            // at 25000, so that they ask for different entries at the same time.
            const std::size_t i = (first + k) % count;
            if (files.IndexOf("maps\\e" + std::to_string(i) + ".bsp") != i || files.IndexOfInfo(files.Info(i)) != i)
                ++wrong;
        }
    };
    // Nothing has been looked up before this point, so both threads start on a list without
    // indexes.
    std::thread other(lookUp, count / 2);
    lookUp(0);
    other.join();
    EXPECT_EQ(wrong.load(), 0u);
}

// The window's file watcher asks whether its container changed while a job's rebuild
// renews the change snapshot after each step of its own. Run by the thread-checking
// build, which reports any access the two make to the snapshot unguarded.
TEST(ContainerThreads, TheChangeSnapshotIsAskedWhileAnEditRenewsIt)
{
    TTempDir dir;
    std::string path = dir.File("DARK.GOB");
    WriteFile(path, BuildTestContainer({{"A.TXT", "a"}}, false));
    auto container = OpenTestContainer(path);
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        while (!done.load())
            (void)container->FileChanged();
    });
    // A second name and its removal move the file's change time, as a rebuild's do.
    for (int i = 0; i < 200; ++i) {
        std::filesystem::create_hard_link(path, dir.File("second"));
        // The snapshot is renewed after each step, so the container's own changes are not taken
        // for someone else's.
        container->AcceptOwnChange();
        std::filesystem::remove(dir.File("second"));
        container->AcceptOwnChange();
    }
    // Must come before the join, or the watcher would loop for ever.
    done = true;
    watcher.join();
    // The last step was accepted too, so nothing is left to report.
    EXPECT_FALSE(container->FileChanged());
}

TEST(ContainerIndex, AReservedIndexFindsWhatAGrownOneFinds)
{
    // Every name twice, the second time in other letter case: the first stays the match.
    auto fill = [](TFileList& list) {
        for (int i = 0; i < 2 * 30000; ++i) {
            // Entry 30005 gets the same text as entry 5, dir5\file5, and then capitals, so both
            // lists must answer 5 for either of them.
            std::string name = "dir" + std::to_string(i % 30000 % 50) + "\\file" + std::to_string(i % 30000);
            if (i >= 30000)
                name = UpperCaseAscii(name);
            list.Add(name, i, i);
        }
    };
    TFileList grown, reserved;
    // Enough for all 60000 entries, so this list is sized once while the other grows as it is
    // filled.
    reserved.Reserve(60000);
    fill(grown);
    fill(reserved);
    for (std::size_t i = 0; i < 60000; ++i) {
        std::string_view name = grown.Name(i);
        ASSERT_EQ(grown.IndexOf(name), i % 30000) << name;
        ASSERT_EQ(reserved.IndexOf(name), i % 30000) << name;
        ASSERT_EQ(grown.IndexOfInfo(grown.Info(i)), i);
        ASSERT_EQ(reserved.IndexOfInfo(reserved.Info(i)), i);
        // Records are found by identity: the one at the same position in the other list holds the
        // same values but must not be found.
        ASSERT_EQ(reserved.IndexOfInfo(grown.Info(i)), TFileList::npos);
    }
    // The numbers end at 29999, so this name was never added.
    EXPECT_EQ(reserved.IndexOf("dir1\\file30000"), TFileList::npos);
}

// The first lookups walk the entries; enough of them build the indexes.
void LookUpUntilIndexed(const TFileList& list)
{
    // The list must not be empty, since entry 0 is what is looked up. An ASSERT that fails leaves
    // only this function, not the test that called it.
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(list.IndexOf(list.Name(0)), 0u);
        ASSERT_EQ(list.IndexOfInfo(list.Info(0)), 0u);
    }
}

TEST(ContainerIndex, LookupsStayRightWhenEntriesComeAfterTheIndexIsBuiltOrAreRenamed)
{
    TFileList list;
    list.Add("a.txt", 1, 0);
    LookUpUntilIndexed(list);
    list.Add("A.txt", 2, 0);
    list.Add("b.txt", 3, 0);
    EXPECT_EQ(list.IndexOf("a.txt"), 0u) << "the first of equal names stays the match";
    EXPECT_EQ(list.IndexOf("B.TXT"), 2u);
    EXPECT_EQ(list.IndexOfInfo(list.Info(2)), 2u);

    // Entry 0 gives up its name, so the lookup has to move on to the repeat at 1, which was hidden
    // until now. The record stays with its entry, hence the size of 1 below.
    list.Rename({{0, "c.txt"}});
    EXPECT_EQ(list.Name(0), "c.txt");
    EXPECT_EQ(list.IndexOf("a.txt"), 1u);
    EXPECT_EQ(list.IndexOf("c.txt"), 0u);
    EXPECT_EQ(list.Info(0)->Size, 1);
}

// Renames patch the name index in place when no name repeats: after every batch each
// lookup must give what a list built afresh from the same names gives.
TEST(ContainerIndex, RenamesFindWhatAFreshListFinds)
{
    for (bool repeats : {false, true}) {
        // Fixed seeds, so a failure comes back in the same batch at the next run.
        std::mt19937 random(repeats ? 7 : 3);
        std::vector<std::string> names;
        for (int i = 0; i < 3000; ++i)
            names.push_back("d" + std::to_string(i % 40) + "\\f" + std::to_string(repeats ? i % 2500 : i));
        TFileList list;
        for (const std::string& name : names)
            list.Add(name, 0, 0);
        LookUpUntilIndexed(list);
        // Numbers the new names, so that none of them is used twice.
        int fresh = 0;
        for (int batch = 0; batch < 40; ++batch) {
            std::vector<TRenamedEntry> renamed;
            // Batches hold one to five renames. The same position may be drawn twice in a batch;
            // names then keeps the later name, and the list has to do the same.
            for (int k = 0; k < 1 + batch % 5; ++k) {
                std::size_t position = random() % names.size();
                // New names; with repeats, now and then another entry's name in other case.
                std::string name = repeats && random() % 8 == 0 ? UpperCaseAscii(names[random() % names.size()])
                                                                : "r" + std::to_string(fresh++);
                names[position] = name;
                renamed.push_back({position, name});
            }
            list.Rename(renamed);
            TFileList expected;
            for (const std::string& name : names)
                expected.Add(name, 0, 0);
            for (std::size_t i = 0; i < names.size(); ++i)
                ASSERT_EQ(list.IndexOf(names[i]), expected.IndexOf(names[i])) << names[i] << " batch " << batch;
            // The next number has not been given out yet, so this name must be unknown.
            ASSERT_EQ(list.IndexOf("r" + std::to_string(fresh)), TFileList::npos);
        }
    }
}

// A record type of another size and alignment that counts its live objects.
struct TCountedInfo : TFileInfo {
    // Holds a reference to the test's counter, which therefore has to outlive the records.
    explicit TCountedInfo(int& alive) : TFileInfo(0, 0), Alive(alive) { ++Alive; }
    ~TCountedInfo() override { --Alive; }
    int& Alive;
    // Raises the alignment of the whole record to 16, so the list cannot place it as it would a
    // plain TFileInfo.
    alignas(16) char Tag[3] = {'t', 'a', 'g'};
};

TEST(ContainerIndex, NamesOfAnyLengthAndRecordsOfAnyKindLiveUntilTheListIsCleared)
{
    // Declared outside the block, so it can still be read after the list and its records are gone.
    int alive = 0;
    {
        TFileList list;
        std::vector<std::string> names;
        // Lengths run from 0 to 699, so the empty name is covered too.
        for (std::size_t length = 0; length < 700; ++length)
            names.push_back(std::string(length, static_cast<char>('a' + length % 26)));
        names.push_back(std::string(100000, 'z'));  // larger than any block
        for (const std::string& name : names)
            list.Add<TCountedInfo>(name, alive);
        ASSERT_EQ(alive, static_cast<int>(names.size()));
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Checked only after everything has been added, so names and records must have stayed
            // intact while the list grew.
            ASSERT_EQ(list.Name(i), names[i]);
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(list.Info(i)) % alignof(TCountedInfo), 0u);
            ASSERT_EQ(std::string_view(static_cast<TCountedInfo*>(list.Info(i))->Tag, 3), "tag");
        }
        // Clear has to run the records' destructors, which brings the count to 0, and must leave
        // the list ready for new entries.
        list.Clear();
        EXPECT_EQ(alive, 0);
        EXPECT_TRUE(list.Empty());
        list.Add<TCountedInfo>("again", alive);
        EXPECT_EQ(list.Name(0), "again");
    }
    EXPECT_EQ(alive, 0) << "destroying the list destroys its records";
}

}  // namespace
}  // namespace quiver
