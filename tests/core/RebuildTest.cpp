/*
 * Exercises the rebuild of a container: a new image is written beside the file and swapped in, and
 * the previous file ends up under its backup name. The fixture puts a small three-entry container
 * in a temporary directory and keeps its bytes, so a test can tell an untouched file from a
 * replaced one. Tests run an edit through the container or call the rebuild directly with a file
 * system that fails, counts or watches its steps. Afterwards they typically compare the path, the
 * backup, the error text and the names left in the directory. A test that rewrites the container
 * on disk must reload or reopen it first, unless the stale listing is what it tests.
 */
#include "containers/Rebuild.h"

#include "containers/Cancel.h"
#include "containers/EditLists.h"
#include "containers/Errors.h"
#include "containers/Opener.h"
#include "core/TestContainer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
// Not the system's CopyFile: the rebuild's own step of that name.
#undef CopyFile
#endif

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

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
using test::TTestDirectory;
using test::TTestEntry;
using test::WriteFile;

using Strings = std::vector<std::string>;

// Temporary images, second names of the previous file and the edit lock alike.
bool HasTemporaryFiles(const fs::path& dir)
{
    Strings names = FileNames(dir);
    return std::any_of(names.begin(), names.end(),
                       [](const std::string& name) { return name.find(".quiver-") != std::string::npos; });
}

// The tilde goes in after the last dot and at most two characters of the extension follow it, so
// GOB becomes ~GO and a one-letter extension just grows. Without a dot in the last part of the
// path the tilde is appended; the dot in the directory name levels.d must not count.
TEST(BackupName, InsertsATildeAndKeepsFourCharacters)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\df\\DARK.GOB", "C:\\df\\DARK.~GO"},
        {"jk1.goo", "jk1.~go"},
        {"pak0.pak", "pak0.~pa"},
        {"x.lfd", "x.~lf"},
        {"x.ab", "x.~ab"},
        {"x.a", "x.~a"},
        {"noext", "noext~"},
        {"levels.d/noext", "levels.d/noext~"},
    };
    for (const auto& [path, backup] : cases)
        EXPECT_EQ(BackupName(path), backup) << path;
}

// The listing at the end shows a move, not a copy: only the backup name is left, so the caller has
// no file at the original path until it puts one there.
TEST(MakeBackup, MovesTheFileAsideReplacingAnOlderBackup)
{
    TTempDir dir;
    WriteFile(dir.File("DARK.GOB"), "current");
    WriteFile(dir.File("DARK.~GO"), "older");
    EXPECT_EQ(MakeBackup(dir.File("DARK.GOB")), dir.File("DARK.~GO"));
    EXPECT_EQ(ReadFile(dir.File("DARK.~GO")), "current");
    EXPECT_EQ(FileNames(dir.Path()), Strings{"DARK.~GO"});
}

// Two refusals: a source that does not exist, and a backup name held by a directory. The second
// must be noticed before the move, so the container is still there with its content.
TEST(MakeBackup, ReportsWhatItCannotDo)
{
    TTempDir dir;
    EXPECT_NE(ErrorOf([&] { MakeBackup(dir.File("missing.gob")); }).find("missing.gob to its backup"),
              std::string::npos);

    WriteFile(dir.File("DARK.GOB"), "current");
    fs::create_directory(dir.File("DARK.~GO"));
    EXPECT_EQ(ErrorOf([&] { MakeBackup(dir.File("DARK.GOB")); }), "Cannot make a backup of " + dir.File("DARK.GOB") +
                                                                      ": the backup name " + dir.File("DARK.~GO") +
                                                                      " is taken by a directory");
    EXPECT_EQ(ReadFile(dir.File("DARK.GOB")), "current");
}

// The container is declared after the temporary directory, and members are destroyed in reverse
// order, so it lets go of its file before the directory is removed. Keep that order when adding
// members.
class RebuildTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Path = dir.File("DARK.GOB");
        // These bytes are the reference for the tests: a failed edit must leave the path equal to
        // them, and a successful one must leave the backup equal to them.
        Original = BuildTestContainer(Entries, false);
        WriteFile(Path, Original);
        Container = OpenTestContainer(Path);
    }

    // The cast is unchecked. It holds as long as the container in use is a TTestDirectory, whose
    // fault switches the tests set through it.
    TTestDirectory& TestContainer() { return static_cast<TTestDirectory&>(*Container); }

    // The container's entries, then the disk file under its own name.
    TRebuildList AddList(const std::string& diskFile)
    {
        // Building the list here, rather than calling AddFiles, lets a test hand its own file
        // system and progress callback to RebuildContainer.
        return MakeAddRebuildList(*Container, {{FileNamePart(diskFile), diskFile}});
    }

    // The container as the test began beside an older backup, opened anew.
    void StartOverWithAnOlderBackup()
    {
        // Both names are removed before they are written. An earlier round may have left them
        // related by hard links, and writing through one name would then change the other.
        // Removing a name that is not there is no error.
        fs::remove(dir.File("DARK.~GO"));
        fs::remove(Path);
        WriteFile(dir.File("DARK.~GO"), "older");
        WriteFile(Path, Original);
        Container = OpenTestContainer(Path);
    }

    std::string Input(const std::string& name, const std::string& data)
    {
        // Sources live in a subdirectory, so they add just the one name "in" to the listings of
        // the container's directory. Creating it again on a later call does nothing.
        fs::create_directories(dir.Path() / "in");
        std::string path = dir.File("in/" + name);
        WriteFile(path, data);
        return path;
    }

    TTempDir dir;
    std::string Path;
    // One small entry, one of 70000 bytes and one empty, at positions 0, 1 and 2. Several tests
    // count on these positions and on the total of three; adding one file makes four.
    std::vector<TTestEntry> Entries = {{"A.TXT", Pattern(100, 1)}, {"TEXT.MSG", Pattern(70000, 2)}, {"B.BM", ""}};
    std::string Original;
    std::unique_ptr<TContainerFile> Container;
};

