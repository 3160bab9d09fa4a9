// The history of versions every change keeps, and undo, redo and restore, over every
// writable kind: a change taken back gives back the very bytes, so does the change
// taken back taken back again, and the history keeps to its limits and to its promise
// under kills.

#include "containers/History.h"
#include "containers/EditLists.h"
#include "containers/Errors.h"
#include "containers/FileChangeControl.h"
#include "containers/NewContainer.h"
#include "containers/Opener.h"
#include "containers/Rebuild.h"
#include "formats/FormatKinds.h"
#include "formats/FormatTestSupport.h"
#include "support/NoticeRecorder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quiver {
namespace {

namespace fs = std::filesystem;
using test::ErrorOf;
using test::ReadFile;
using test::TTempDir;
using test::WriteFile;
using Strings = std::vector<std::string>;

std::uint64_t HashOfBytes(const std::string& bytes)
{
    TByteHash hash;
    hash.Add(bytes.data(), bytes.size());
    return hash.Value();
}

// The history switched on for the test, in a folder of its own.
class THistoryOn {
public:
    // Sets the settings the whole program uses, so a test keeps just one of these alive at a time.
    // The defaults are wide enough for these small files that no version is dropped unless a test
    // asks for lower limits.
    explicit THistoryOn(std::size_t versions = 20, std::int64_t megabytes = 2048)
    {
        THistorySettings settings;
        settings.Enabled = true;
        settings.Root = FRoot.File("history");
        settings.Versions = versions;
        settings.Megabytes = megabytes;
        SetHistorySettings(settings);
    }
    // Puts default settings back while FRoot still exists, since members are destroyed after this
    // body has run.
    ~THistoryOn() { SetHistorySettings({}); }
    THistoryOn(const THistoryOn&) = delete;
    THistoryOn& operator=(const THistoryOn&) = delete;

private:
    TTempDir FRoot;
};

// Runs for every kind that test::WritableKinds gives. The helpers open the file anew for each
// change and close it before they return, as separate commands would, so no container object
// passes from one change to the next.
class HistoryTest : public ::testing::TestWithParam<test::TFormatKind> {
public:
    void SetUp() override
    {
        Path = dir.File(GetParam().FileName);
        fs::create_directory(dir.Path() / "in");
        // Three entries of 300, 7000 and 1 bytes, written by the kind's own creator. These bytes
        // are what an undo must give back exactly.
        Original = test::WrittenBy(
            GetParam().Kind, {{"a.txt", test::Pattern(300, 1)}, {"b.txt", test::Pattern(7000, 2)}, {"c.txt", "c"}});
        WriteFile(Path, Original);
    }

    std::string Input(const std::string& name, const std::string& data)
    {
        std::string path = dir.File("in/" + name);
        WriteFile(path, data);
        return path;
    }

    void Add(const std::string& name, const std::string& data)
    {
        auto container = CreateContainer(Path);
        // The note has to live until the rebuild is done: the history takes the command and the
        // summary from it, and TChangeNote::Current gives a note only during its lifetime.
        TChangeNote note("add", "added " + name, "Add of " + name);
        RebuildContainer(*container,
                         MakeAddRebuildList(*container, ExpandAddList({Input(name, data)}, container->Kind())));
    }

    void DeleteAll()
    {
        auto container = CreateContainer(Path);
        std::vector<const TFileInfo*> all;
        for (const TFileEntry& entry : container->Files())
            all.push_back(entry.Info);
        TChangeNote note("delete", "deleted all entries", "Delete of all entries");
        RebuildContainer(*container, MakeDeleteRebuildList(*container, all));
    }

    void RenameFirst(const std::string& name)
    {
        auto container = CreateContainer(Path);
        TChangeNote note("rename", "renamed to " + name, "Rename to " + name);
        // Takes the first entry by position, because the listed form of a.txt can depend on the
        // kind. ASSERT_TRUE leaves only this helper when it fails, and the test goes on.
        ASSERT_TRUE(container->RenameFiles({{name, container->Files().Info(0)}}));
    }

    std::vector<THistoryEntry> Entries() { return THistory(Path).Entries(); }

