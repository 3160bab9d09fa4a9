// Edits under races, kills and signals: the edit lock between two edits of one
// container, the state a rebuild killed at each of its steps leaves, and the files an
// edit makes beside the container. Kills happen in a child process at a named step.

#include "containers/EditLists.h"
#include "containers/EditLock.h"
#include "containers/Errors.h"
#include "containers/Rebuild.h"
#include "core/TestContainer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace quiver {
namespace {

namespace fs = std::filesystem;

using test::BuildTestContainer;
using test::ErrorOf;
using test::FileNames;
using test::OpenTestContainer;
using test::Pattern;
using test::ReadFile;
using test::ReadTestContainer;
using test::TTempDir;
using test::TTestEntry;
using test::WriteFile;

using Strings = std::vector<std::string>;

// Runs action in a child process. Returns the signal that ended it, or 0 when it ran to
// its end; a failure of its own comes back as -1.
int EndingSignalOf(const std::function<void()>& action)
{
    pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        // No exception may leave the child, or a second copy of the test runner would carry on
        // with the remaining tests. _exit also skips the exit handlers and the flushing of output
        // buffers copied from the parent.
        try {
            action();
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    // A signal can interrupt the wait while the child still runs; EINTR therefore means wait
    // again, not failure.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    // A child ended by SIGKILL gives that signal's number, _exit(0) gives 0, and any other exit
    // code, such as the 1 above, gives -1.
    if (WIFSIGNALED(status))
        return WTERMSIG(status);
    return WEXITSTATUS(status) == 0 ? 0 : -1;
}

// Calls OnStep at every step of the exchange; waits for no lock, and takes away the
// hard links when asked.
class TSteppingFileSystem : public TRebuildFileSystem {
public:
    // With NoLinks set it answers as a file system without hard links would, and the exchange has
    // to keep the previous file by copying it.
    platform::TLinkResult HardLink(const std::string& existing, const std::string& newPath) override
    {
        if (NoLinks)
            return platform::TLinkResult::NotSupported;
        return TRebuildFileSystem::HardLink(existing, newPath);
    }
    // A busy lock then fails at once. An edit started inside a step of another one could not gain
    // from waiting, since the first cannot go on until the second returns.
    std::chrono::milliseconds LockWait() override { return std::chrono::milliseconds(0); }
    // Called from inside the exchange, so the callback finds the directory exactly as it is at
    // that step, and a signal raised there strikes at that step.
    void Reached(TExchangeStep step) override
    {
        if (OnStep)
            OnStep(step);
    }

    bool NoLinks = false;
    std::function<void(TExchangeStep)> OnStep;
};

// In the order the exchange reaches them: the backup takes the old container only after the swap.
const TExchangeStep EverySteps[] = {TExchangeStep::Locked, TExchangeStep::ImageWritten, TExchangeStep::PreviousKept,
                                    TExchangeStep::Swapped, TExchangeStep::BackupMade};

// Without a default label a compiler can warn when a new step is missing here; the last return
// serves values outside the enum.
const char* StepName(TExchangeStep step)
{
    switch (step) {
    case TExchangeStep::Locked: return "locked";
    case TExchangeStep::ImageWritten: return "image written";
    case TExchangeStep::PreviousKept: return "previous kept";
    case TExchangeStep::BackupMade: return "backup made";
    case TExchangeStep::Swapped: return "swapped";
    }
    return "?";
}

// The tests compare the container with two states: Entries before the edit and Updated after
// new.txt was added. SetUp prepares the contents but does not write the container; a test calls
// Restore for that, as often as it needs a fresh start.
class EditSafetyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Path = dir.File("DARK.GOB");
        Backup = dir.File("DARK.~GO");
        Original = BuildTestContainer(Entries, false);
        fs::create_directories(dir.Path() / "in");
        NewFile = dir.File("in/new.txt");
        WriteFile(NewFile, "new");
        // new.txt comes last because a rebuild puts added entries after the kept ones.
        Updated = Entries;
        Updated.push_back({"new.txt", "new"});
    }