// The new text.msg matches TEXT.MSG whatever the case, so it takes position 3 along with its own
// spelling, while extra.txt matches nothing and goes to the end: ten entries become eleven.
TEST_F(RebuildTest, AddFilesReplacesAnEntryInItsPlaceAndAppendsNewFiles)
{
    std::vector<TTestEntry> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back({i == 3 ? "TEXT.MSG" : "F" + std::to_string(i) + ".DAT",
                       Pattern(static_cast<std::size_t>(10 + i), static_cast<unsigned>(i))});
    Original = BuildTestContainer(ten, false);
    WriteFile(Path, Original);
    WriteFile(dir.File("DARK.~GO"), "an older backup");
    // The file was rewritten after the fixture opened it, so without this the edit would be
    // refused as made from an old listing.
    Container->Reload();

    std::string text = Input("text.msg", Pattern(50000, 7));
    std::string extra = Input("extra.txt", "extra");
    Container->AddFiles({text, extra});

    std::vector<TTestEntry> expected = ten;
    expected[3] = {"text.msg", Pattern(50000, 7)};
    expected.push_back({"extra.txt", "extra"});
    EXPECT_EQ(ReadTestContainer(Path), expected);
    EXPECT_EQ(ReadFile(dir.File("DARK.~GO")), Original);
    EXPECT_EQ(FileNames(dir.Path()), (Strings{"DARK.GOB", "DARK.~GO", "in"}));
    ASSERT_EQ(Container->Files().Count(), 11u) << "the container re-read its file";
    EXPECT_EQ(Container->Files().Name(3), "text.msg");
}

// Adding nothing still runs the whole rebuild: the three entries are copied to an equal image and
// the previous file becomes the backup.
TEST_F(RebuildTest, AddFilesWithNoFilesWritesTheSameContainer)
{
    Container->AddFiles({});
    EXPECT_EQ(ReadFile(Path), Original);
    EXPECT_EQ(ReadFile(dir.File("DARK.~GO")), Original);
}

// A rebuild list states the complete new content, unlike the argument of AddFiles, so an empty one
// drops all the entries. The return value is the name of the backup.
TEST_F(RebuildTest, AnEmptyListGivesAnEmptyContainer)
{
    EXPECT_EQ(RebuildContainer(*Container, {}), dir.File("DARK.~GO"));
    EXPECT_EQ(ReadFile(Path), BuildTestContainer({}, false));
}

TEST_F(RebuildTest, ProgressIsToldBeforeTheFirstEntryAndAfterEach)
{
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    Container->AddFiles({Input("new.txt", "n")},
                        [&](std::size_t done, std::size_t total) { calls.emplace_back(done, total); });
    // Three kept entries and one new file give a total of 4, and the first call with 0 done makes
    // five calls.
    EXPECT_EQ(calls, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}));
}

TEST_F(RebuildTest, TheNewFileKeepsTheOldPermissions)
{
    QUIVER_SKIP_ON_WINDOWS("files have no POSIX permission bits");
    // This is mode 0640. The image is a new file with permissions of its own, so the old ones have
    // to be copied to it before it takes the name.
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(Path, mode);
    Container->Reload();  // a change of permissions is a change of the file
    Container->AddFile(Input("new.txt", "n"));
    EXPECT_EQ(fs::status(Path).permissions(), mode);
}