    TTempDir dir;
    std::string Path;
    std::string Original;
};

TEST_P(HistoryTest, DeleteAllAddAndUndoTwiceGiveBackTheOriginalBytes)
{
    THistoryOn history;
    DeleteAll();
    Add("d.txt", "d");
    // The backup alone would now hold the empty container.
    EXPECT_NE(ReadFile(BackupName(Path)), Original);
    // The first undo takes back the add and gives the empty container; the second passes over that
    // undo and takes back the delete. A plain swap with the last state would bring back d.txt
    // instead.
    RestoreVersion(Path, TRestoreRequest::Undo, 0, false);
    RestoreVersion(Path, TRestoreRequest::Undo, 0, false);
    EXPECT_EQ(HashOfFile(Path), HashOfBytes(Original));
    EXPECT_EQ(ReadFile(Path), Original);

    std::vector<THistoryEntry> entries = Entries();
    // Two changes and two undos: an undo adds an entry of its own and removes none. Entries come
    // oldest first.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].Command, "delete");
    EXPECT_EQ(entries[0].Summary, "deleted all entries");
    // A version holds the file as it was before its change, so the delete's entry has the hash of
    // the original.
    EXPECT_EQ(entries[0].Hash, HashOfBytes(Original));
    EXPECT_EQ(entries[2].Command, "undo");
    EXPECT_EQ(entries[2].TakesBack, entries[1].Number);
    EXPECT_EQ(entries[3].TakesBack, entries[0].Number);
    EXPECT_EQ(THistory::UndoTarget(entries), nullptr) << "both changes are taken back";
}

// Each kind of change, taken back and given back again: undo restores the bytes before
// it, redo the bytes after it.
TEST_P(HistoryTest, EveryChangeIsUndoneAndRedone)
{
    // Local to this test, where it hides the TChange that names the usual changes. Make gets the
    // fixture as an argument, and Applies leaves out a change the kind can't do.
    struct TChange {
        const char* Name;
        std::function<void(HistoryTest&)> Make;
        bool Applies;
    };
    const TChange changes[] = {
        {"add", [](HistoryTest& test) { test.Add("new.txt", "new"); }, true},
        {"delete", [](HistoryTest& test) { test.DeleteAll(); }, true},
        {"rename in place", [](HistoryTest& test) { test.RenameFirst(GetParam().Kind == ckWAD ? "RENAMED" : "r.txt"); },
         GetParam().CanRename},
        {"new over the file",
         [](HistoryTest& test) {
             TChangeNote note("new", "made anew", "New");
             std::vector<TRebuildItem> list;
             for (TAddItem& item : ExpandAddList({test.Input("only.txt", "only")}, GetParam().Kind))
                 list.push_back({item.Name, nullptr, item.DiskPath});
             CreateContainerFile(GetParam().Kind, test.Path, std::move(list), true);
         },
         true},
    };
    for (const TChange& change : changes) {
        if (!change.Applies)
            continue;
        SCOPED_TRACE(change.Name);
        // A new, empty history folder for each change, so Undo and Redo can't reach the change of
        // an earlier round.
        THistoryOn history;
        WriteFile(Path, Original);
        change.Make(*this);
        std::string changed = ReadFile(Path);
        // A change that did nothing would let the undo check below pass without proving anything.
        ASSERT_NE(changed, Original);
        RestoreVersion(Path, TRestoreRequest::Undo, 0, false);
        EXPECT_EQ(ReadFile(Path), Original);
        RestoreVersion(Path, TRestoreRequest::Redo, 0, false);
        EXPECT_EQ(ReadFile(Path), changed);
        RestoreVersion(Path, TRestoreRequest::Undo, 0, false);
        EXPECT_EQ(ReadFile(Path), Original) << "a redone change is undone again";
        EXPECT_EQ(CreateContainer(Path)->Files().Count(), 3u);
    }
}

INSTANTIATE_TEST_SUITE_P(WritableKinds, HistoryTest, ::testing::ValuesIn(test::WritableKinds()), test::KindLabel);

// The fixtures below need one kind only.
class HistoryOfAPak : public ::testing::Test {
protected:
    void SetUp() override
    {
        Path = dir.File("pak0.pak");
        WriteFile(Path, test::BuildPak({{"a.txt", "aaa"}, {"b.txt", "bb"}}));
        fs::create_directory(dir.Path() / "in");
    }
    void Add(const std::string& name)
    {
        WriteFile(dir.File("in/" + name), name);
        auto container = CreateContainer(Path);
        TChangeNote note("add", "added " + name, "Add of " + name);
        RebuildContainer(*container, MakeAddRebuildList(*container, {{name, dir.File("in/" + name)}}));
    }
    Strings Names() { return test::EntryNames(*CreateContainer(Path)); }