    // The container as the test began, with an older backup beside it.
    void Restore()
    {
        // Lock files and temporary files of an earlier round go as well, so the checks on the
        // directory speak only of the round that follows. The input directory stays, as the edits
        // read from it.
        for (const std::string& name : FileNames(dir.Path()))
            if (name != "in")
                fs::remove(dir.Path() / name);
        WriteFile(Path, Original);
        // Differs from the container's bytes, so the backup tells what happened to it: this text
        // means untouched, Original means the edit replaced it.
        WriteFile(Backup, "older");
    }

    void Add(TContainerFile& container, TRebuildFileSystem& fileSystem)
    {
        RebuildContainer(container, MakeAddRebuildList(container, {{"new.txt", NewFile}}), {}, fileSystem);
    }

    // An add in a child process that raises signal number once the exchange reaches step;
    // gives the signal that ended the child.
    int AddEndedBy(int number, TExchangeStep step, bool links)
    {
        // The container is opened in the child, so its descriptors and its lock die with that
        // process.
        return EndingSignalOf([&] {
            auto container = OpenTestContainer(Path);
            TSteppingFileSystem fileSystem;
            fileSystem.NoLinks = !links;
            fileSystem.OnStep = [&](TExchangeStep reached) {
                // Were the step not reached, the child would end normally and give 0, so a caller
                // that checks for the signal also learns that the step was reached.
                if (reached == step)
                    raise(number);
            };
            Add(*container, fileSystem);
        });
    }

    // Whatever happened, the path holds the old or the new container, whole. The backup
    // takes the old one only once the path holds the new one; killed between the two, the
    // old one lies beside the container, and the next edit makes it the backup.
    void ExpectOldOrNew()
    {
        std::vector<TTestEntry> now = ReadTestContainer(Path);
        EXPECT_TRUE(now == Entries || now == Updated) << ReadFile(Path).size() << " bytes";
        if (now == Updated) {
            // After a kill between the swap and the backup, the old container still has its
            // temporary name. Taking the lock and clearing up turns it into the backup, as the
            // next edit would, but without changing the container. When the backup was already
            // made, this does not alter it.
            TEditLock(Path, Path).RemoveLeftovers();
            EXPECT_EQ(ReadFile(Backup), Original);
        } else {
            // With the old container still in place, the older backup must not have been given up.
            EXPECT_EQ(ReadFile(Backup), "older");
        }
        // The previous file may have two names for a while. If container and backup stayed one
        // file, a change in place to the container would change the backup too.
        EXPECT_FALSE(fs::equivalent(Path, Backup));
    }

    // Temporary files and the lock file share this mark in their names, so one search finds either
    // kind.
    bool HasEditFiles() const
    {
        Strings names = FileNames(dir.Path());
        return std::any_of(names.begin(), names.end(),
                           [](const std::string& name) { return name.find(".quiver-") != std::string::npos; });
    }

    TTempDir dir;
    std::string Path;
    std::string Backup;
    std::string NewFile;
    // Set here and not in SetUp, which builds both Original and Updated from it.
    std::vector<TTestEntry> Entries = {{"A.TXT", Pattern(100, 1)}, {"TEXT.MSG", Pattern(70000, 2)}};
    std::vector<TTestEntry> Updated;
    std::string Original;
};

TEST_F(EditSafetyTest, OfTwoOverlappingEditsTheSecondChangesNothing)
{
    // The second edit read the container before the first one began, as a second
    // program or window would have; it tries its change at every step of the first.
    for (TExchangeStep step : EverySteps) {
        SCOPED_TRACE(StepName(step));
        Restore();
        auto first = OpenTestContainer(Path);
        auto second = OpenTestContainer(Path);
        std::string busy;
        TSteppingFileSystem firstSystem;
        firstSystem.OnStep = [&](TExchangeStep reached) {
            if (reached != step)
                return;
            // The first edit is halfway through at this point and holds the lock, so the second
            // one meets it on the same thread, with no timing involved.
            TSteppingFileSystem secondSystem;
            // Deleting no records keeps each entry, yet it is a full rebuild that must take the
            // lock.
            busy = ErrorOf([&] { RebuildContainer(*second, MakeDeleteRebuildList(*second, {}), {}, secondSystem); });
        };
        Add(*first, firstSystem);
        // busy stays empty if the step is never reached, so this also shows that the hook ran.
        EXPECT_EQ(busy, Path + " is being changed by another program; try again");
        EXPECT_EQ(ReadTestContainer(Path), Updated);
        EXPECT_EQ(ReadFile(Backup), Original);

        // Tried again once the first is done, it finds the file changed under its listing.
        TSteppingFileSystem again;
        // The lock is free now, but the second listing dates from before new.txt was added. A
        // rebuild from it would lose that entry, so the edit must be refused and not merely wait
        // its turn.
        EXPECT_EQ(ErrorOf([&] { RebuildContainer(*second, MakeDeleteRebuildList(*second, {}), {}, again); }),
                  Path + " was not changed: File has be changed! reload.");
        EXPECT_EQ(ReadTestContainer(Path), Updated);
        EXPECT_FALSE(HasEditFiles());
    }
}