#ifndef _WIN32
TEST_F(RebuildTest, TheSuperusersEditKeepsTheOwnerTheGroupAndTheirSetIdBits)
{
    // Changing owner or group clears the set-id bits, so the mode must come after both.
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs the superuser";
    const uid_t owner = 61001;
    const gid_t group = 61003;
    // Mode 0750 with both set-id bits is 06750. Losing either bit in the rebuild shows up in the
    // final comparison.
    const fs::perms mode = fs::perms(0750) | fs::perms::set_uid | fs::perms::set_gid;
    // The test sets owner and mode in the same order it asks of the rebuild: a chown after the
    // mode would clear the bits it wants to see kept.
    ASSERT_EQ(chown(Path.c_str(), owner, group), 0);
    fs::permissions(Path, mode);
    Container->Reload();
    Container->AddFile(Input("new.txt", "n"));
    struct stat info {};
    ASSERT_EQ(stat(Path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_gid, group);
    EXPECT_EQ(fs::status(Path).permissions(), mode);
}
#endif

#ifdef _WIN32
// A game holds its containers open without sharing them: the exchange cannot take place,
// says why, and leaves the container as it was.
TEST_F(RebuildTest, AContainerAnotherProgramHoldsIsReportedAndLeftAlone)
{
    const std::wstring wide(Path.begin(), Path.end());
    // A share mode of 0 refuses other opens until the handle is closed. The call itself succeeds
    // only if nobody has the file open, so it also shows that the fixture's container keeps no
    // handle between operations.
    HANDLE held = CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const std::string error = ErrorOf([&] { RebuildContainer(*Container, AddList(Input("NEW.TXT", "new"))); });
    // The handle must be closed before the checks, since reading the path back would be refused
    // too.
    CloseHandle(held);
    EXPECT_NE(error.find("in use by another program"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(Path), Original);
    EXPECT_EQ(FileNames(dir.Path()), (Strings{"DARK.GOB", "in"}));
}
#endif

TEST_F(RebuildTest, ALinkedContainerStaysALinkAndTheFileItPointsToIsReplaced)
{
    QUIVER_SKIP_ON_WINDOWS("making a symbolic link needs a privilege there");
    fs::create_directory(dir.Path() / "data");
    std::string real = dir.File("data/real.gob");
    fs::rename(Path, real);
    // The target is relative, so it is resolved from the directory that holds the link. Both the
    // new image and the backup belong in data, beside the real file; renaming over the link itself
    // would replace it with a plain file.
    fs::create_symlink("data/real.gob", Path);
    Container = OpenTestContainer(Path);

    // An item with a null record and a disk path is a new file. No kept entry is listed, so the
    // result holds ONLY.TXT alone.
    std::string backup = RebuildContainer(*Container, {{"ONLY.TXT", nullptr, Input("only.txt", "only")}});
    // Equivalence compares the files and not the spelling of their paths, as the rebuild may
    // return the resolved path in another form.
    EXPECT_TRUE(fs::equivalent(backup, dir.File("data/real.~go"))) << backup;

    EXPECT_TRUE(fs::is_symlink(Path));
    EXPECT_EQ(fs::read_symlink(Path), fs::path("data/real.gob"));
    EXPECT_EQ(ReadTestContainer(real), (std::vector<TTestEntry>{{"ONLY.TXT", "only"}}));
    EXPECT_EQ(ReadFile(dir.File("data/real.~go")), Original);
    EXPECT_EQ(FileNames(dir.Path() / "data"), (Strings{"real.gob", "real.~go"}));
}

// Fails the steps of the exchange that a test names, as a read-only directory, a file
// system without links or a busy file would.
class TFaultyFileSystem : public TRebuildFileSystem {
public:
    bool CreateNewFile(const std::string& path) override
    {
        // The faults are thrown before the real operation is called, so a failing step has no
        // effect on disk of its own.
        if (FailCreate)
            throw EInOutError(ioAccessDenied, path);
        return TRebuildFileSystem::CreateNewFile(path);
    }
    platform::TLinkResult HardLink(const std::string& existing, const std::string& newPath) override
    {
        if (FailLink)
            throw EInOutError(ioAccessDenied, newPath);
        // This differs from a thrown error: it tells the rebuild that links do not exist here, and
        // the rebuild falls back to copying the previous file. A throw from this step ends the
        // edit.
        if (NoLinks)
            return platform::TLinkResult::NotSupported;
        return TRebuildFileSystem::HardLink(existing, newPath);
    }
    void CopyFile(const std::string& from, const std::string& to) override
    {
        if (FailCopy)
            throw EInOutError(ioDiskFull, to);
        TRebuildFileSystem::CopyFile(from, to);
    }
    void Rename(const std::string& from, const std::string& to) override
    {
        // The count goes up before the test, and failed calls count too, so {1} fails the first
        // rename made through this object. The count is not reset, which is why each round of a
        // loop uses a new object.
        if (FailingRenames.count(++Renames) != 0)
            throw EInOutError(ioAccessDenied, to);
        TRebuildFileSystem::Rename(from, to);
    }
    void CopyPermissions(const std::string& from, const std::string& to) override
    {
        if (FailPermissions)
            throw EInOutError(ioAccessDenied, to);
        TRebuildFileSystem::CopyPermissions(from, to);
    }
    void SyncDirectory(const std::string& directory) override
    {
        // The flush test expects the message that belongs to EIO, so this code and that
        // expectation must be changed together.
        if (FailSync)
            throw EInOutError(1005, directory);
        TRebuildFileSystem::SyncDirectory(directory);
    }

    bool FailCreate = false;
    bool FailLink = false;
    bool NoLinks = false;
    bool FailCopy = false;
    bool FailPermissions = false;
    bool FailSync = false;
    std::set<int> FailingRenames;  // by the count of Rename calls, from 1
    int Renames = 0;
};

// Arrange switches on the faults of one case, and Reason is a part of the expected message, not
// the whole of it.
struct TExchangeFault {
    const char* Name;
    std::function<void(TFaultyFileSystem&)> Arrange;
    std::string Reason;
};

// Whatever step fails, the container keeps its bytes and the older backup its own: the
// backup is replaced only once the path holds the new image, and never by a second name
// of the container, which a later edit in place would change too.
TEST_F(RebuildTest, EveryFailingStepLeavesTheContainerTheBackupAndNoTemporaryFile)
{
    // Renames are counted: with links the image's is the first; without, the copy of the
    // previous file takes its name first.
    const TExchangeFault faults[] = {
        {"a directory that takes no new file", [](TFaultyFileSystem& f) { f.FailCreate = true; },
         "cannot create a temporary file in " + dir.Path().string()},
        {"permissions that cannot be set", [](TFaultyFileSystem& f) { f.FailPermissions = true; },
         "File access denied"},
        {"a link that cannot be made", [](TFaultyFileSystem& f) { f.FailLink = true; }, "cannot make the backup"},
        {"an image that cannot be moved", [](TFaultyFileSystem& f) { f.FailingRenames = {1}; },
         "cannot move the new image over it"},
        {"no links, a copy that cannot be made",
         [](TFaultyFileSystem& f) {
             f.NoLinks = true;
             f.FailCopy = true;
         },
         "cannot make the backup"},
        {"no links, a copy that cannot be named",
         [](TFaultyFileSystem& f) {
             f.NoLinks = true;
             f.FailingRenames = {1};
         },
         "cannot make the backup"},
        {"no links, an image that cannot be moved",
         [](TFaultyFileSystem& f) {
             f.NoLinks = true;
             // The first rename, which names the copy, succeeds here. The failure therefore comes
             // when a complete second copy of the container already lies in the directory and has
             // to be cleaned up.
             f.FailingRenames = {2};
         },
         "cannot move the new image over it"},
    };
    std::string newFile = Input("new.txt", Pattern(40000, 9));
    for (const TExchangeFault& fault : faults) {
        SCOPED_TRACE(fault.Name);
        StartOverWithAnOlderBackup();
        TFaultyFileSystem fileSystem;
        fault.Arrange(fileSystem);
        std::string error = ErrorOf([&] { RebuildContainer(*Container, AddList(newFile), {}, fileSystem); });
        // Searching backwards from position 0 can only match at the start, so this checks a
        // prefix: a result of 0 means the message begins with the path and the promise that
        // nothing changed.
        EXPECT_EQ(error.rfind(Path + " was not changed: ", 0), 0u) << error;
        EXPECT_NE(error.find(fault.Reason), std::string::npos) << error;
        EXPECT_EQ(ReadFile(Path), Original);
        EXPECT_EQ(ReadFile(dir.File("DARK.~GO")), "older");
        EXPECT_FALSE(fs::equivalent(Path, dir.File("DARK.~GO")));
        EXPECT_FALSE(HasTemporaryFiles(dir.Path()));
        EXPECT_EQ(ReadTestContainer(Path), Entries);
        // On POSIX systems, giving a file a second name and taking it away again touches its
        // status. The container must not mistake that for a change by another program and refuse
        // its own listing.
        EXPECT_NO_THROW(Container->OpenFilebyFI(Container->Files().Info(1))) << "the listing is still current";
    }
}

// Once the path holds the new image, a backup that cannot be replaced is no reason to
// lose the previous content: it stays beside the container, and the next edit makes it
// the backup.
TEST_F(RebuildTest, ABackupThatCannotBeReplacedKeepsThePreviousContentForTheNextEdit)
{
    for (bool links : {true, false}) {
        SCOPED_TRACE(links ? "hard links" : "no hard links");
        StartOverWithAnOlderBackup();
        TFaultyFileSystem fileSystem;
        fileSystem.NoLinks = !links;
        // The rename to fail is the one that replaces the backup. With links the image's rename is
        // the first and the backup's the second; without links the copy is named first, which
        // makes the backup's the third.
        fileSystem.FailingRenames = {links ? 2 : 3};
        std::string error =
            ErrorOf([&] { RebuildContainer(*Container, AddList(Input("new.txt", "n")), {}, fileSystem); });
        EXPECT_EQ(error.rfind(Path + " holds its new content, but its backup " + dir.File("DARK.~GO") +
                                  " could not be replaced (",
                              0),
                  0u)
            << error;
        std::vector<TTestEntry> expected = Entries;
        expected.push_back({"new.txt", "n"});
        EXPECT_EQ(ReadTestContainer(Path), expected);
        EXPECT_EQ(ReadFile(dir.File("DARK.~GO")), "older");

        // Stands in for the start of the next edit: under the edit lock, the kept previous file is
        // found and moved to the backup name. The lock is a temporary object, released at the end
        // of this statement, so its own file is gone before the directory is checked.
        TEditLock(Path, Path).RemoveLeftovers();
        EXPECT_EQ(ReadFile(dir.File("DARK.~GO")), Original);
        EXPECT_FALSE(HasTemporaryFiles(dir.Path()));
    }
}

// A stop asked for before the image is complete abandons it: the container keeps its
// bytes, the older backup stays, and the error is the stop itself, not a failure.
TEST_F(RebuildTest, ACancelLeavesTheContainerAndNoTemporaryFile)
{
    WriteFile(dir.File("DARK.~GO"), "older");
    TWorkControl work;
    // RebuildContainer is not handed the control. It finds the request through this scope, which
    // must therefore be alive during the call.
    TWorkScope scope(work);
    const std::size_t stops[] = {0, 1, 3};  // before the first entry, after it, before the new file
    for (std::size_t stop : stops) {
        SCOPED_TRACE(stop);
        // The request from the previous round is still set and would stop this one at once, before
        // the callback reaches its chosen point.
        work.CancelRequested = false;
        std::string error = ErrorOf([&] {
            RebuildContainer(*Container, AddList(Input("new.txt", Pattern(200000, 9))),
                             [&](std::size_t done, std::size_t) {
                                 if (done == stop)
                                     work.CancelRequested = true;
                             });
        });
        // The text must match in full: a stop does not carry the "was not changed" prefix that
        // failures get.
        EXPECT_EQ(error, "Cancelled");
        EXPECT_EQ(ReadFile(Path), Original);
        EXPECT_EQ(ReadFile(dir.File("DARK.~GO")), "older");
        EXPECT_FALSE(HasTemporaryFiles(dir.Path()));
    }
}

// The image being complete is the last point at which a stop counts. A request made at that moment
// is ignored, so the exchange is not left half done and the call returns normally with the backup
// made.
TEST_F(RebuildTest, ACancelOnceTheImageIsCompleteLetsTheRebuildEnd)
{
    class TCancelAtImage final : public TRebuildFileSystem {
    public:
        explicit TCancelAtImage(TWorkControl& work) : FWork(work) {}
        void Reached(TExchangeStep step) override
        {
            if (step == TExchangeStep::ImageWritten)
                FWork.CancelRequested = true;
        }

    private:
        TWorkControl& FWork;
    };
    TWorkControl work;
    TWorkScope scope(work);
    TCancelAtImage fileSystem(work);
    RebuildContainer(*Container, AddList(Input("NEW.TXT", "new")), {}, fileSystem);
    std::vector<TTestEntry> expected = Entries;
    expected.push_back({"NEW.TXT", "new"});
    EXPECT_EQ(ReadTestContainer(Path), expected);
    EXPECT_EQ(ReadFile(dir.File("DARK.~GO")), Original);
    EXPECT_FALSE(HasTemporaryFiles(dir.Path()));
}

// No rename fails here, so this is the fallback carried to its end: missing links alone must not
// keep an edit from succeeding or from leaving a backup.
TEST_F(RebuildTest, WithoutLinksThePreviousFileIsCopiedToTheBackup)
{
    TFaultyFileSystem fileSystem;
    fileSystem.NoLinks = true;
    RebuildContainer(*Container, AddList(Input("new.txt", "n")), {}, fileSystem);
    std::vector<TTestEntry> expected = Entries;
    expected.push_back({"new.txt", "n"});
    EXPECT_EQ(ReadTestContainer(Path), expected);
    EXPECT_EQ(ReadFile(dir.File("DARK.~GO")), Original);
    EXPECT_FALSE(HasTemporaryFiles(dir.Path()));
}

// Reads the path and the backup at every step of the exchange.
class TWatchingFileSystem : public TFaultyFileSystem {
public:
    TWatchingFileSystem(std::string path, std::string backup) : FPath(std::move(path)), FBackup(std::move(backup)) {}
    // Reading both files from inside the exchange records what an interruption at that step would
    // leave behind. The test begins with an older backup, so there is something to read under both
    // names from the first step on.
    void Reached(TExchangeStep step) override { Seen.push_back({step, ReadFile(FPath), ReadFile(FBackup)}); }

    struct TSeen {
        TExchangeStep Step;
        std::string Path;
        std::string Backup;
    };
    std::vector<TSeen> Seen;

private:
    std::string FPath;
    std::string FBackup;
};

TEST_F(RebuildTest, TheBackupTakesThePreviousFileOnlyOnceThePathHoldsTheNewOne)
{
    for (bool links : {true, false}) {
        SCOPED_TRACE(links ? "hard links" : "no hard links");
        StartOverWithAnOlderBackup();
        TWatchingFileSystem fileSystem(Path, dir.File("DARK.~GO"));
        fileSystem.NoLinks = !links;
        RebuildContainer(*Container, AddList(Input("new.txt", "n")), {}, fileSystem);
        std::string updated = ReadFile(Path);
        // If the two images were equal, the checks below could not tell before from after and
        // would prove nothing.
        ASSERT_NE(updated, Original);

        std::vector<TExchangeStep> steps;
        for (const TWatchingFileSystem::TSeen& seen : fileSystem.Seen) {
            steps.push_back(seen.Step);
            EXPECT_TRUE(seen.Path == Original || seen.Path == updated) << static_cast<int>(seen.Step);
            EXPECT_TRUE(seen.Backup == "older" || seen.Backup == Original) << static_cast<int>(seen.Step);
            // The order that protects the old backup: it may give way to the previous file only
            // when the path already holds the new image. The reverse, new content with the older
            // backup still in place, is allowed between the swap and the last step.
            if (seen.Backup == Original) {
                EXPECT_EQ(seen.Path, updated) << static_cast<int>(seen.Step);
            }
        }
        EXPECT_EQ(steps, (std::vector<TExchangeStep>{TExchangeStep::Locked, TExchangeStep::ImageWritten,
                                                     TExchangeStep::PreviousKept, TExchangeStep::Swapped,
                                                     TExchangeStep::BackupMade}));
        EXPECT_EQ(fileSystem.Seen.back().Backup, Original);
        EXPECT_FALSE(HasTemporaryFiles(dir.Path()));
    }
}

// The directory flush comes after the renames, so its failure cannot undo them. The message has to
// say that the new content is in place and where the previous one is, in place of the usual "was
// not changed".
TEST_F(RebuildTest, AFailedFlushIsNotReportedAsSuccess)
{
    TFaultyFileSystem fileSystem;
    fileSystem.FailSync = true;
    std::string error = ErrorOf([&] { RebuildContainer(*Container, AddList(Input("new.txt", "n")), {}, fileSystem); });
    EXPECT_EQ(error, Path + " holds its new content, but the change could not be flushed to disk (" +
                         EInOutError(platform::CodeFromErrno(EIO)).what() + "); the previous content is in " +
                         dir.File("DARK.~GO"));
    EXPECT_EQ(ReadFile(dir.File("DARK.~GO")), Original);
    EXPECT_FALSE(HasTemporaryFiles(dir.Path()));
}

// Unlike the injected faults, these come from real files or from the test container's own
// switches. Arrange may be null, which makes an empty function that must be tested before it is
// called.
struct TRealFailure {
    const char* Name;
    std::function<void()> Arrange;
    std::function<void(TContainerFile&)> Act;
    std::string Reason;
};

TEST_F(RebuildTest, FailuresOfSourcesWritersAndBackupsLeaveTheContainer)
{
    fs::create_directory(dir.Path() / "folder");
    const std::string missing = dir.File("missing.txt");
    const std::string folder = dir.File("folder");
    const TRealFailure failures[] = {
        {"a new file that is not there", nullptr,
         [&](TContainerFile& c) {
             // The good file comes first, so the missing one is met in a list that also holds a
             // usable source; nothing of either may reach the container.
             c.AddFiles({Input("good.txt", "g"), missing});
         },
         missing + ": File not found"},
        {"a new file that is a directory", nullptr, [&](TContainerFile& c) { c.AddFile(folder); },
         folder + ": File access denied"},
        {"a writer that fails on an entry", [&] { TestContainer().Faults.FailAtFile = 1; },
         [](TContainerFile& c) { c.AddFiles({}); }, "Disk full"},
        {"a writer that fails to complete", [&] { TestContainer().Faults.FailOnComplete = true; },
         [](TContainerFile& c) { c.AddFiles({}); }, "Disk full"},
        {"a kind that has no writer", [&] { TestContainer().Writable = false; },
         [](TContainerFile& c) { c.AddFiles({}); }, "This kind of container cannot be written: " + Path},
        {"a backup name taken by a directory that holds files",
         [&] {
             // This case has to stay last: the directory is not removed afterwards and would make
             // the other cases fail for the wrong reason.
             fs::create_directory(dir.File("DARK.~GO"));
             WriteFile(dir.File("DARK.~GO/keep.txt"), "keep");
         },
         [](TContainerFile& c) { c.AddFiles({}); },
         "the backup name " + dir.File("DARK.~GO") + " is taken by a directory"},
    };
    for (const TRealFailure& failure : failures) {
        SCOPED_TRACE(failure.Name);
        // A fresh container drops the faults and the cleared Writable flag that the previous case
        // set on the old one.
        Container = OpenTestContainer(Path);
        if (failure.Arrange)
            failure.Arrange();
        std::string error = ErrorOf([&] { failure.Act(*Container); });
        EXPECT_EQ(error.rfind(Path + " was not changed: ", 0), 0u) << error;
        EXPECT_NE(error.find(failure.Reason), std::string::npos) << error;
        EXPECT_EQ(ReadFile(Path), Original);
        EXPECT_FALSE(HasTemporaryFiles(dir.Path()));
        // Asks for a regular file and not for mere existence, because in the last case a directory
        // holds that name.
        EXPECT_FALSE(fs::is_regular_file(dir.File("DARK.~GO"))) << "no backup is made";
        EXPECT_EQ(Container->Files().Count(), Entries.size());
    }
    EXPECT_EQ(ReadFile(dir.File("DARK.~GO/keep.txt")), "keep");
}

// The thrown type has no base class, so it arrives only if the rebuild cleans up and lets it go on
// as it is, without turning it into an error of its own. It is thrown with two of four entries
// done, while a partial image exists.
TEST_F(RebuildTest, AStopFromTheProgressCallbackCleansUpAndPassesThrough)
{
    struct TStopped {};
    EXPECT_THROW(Container->AddFiles({Input("new.txt", "n")},
                                     [](std::size_t done, std::size_t) {
                                         if (done == 2)
                                             throw TStopped{};
                                     }),
                 TStopped);
    EXPECT_EQ(ReadFile(Path), Original);
    EXPECT_FALSE(HasTemporaryFiles(dir.Path()));
    EXPECT_FALSE(fs::exists(dir.File("DARK.~GO")));
}

TEST_F(RebuildTest, AKeptEntryCutOffByDamageFailsTheRebuild)
{
    Original.resize(Original.size() - 10);  // TEXT.MSG ends 10 bytes early; B.BM is empty
    WriteFile(Path, Original);
    // Reloading accepts the shortened file, so the damage shows only when the entry is copied: the
    // listing says 70000 bytes and 69990 are there. The rebuild must fail and not write a short or
    // padded entry.
    Container->Reload();
    std::string error = ErrorOf([&] { Container->AddFiles({}); });
    EXPECT_EQ(error, Path + " was not changed: " + Path +
                         ">TEXT.MSG: the data ends 10 bytes early; "
                         "the file is truncated or damaged");
    EXPECT_EQ(ReadFile(Path), Original);
    EXPECT_FALSE(HasTemporaryFiles(dir.Path()));
}

TEST_F(RebuildTest, AListOfKeptPositionsMadeForAnotherListingIsRefused)
{
    // Positions say nothing of the container they were taken from: the list does.
    auto other = OpenTestContainer(Path);
    // Nothing is to be deleted, so the list keeps all the entries, and the two listings describe
    // the same file. It is refused all the same, because it was made from the other container
    // object.
    EXPECT_EQ(ErrorOf([&] { RebuildContainer(*Container, MakeDeleteRebuildList(*other, {})); }),
              Path + " was not changed: its rebuild list was made for other entries");
    EXPECT_EQ(ReadFile(Path), Original);
    EXPECT_FALSE(HasTemporaryFiles(dir.Path()));
}

TEST_F(RebuildTest, AKeptRecordOfAnotherListingIsRefusedEvenInsideARun)
{
    // Another listing of the same file: its records hold the very offsets and sizes, so
    // only asking the container tells them apart.
    auto other = OpenTestContainer(Path);
    // The foreign record sits between two of the container's own, in file order. Checking only the
    // first or last record of neighbouring entries would let it through.
    const std::vector<TRebuildItem> list = {{"A.TXT", Container->Files().Info(0), {}},
                                            {"TEXT.MSG", other->Files().Info(1), {}},
                                            {"B.BM", Container->Files().Info(2), {}}};
    EXPECT_EQ(ErrorOf([&] { RebuildContainer(*Container, list); }),
              Path + " was not changed: OpenFileByFI: Cannot find file");
    EXPECT_EQ(ReadFile(Path), Original);
    EXPECT_FALSE(HasTemporaryFiles(dir.Path()));
}

TEST_F(RebuildTest, AContainerChangedOnDiskIsNotOverwrittenFromItsOldListing)
{
    std::string other = BuildTestContainer({{"OTHER.TXT", "written by another program"}}, false);
    WriteFile(Path, other);
    // There is no reload before this on purpose: the offsets in the listing belong to the old file
    // and would pick arbitrary bytes out of the new one.
    std::string error = ErrorOf([&] { Container->AddFiles({Input("new.txt", "n")}); });
    EXPECT_EQ(error, Path + " was not changed: File has be changed! reload.");
    EXPECT_EQ(ReadFile(Path), other);
    EXPECT_FALSE(HasTemporaryFiles(dir.Path()));
}

TEST_F(RebuildTest, AChangeOnDiskWhileTheImageIsWrittenLeavesTheChangedFile)
{
    QUIVER_SKIP_ON_WINDOWS("no program can write a container while it is read for a rebuild");
    // Early in the copy, and after the last entry was read, when nothing is read again.
    for (std::size_t when : {std::size_t{1}, std::size_t{4}}) {
        // The previous round left the other program's file at the path, so each round restores the
        // container and its listing first.
        WriteFile(Path, Original);
        Container->Reload();
        std::string other = BuildTestContainer({{"OTHER.TXT", "written by another program"}}, false);
        std::string error = ErrorOf([&] {
            Container->AddFiles({Input("new.txt", "n")}, [&](std::size_t done, std::size_t) {
                // With a total of 4, the value 4 comes after all the reading is done. A check made
                // only while entries are read would miss this change, so the file has to be
                // checked again before the swap.
                if (done == when)
                    WriteFile(Path, other);
            });
        });
        EXPECT_EQ(error, Path + " was not changed: File has be changed! reload.") << when;
        EXPECT_EQ(ReadFile(Path), other) << when;
        EXPECT_FALSE(HasTemporaryFiles(dir.Path())) << when;
    }
}

TEST_F(RebuildTest, AChangeThatCutsAnEntryStillToBeCopiedIsReportedAsTheChange)
{
    QUIVER_SKIP_ON_WINDOWS("no program can write a container while it is read for a rebuild");
    // TEXT.MSG is copied after the change, from the shorter file that took its place.
    const std::vector<TRebuildItem> list = {{"B.BM", Container->Files().Info(2), {}},
                                            {"TEXT.MSG", Container->Files().Info(1), {}},
                                            {"A.TXT", Container->Files().Info(0), {}}};
    std::string other = BuildTestContainer({{"OTHER.TXT", "written by another program"}}, false);
    std::string error = ErrorOf([&] {
        RebuildContainer(*Container, list, [&](std::size_t done, std::size_t) {
            // The empty B.BM is listed first, so at this point no entry data has been needed yet
            // and 70000 bytes are still to come from a file now far shorter. The error must name
            // the change and not call the container truncated.
            if (done == 1)
                WriteFile(Path, other);
        });
    });
    EXPECT_EQ(error, Path + " was not changed: File has be changed! reload.");
    EXPECT_EQ(ReadFile(Path), other);
    EXPECT_FALSE(HasTemporaryFiles(dir.Path()));
}

TEST_F(RebuildTest, ManySmallKeptEntriesAreCopiedByteForByte)
{
    // Entries of many small sizes and a few larger than the reading buffer, so the shared
    // buffer serves many at once, some across its end and some not at all.
    std::vector<TTestEntry> entries;
    for (unsigned i = 0; i < 3000; ++i) {
        // Multiples of 97 get at least a full buffer: 0 gives exactly BufferSize and 97 gives 97
        // bytes more, 31 such entries in all. The others run from 0 to 299 bytes; entry 300, for
        // example, is empty.
        std::size_t size = i % 97 == 0 ? TDiskFile::BufferSize + i : i % 300;
        entries.push_back({"E" + std::to_string(i) + ".DAT", Pattern(size, i)});
    }
    WriteFile(Path, BuildTestContainer(entries, false));
    Container->Reload();
    Container->AddFiles({Input("new.txt", "n")});
    entries.push_back({"new.txt", "n"});
    std::vector<TTestEntry> read = ReadTestContainer(Path);
    // Stops the test here if the counts differ, since the loop below indexes both lists by the
    // same position.
    ASSERT_EQ(read.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(read[i].Name, entries[i].Name);
        EXPECT_EQ(read[i].Data, entries[i].Data) << entries[i].Name;
    }
}

TEST_F(RebuildTest, AReadOnlyDirectoryRefusesTheTemporaryFile)
{
    fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    bool bitsBind = true;
    try {
        // A successful probe means the permission bits do not stop this user, as with the
        // superuser, and the test would prove nothing. A refusal, whether returned or thrown,
        // leaves the flag set.
        if (platform::CreateNewFile(dir.File("probe"))) {
            platform::RemoveFile(dir.File("probe"));
            bitsBind = false;
        }
    } catch (const EQuiverError&) {
    }
    if (!bitsBind) {
        // Write permission is given back before the skip ends the test, so the temporary directory
        // can still be cleaned up.
        fs::permissions(dir.Path(), fs::perms::owner_all);
        GTEST_SKIP() << "permission bits do not bind this user; the faulty file system covers this step";
    }
    // An empty addition is used because a source file would need the "in" directory, which can no
    // longer be created here.
    std::string error = ErrorOf([&] { Container->AddFiles({}); });
    // Restored before the checks, so the directory is writable again for the cleanup whatever they
    // find.
    fs::permissions(dir.Path(), fs::perms::owner_all);
    EXPECT_EQ(error, Path + " was not changed: cannot create a temporary file in " + dir.Path().string() +
                         "/ (File access denied)");
    EXPECT_EQ(ReadFile(Path), Original);
}

}  // namespace
}  // namespace quiver