    TTempDir dir;
    std::string Path;
};

TEST_F(HistoryOfAPak, TheOldestVersionsGoFirstPastEitherLimit)
{
    {
        // Five adds make versions 1 to 5 and the limit keeps three. The versions left aren't
        // renumbered, so the oldest one is 3.
        THistoryOn history(3);
        for (const char* name : {"1", "2", "3", "4", "5"})
            Add(name);
        std::vector<THistoryEntry> entries = THistory(Path).Entries();
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries.front().Number, 3u);
        EXPECT_EQ(test::FileNames(THistory(Path).Directory()), (Strings{"index", "v3", "v4", "v5"}));
        THistory(Path).Clear();
        EXPECT_TRUE(THistory(Path).Entries().empty());
    }
    {
        // A version larger than the whole limit is not kept, and the change says so.
        THistoryOn history(20, 0);
        // 0 MB leaves no room for a version, yet the history is still enabled, so the add goes
        // through and reports the loss in a notice.
        test::TNoticeRecorder notices;
        Add("6");
        EXPECT_TRUE(THistory(Path).Entries().empty());
        ASSERT_EQ(notices.Notices.size(), 1u);
        EXPECT_NE(notices.Notices[0].Text.find("larger than the history's limit of 0 MB"), std::string::npos);
        EXPECT_EQ(Names().back(), "6") << "the change itself is made";
    }
}

TEST_F(HistoryOfAPak, AContainerChangedByAnotherProgramIsRestoredOnlyWhenForced)
{
    THistoryOn history;
    Add("x");
    // Another program writes the file: the last change's result is gone.
    WriteFile(Path, test::BuildPak({{"other.txt", "o"}}));
    std::string other = ReadFile(Path);
    // Without force the undo is refused and the foreign file stays; with force it writes the
    // version kept before the add, and other.txt is no longer listed.
    EXPECT_NE(ErrorOf([&] {
                  RestoreVersion(Path, TRestoreRequest::Undo, 0, false);
              }).find("was changed by another program since its last change"),
              std::string::npos);
    EXPECT_EQ(ReadFile(Path), other);
    RestoreVersion(Path, TRestoreRequest::Undo, 0, true);
    EXPECT_EQ(Names(), (Strings{"a.txt", "b.txt"}));
}

// An in-place rename keeps only the records it overwrote, and taking it back checks
// that the file still holds what it wrote.
TEST_F(HistoryOfAPak, ARenameIsKeptAsItsRecordsAndTakenBackInPlace)
{
    THistoryOn history;
    std::string original = ReadFile(Path);
    {
        auto container = CreateContainer(Path);
        TChangeNote note("rename", "renamed a.txt to q.txt", "Rename of a.txt");
        ASSERT_TRUE(container->RenameFiles({{"q.txt", container->GetFileInfo("a.txt")}}));
    }
    std::vector<THistoryEntry> entries = THistory(Path).Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Kind, TVersionKind::Renames);
    EXPECT_LT(entries[0].Size, 200) << "the records, not the container";
    auto inode = fs::hard_link_count(Path);
    RestoreVersion(Path, TRestoreRequest::Undo, 0, false);
    EXPECT_EQ(ReadFile(Path), original);
    EXPECT_EQ(fs::hard_link_count(Path), inode) << "taken back in place";
    EXPECT_FALSE(fs::exists(BackupName(Path))) << "no rebuild made a backup";

    // A version whose records the file no longer holds cannot be put back.
    RestoreVersion(Path, TRestoreRequest::Redo, 0, false);
    WriteFile(Path, test::BuildPak({{"z.txt", "aaa"}, {"b.txt", "bb"}}));
    // Force is true here and the undo still fails: it passes over the check for a changed file,
    // but old records can't be laid over records they don't fit.
    EXPECT_NE(ErrorOf([&] { RestoreVersion(Path, TRestoreRequest::Undo, 0, true); }).find("cannot be put back"),
              std::string::npos);
    EXPECT_EQ(Names(), (Strings{"z.txt", "b.txt"}));
}