TEST_F(EditSafetyTest, ALockHolderThatDiesLetsGoAtOnce)
{
    Restore();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    ASSERT_GE(holder, 0);
    // The child keeps the lock and never leaves this block, so only its death can release it. The
    // byte it writes says that the lock is held; without that, the edit below might start first
    // and succeed.
    if (holder == 0) {
        TEditLock lock(Path, Path);
        (void)!write(ready[1], "x", 1);
        for (;;)
            pause();
    }
    char byte;
    // Blocks until the child has its lock.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);

    auto container = OpenTestContainer(Path);
    TSteppingFileSystem fileSystem;
    EXPECT_EQ(ErrorOf([&] { Add(*container, fileSystem); }), Path + " is being changed by another program; try again");
    EXPECT_EQ(ReadFile(Path), Original);

    // SIGKILL lets no destructor run, so nothing in the child can release the lock or remove its
    // file. The system has to drop the lock when the process ends.
    kill(holder, SIGKILL);
    // The next edit waits for no lock, so the holder must be entirely gone before that edit
    // starts.
    waitpid(holder, nullptr, 0);
    Add(*container, fileSystem);
    EXPECT_EQ(ReadTestContainer(Path), Updated);
    EXPECT_FALSE(HasEditFiles()) << "the lock file the holder left went with the next edit";
}

TEST_F(EditSafetyTest, AKillAtAnyStepLeavesAWholeContainerAndTheNextEditCleansUp)
{
    for (bool links : {true, false}) {
        for (TExchangeStep step : EverySteps) {
            SCOPED_TRACE(std::string(links ? "hard links, " : "no hard links, ") + StepName(step));
            Restore();
            // An assertion, since the checks below would mean nothing had the child not been
            // killed at this step.
            ASSERT_EQ(AddEndedBy(SIGKILL, step, links), SIGKILL);
            ExpectOldOrNew();

            // Opened after the kill, so the listing is that of whichever container was left.
            // Record 0 is A.TXT in the old and the new one, so the same delete works for both.
            auto container = OpenTestContainer(Path);
            TSteppingFileSystem fileSystem;
            fileSystem.NoLinks = !links;
            RebuildContainer(*container, MakeDeleteRebuildList(*container, {container->Files().Info(0)}), {},
                             fileSystem);
            EXPECT_FALSE(HasEditFiles()) << "what the killed edit left is gone";
        }
    }
}

TEST_F(EditSafetyTest, ACatchableSignalRemovesTheTemporaryFilesAtOnce)
{
    // Unlike SIGKILL, these can be caught, so the process has the chance to clear up before it
    // ends.
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        for (bool links : {true, false}) {
            // At both steps the path still holds the old container, so the edit can be dropped
            // whole and the directory must look as it did before.
            for (TExchangeStep step : {TExchangeStep::ImageWritten, TExchangeStep::PreviousKept}) {
                SCOPED_TRACE(std::string(strsignal(number)) + (links ? ", hard links, " : ", no hard links, ") +
                             StepName(step));
                Restore();
                // Clearing up must not swallow the signal: the parent still sees the child ended
                // by that very number.
                EXPECT_EQ(AddEndedBy(number, step, links), number);
                EXPECT_EQ(ReadFile(Path), Original);
                EXPECT_EQ(ReadFile(Backup), "older");
                // Comparing the whole listing also catches a leftover whose name lacks the usual
                // mark.
                EXPECT_EQ(FileNames(dir.Path()), (Strings{"DARK.GOB", "DARK.~GO", "in"}));
            }
        }
    }
}