TEST_F(HistoryOfAPak, RestoreTakesAnyVersionAndCanItselfBeUndone)
{
    THistoryOn history;
    // The versions in order: 1 is the file before the add of 1, 2 the file before the add of 2, 3
    // the rename's records and 4 the file before the add of 3.
    Add("1");
    Add("2");
    {
        auto container = CreateContainer(Path);
        TChangeNote note("rename", "renamed 1 to one", "Rename of 1");
        ASSERT_TRUE(container->RenameFiles({{"one", container->GetFileInfo("1")}}));
    }
    Add("3");
    // Version 3 is the rename's record: the file before it is version 4's, with the
    // rename taken back.
    RestoreVersion(Path, TRestoreRequest::Restore, 3, false);
    // Version 4 lists one and 2; with the rename taken back, one is 1 again. The add of 3 came
    // later and is gone.
    EXPECT_EQ(Names(), (Strings{"a.txt", "b.txt", "1", "2"}));
    RestoreVersion(Path, TRestoreRequest::Restore, 1, false);
    EXPECT_EQ(Names(), (Strings{"a.txt", "b.txt"}));
    // Takes back only the latest restore, that of version 1, and so returns to the result of the
    // restore before it.
    RestoreVersion(Path, TRestoreRequest::Undo, 0, false);
    EXPECT_EQ(Names(), (Strings{"a.txt", "b.txt", "1", "2"}));
    EXPECT_NE(ErrorOf([&] { RestoreVersion(Path, TRestoreRequest::Restore, 99, false); }).find("has no version 99"),
              std::string::npos);
}

#ifndef _WIN32
// Stops the program, as a kill does, when the exchange reaches a step.
class TKillingFileSystem final : public TRebuildFileSystem {
public:
    explicit TKillingFileSystem(TExchangeStep at) : FAt(at) {}
    void Reached(TExchangeStep reached) override
    {
        // SIGKILL can't be caught, so no destructor runs and no buffer is flushed: the files stay
        // as they are at this step.
        if (reached == FAt)
            raise(SIGKILL);
    }

private:
    TExchangeStep FAt;
};