// Raises SIGTERM right after one of the calls that make a file beside the container,
// before the exchange can arm the file's removal.
class TSignallingFileSystem : public TSteppingFileSystem {
public:
    enum TWindow { AfterTemporaryFile, AfterSecondName, AfterCopyNamed };
    // A copy of the previous file is named only where hard links are missing, so that window turns
    // them off. AfterSecondName needs them, as it waits for a link to succeed.
    explicit TSignallingFileSystem(TWindow window) : FWindow(window) { NoLinks = window == AfterCopyNamed; }

    bool CreateNewFile(const std::string& path) override
    {
        // The signal follows the successful call at once: the file exists, but the caller has not
        // yet been told so.
        bool made = TSteppingFileSystem::CreateNewFile(path);
        if (made && FWindow == AfterTemporaryFile)
            raise(SIGTERM);
        return made;
    }
    platform::TLinkResult HardLink(const std::string& existing, const std::string& newPath) override
    {
        platform::TLinkResult result = TSteppingFileSystem::HardLink(existing, newPath);
        // Only a link that was really made leaves a second name behind, so a refused one raises
        // nothing.
        if (result == platform::TLinkResult::Linked && FWindow == AfterSecondName)
            raise(SIGTERM);
        return result;
    }
    void Rename(const std::string& from, const std::string& to) override
    {
        TSteppingFileSystem::Rename(from, to);
        // The kept copy gets a name ending in .prev, while the rename onto the container does not
        // match. The length is tested first because size() - 5 would wrap round for a shorter name
        // and compare would throw.
        if (FWindow == AfterCopyNamed && to.size() > 5 && to.compare(to.size() - 5, 5, ".prev") == 0)
            raise(SIGTERM);
    }

private:
    TWindow FWindow;
};

TEST_F(EditSafetyTest, ASignalRightAfterAFileIsMadeWaitsUntilItsRemovalIsArmed)
{
    const std::pair<TSignallingFileSystem::TWindow, const char*> windows[] = {
        {TSignallingFileSystem::AfterTemporaryFile, "the temporary image made"},
        {TSignallingFileSystem::AfterSecondName, "the second name made"},
        {TSignallingFileSystem::AfterCopyNamed, "the copy of the previous file named"},
    };
    for (auto [window, name] : windows) {
        SCOPED_TRACE(name);
        Restore();
        int ended = EndingSignalOf([&] {
            auto container = OpenTestContainer(Path);
            TSignallingFileSystem fileSystem(window);
            Add(*container, fileSystem);
        });
        // Ending by SIGTERM shows that the signal was held back and not lost. Had it acted at
        // once, the new file would have stayed behind, as nothing yet knew that it had to be
        // removed.
        EXPECT_EQ(ended, SIGTERM);
        EXPECT_EQ(ReadFile(Path), Original);
        EXPECT_EQ(ReadFile(Backup), "older");
        EXPECT_EQ(FileNames(dir.Path()), (Strings{"DARK.GOB", "DARK.~GO", "in"}));
    }
}

TEST_F(EditSafetyTest, TheNextEditRemovesTheLeftoversOfItsContainerAlone)
{
    Restore();
    // The two forms an edit of DARK.GOB can leave: a temporary image with twelve characters before
    // .tmp, and the lock file.
    const Strings leftovers = {"DARK.GOB.quiver-0123456789ab.tmp", "DARK.GOB.quiver-lock"};
    // Each differs from a leftover in one respect: the wrong middle part, a further suffix,
    // another container's name, or capitals in the middle part. A looser match would delete files
    // that are not this container's.
    const Strings others = {"DARK.GOB.quiver-notours.tmp", "DARK.GOB.quiver-0123456789ab.tmp.keep",
                            "OTHER.GOB.quiver-0123456789ab.tmp", "DARK.GOB.quiver-0123456789AB.tmp"};
    for (const std::string& name : leftovers)
        WriteFile(dir.File(name), "left by a killed edit");
    for (const std::string& name : others)
        WriteFile(dir.File(name), "someone else's");
    auto container = OpenTestContainer(Path);
    container->AddFiles({NewFile});
    // The edit's own temporary and lock files are missing from this list as well, so they must be
    // gone too.
    Strings expected = others;
    expected.insert(expected.end(), {"DARK.GOB", "DARK.~GO", "in"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FileNames(dir.Path()), expected);
}

TEST_F(EditSafetyTest, LongContainerNamesGiveTemporaryNamesTheSystemTakes)
{
    // A name may usually have 255 bytes. Adding .quiver-, twelve characters and .tmp to 250 would
    // give 274, so the container's part has to be shortened.
    std::string name(250, 'n');
    EXPECT_LE(FileNamePart(EditTemporaryName(dir.File(name))).size(), 255u);
    EXPECT_LE(FileNamePart(EditLockName(dir.File(name))).size(), 255u);
    // With its extension the name has 254 bytes, which is still allowed for the container, while
    // even .quiver-lock no longer fits behind it.
    Path = dir.File(name + ".gob");
    WriteFile(Path, Original);
    auto container = OpenTestContainer(Path);
    container->AddFiles({NewFile});
    EXPECT_EQ(ReadTestContainer(Path), Updated);
}

// Records the permissions each new temporary file has when it is made.
class TModeRecordingFileSystem : public TRebuildFileSystem {
public:
    // Looks at the mode as soon as the file exists and before the caller can change it.
    // Permissions tightened only later would leave a moment in which others could open the file.
    bool CreateNewFile(const std::string& path) override
    {
        bool created = TRebuildFileSystem::CreateNewFile(path);
        if (created)
            Modes.push_back(fs::status(path).permissions());
        return created;
    }
    std::vector<fs::perms> Modes;
};

TEST_F(EditSafetyTest, TheImageOfAPrivateContainerIsNeverOpenToOthers)
{
    const fs::perms groupAndOthers = fs::perms::group_all | fs::perms::others_all;
    for (bool links : {true, false}) {
        SCOPED_TRACE(links ? "hard links" : "no hard links");
        Restore();
        fs::permissions(Path, fs::perms::owner_read | fs::perms::owner_write);
        auto container = OpenTestContainer(Path);
        // Adds the NoLinks switch to the recorder, so that the files made on the copying path are
        // checked too.
        struct : TModeRecordingFileSystem {
            bool NoLinks = false;
            platform::TLinkResult HardLink(const std::string& existing, const std::string& newPath) override
            {
                return NoLinks ? platform::TLinkResult::NotSupported
                               : TModeRecordingFileSystem::HardLink(existing, newPath);
            }
        } fileSystem;
        fileSystem.NoLinks = !links;
        Add(*container, fileSystem);
        // With nothing recorded, the loop below would check nothing and still pass.
        ASSERT_FALSE(fileSystem.Modes.empty());
        for (fs::perms mode : fileSystem.Modes)
            EXPECT_EQ(mode & groupAndOthers, fs::perms::none);
        // The container and its backup both end with the mode set above, although the container is
        // a new file and the backup replaces one that Restore wrote without that mode.
        EXPECT_EQ(fs::status(Path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(fs::status(Backup).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }
}

TEST_F(EditSafetyTest, AReadOnlyContainerIsRefusedByEveryEdit)
{
    Restore();
    fs::permissions(Path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    auto container = OpenTestContainer(Path);
    const std::string refusal = Path + " was not changed: the file is read only";
    EXPECT_EQ(ErrorOf([&] { container->AddFiles({NewFile}); }), refusal);
    // An edit that would take nothing out is refused all the same.
    EXPECT_EQ(ErrorOf([&] { RebuildContainer(*container, MakeDeleteRebuildList(*container, {})); }), refusal);
    EXPECT_EQ(ErrorOf([&] { container->OpenSourceForUpdate(); }), refusal) << "the stream of a rename in place";
    EXPECT_EQ(ReadFile(Path), Original);
    EXPECT_EQ(ReadFile(Backup), "older");
    EXPECT_FALSE(HasEditFiles());
}

TEST_F(EditSafetyTest, AFailedEditInAStickyDirectoryLeavesNothingItCannotRemove)
{
    // Another user's container in a shared sticky directory: a second name of it made there
    // would be that user's file, which this one could not remove again.
    if (geteuid() != 0)
        GTEST_SKIP() << "making a file another user's needs the superuser";
    // In a sticky directory a file can be removed or renamed only by its owner, the directory's
    // owner or the superuser. The superuser owns this one, so the child below can remove only what
    // it made itself.
    fs::permissions(dir.Path(), fs::perms::all | fs::perms::sticky_bit);
    fs::permissions(dir.Path() / "in", fs::perms::all);
    Restore();
    // Open to everyone, so that ownership and not the file's mode is what limits the edit.
    fs::permissions(Path, fs::perms::all);
    fs::permissions(NewFile, fs::perms::all);
    int ended = EndingSignalOf([&] {
        const uid_t nobody = 65534;
        // The group goes first: once the user id is given up, the process may no longer change its
        // group. Both changes affect the child alone, so the parent can still inspect the result.
        if (setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(3);
        auto container = OpenTestContainer(Path);
        struct : TSteppingFileSystem {
            void Rename(const std::string& from, const std::string& to) override
            {
                // Fails only the rename onto the container, by which time the files beside it have
                // been made and must be taken back. Other renames go through.
                if (to == Target)
                    throw EInOutError(ioAccessDenied, to);
                TSteppingFileSystem::Rename(from, to);
            }
            std::string Target;
        } fileSystem;
        fileSystem.Target = Path;
        try {
            Add(*container, fileSystem);
        } catch (const EQuiverError&) {
            // The expected error gives 0. An edit that succeeds gives 4 and a failed change of
            // user gives 3, both of which reach the parent as -1.
            _exit(0);
        }
        _exit(4);
    });
    ASSERT_EQ(ended, 0);
    EXPECT_EQ(ReadFile(Path), Original);
    EXPECT_FALSE(HasEditFiles());
}

// Runs action in a child process as the user nobody and gives the message of the error
// it ends with, "" when it ends without one.
std::string ErrorAsNobody(const std::function<void()>& action)
{
    // The child's memory is its own after the fork, so the message has to come back through a
    // pipe.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("pipe failed");
    pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        close(pipeEnds[0]);
        const uid_t nobody = 65534;
        // Set beforehand, so that a failed change of user comes back as a text the caller does not
        // expect, and not as the empty string that stands for success.
        std::string message = "could not become nobody";
        if (setgid(nobody) == 0 && setuid(nobody) == 0) {
            message.clear();
            try {
                action();
            } catch (const EQuiverError& error) {
                message = DescribeError(error);
            }
        }
        (void)!write(pipeEnds[1], message.data(), message.size());
        _exit(0);
    }
    // The parent has to close its own copy of the write end, or read would never see the end of
    // the input and the loop would hang.
    close(pipeEnds[1]);
    std::string message;
    char buffer[256];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    // Collected only after reading: a child blocked on a full pipe would never end if the parent
    // waited for it first.
    waitpid(child, nullptr, 0);
    return message;
}

// A directory that takes no new file still lets its container be locked, by the
// container file itself; what then fails is said as the system said it.
TEST_F(EditSafetyTest, ADirectoryThatTakesNoNewFileIsReportedAsSuch)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "refusing a directory to a user needs another user; only the superuser can be one";
    Restore();
    fs::permissions(Path, fs::perms::all);
    fs::permissions(dir.Path() / "in", fs::perms::all);
    fs::permissions(NewFile, fs::perms::all);
    // Others may enter and list the directory but make nothing in it, while the container itself
    // stays writable to them. The edit can therefore open its container but not put a file beside
    // it.
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    std::string error = ErrorAsNobody([&] {
        auto container = OpenTestContainer(Path);
        TSteppingFileSystem fileSystem;
        Add(*container, fileSystem);
    });
    fs::permissions(dir.Path(), fs::perms::owner_all);
    // The message names the temporary file and not the lock, which shows that the lock was taken
    // without a new file and that the edit failed only afterwards.
    EXPECT_EQ(error, Path + " was not changed: cannot create a temporary file in " + dir.Path().string() +
                         "/ (File access denied)");
    EXPECT_EQ(ReadFile(Path), Original);
    EXPECT_FALSE(HasEditFiles());
}

}  // namespace
}  // namespace quiver