// Killed at any step of a change or of an undo, the container is old or new, and the
// history holds the change's version whole or not at all.
TEST_F(HistoryOfAPak, AKillAtAnyStepLeavesTheHistoryWholeOrWithoutTheVersion)
{
    const TExchangeStep steps[] = {TExchangeStep::Locked, TExchangeStep::ImageWritten, TExchangeStep::PreviousKept,
                                   TExchangeStep::Swapped, TExchangeStep::BackupMade};
    for (bool undo : {false, true}) {
        for (TExchangeStep step : steps) {
            SCOPED_TRACE(std::string(undo ? "undo, step " : "add, step ") + std::to_string(static_cast<int>(step)));
            THistoryOn history;
            THistory(Path).Clear();
            WriteFile(Path, test::BuildPak({{"a.txt", "aaa"}, {"b.txt", "bb"}}));
            // An undo needs a change to take back, so kept is 1 in that pass and 0 in the other.
            if (undo)
                Add("x");
            const std::string before = ReadFile(Path);
            const std::size_t kept = THistory(Path).Entries().size();
            WriteFile(dir.File("in/y"), "y");
            // The child gets a copy of the memory, history settings included, and works on the
            // same files; the kill ends only the child, and the parent examines what is left.
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                TKillingFileSystem fileSystem(step);
                if (undo) {
                    RestoreVersion(Path, TRestoreRequest::Undo, 0, false, fileSystem);
                } else {
                    auto container = CreateContainer(Path);
                    RebuildContainer(*container, MakeAddRebuildList(*container, {{"y", dir.File("in/y")}}), {},
                                     fileSystem);
                }
                // Reached only when the step never came. _exit skips the destructors and
                // GoogleTest's own exit work, and the normal exit then fails WIFSIGNALED in the
                // parent.
                _exit(0);
            }
            int status = 0;
            waitpid(child, &status, 0);
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_NO_THROW(CreateContainer(Path)) << "a whole container";
            THistory after(Path);
            std::vector<THistoryEntry> entries = after.Entries();
            // The killed change adds one version or none, and the earlier ones must still be
            // there. Which of the two it is depends on the step, so both are accepted.
            ASSERT_GE(entries.size(), kept);
            ASSERT_LE(entries.size(), kept + 1);
            // A version file cut short by the kill would give another hash than the index holds.
            for (const THistoryEntry& entry : entries)
                EXPECT_EQ(HashOfFile(after.VersionFile(entry.Number)), entry.Hash) << entry.Number;
            if (entries.size() == kept + 1) {
                // before is read after the add of x, so for an undo the new version is the file
                // with x in it.
                EXPECT_EQ(entries.back().Hash, HashOfBytes(before)) << "the version is the file before the change";
            }
            // Only the index's files are left once the next change has been made.
            Add("z");
            Strings files = test::FileNames(after.Directory());
            for (const std::string& file : files)
                EXPECT_TRUE(file == "index" || file[0] == 'v') << file;
            // One file for the index and one for each entry: a version or temporary file that the
            // kill left behind has to be cleared away by the time the add of z is done.
            EXPECT_EQ(files.size(), after.Entries().size() + 1);
        }
    }
}
#endif

// The lines Undo and the history show: one entry by its name, several by a count whose
// thousands are marked.
TEST(ChangeNote, NamesTheUsualChangesAlikeInEveryFrontEnd)
{
    // Name is used when a single entry is named; otherwise the count is written, with entry for 1
    // and entries for other numbers. To is a new name, a directory or a position, depending on the
    // change, and an empty one means the root in a move.
    struct TCase {
        TChange Change;
        std::size_t Count;
        const char* Name;
        const char* To;
        const char* Summary;
        const char* Title;
    };
    const TCase cases[] = {
        {TChange::Delete, 3649, "", "", "deleted 3,649 entries", "Delete of 3,649 entries"},
        {TChange::Delete, 1, "P_END", "", "deleted P_END", "Delete of P_END"},
        {TChange::Add, 1000000, "", "", "added 1,000,000 entries", "Add of 1,000,000 entries"},
        {TChange::Add, 999, "", "", "added 999 entries", "Add of 999 entries"},
        {TChange::Rename, 1, "P3_END", "P3_FOO", "renamed P3_END to P3_FOO", "Rename of P3_END"},
        {TChange::Move, 2, "", "", "moved 2 entries to the root", "Move of 2 entries"},
        {TChange::Move, 1, "a.txt", "docs", "moved a.txt to docs", "Move of a.txt"},
        {TChange::Reorder, 1, "", "4", "moved 1 entry to position 4", "Move of 1 entry"},
        {TChange::New, 0, "", "", "made anew with 0 entries", "New container"},
        {TChange::PutBack, 1, "TEXTURE1", "", "put back the edited TEXTURE1", "Edit of TEXTURE1"},
    };
    for (const TCase& c : cases) {
        TChangeNote note(c.Change, c.Count, c.Name, c.To);
        EXPECT_EQ(note.Summary, c.Summary);
        EXPECT_EQ(note.Title, c.Title);
        // Current points at the note alive in this round; each one goes at the end of its round,
        // which is why nothing is current after the loop.
        EXPECT_EQ(TChangeNote::Current(), &note);
    }
    EXPECT_EQ(TChangeNote::Current(), nullptr);
}

}  // namespace
}  // namespace quiver
