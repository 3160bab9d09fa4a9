// End-to-end tests of the commands that change containers: the built quiver-cli
// writes real containers of every writable kind in a temporary directory.

#include "cli/CliRunner.h"
#include "support/ContainerBytes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace quiver::test {
namespace {

namespace fs = std::filesystem;

// Each test has a temporary directory of its own, which is also the working directory of every
// Run, so the tests name files relative to it and can compare messages that repeat those names.
// Read and Exists look at the disk directly, apart from what the program reports.
class CliWriteTest : public ::testing::Test {
protected:
    TRunResult Run(const std::vector<std::string>& args) { return RunQuiverCli(args, dir.Path().string()); }
    void Write(const std::string& name, const std::string& bytes)
    {
        // Lets a test write "in/a.txt" without making "in" first. For a plain name the parent is
        // dir itself, which exists already.
        fs::create_directories((dir.Path() / name).parent_path());
        WriteFile(dir.File(name), bytes);
    }
    std::string Read(const std::string& name) { return ReadFile(dir.File(name)); }
    bool Exists(const std::string& name) { return fs::exists(dir.Path() / name); }
    std::string List(const std::string& container) { return Run({"list", container}).Out; }

    TTempDir dir;
};

// Tells whether a name directly in dir, not in its subdirectories, contains ".quiver-". A
// directory that cannot be opened counts as holding none, since the error goes into the code
// instead of an exception.
bool HasTemporaryFile(const fs::path& dir)
{
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error))
        if (entry.path().filename().string().find(".quiver-") != std::string::npos)
            return true;
    return false;
}

// Whether the child holds a file open in dir that has no name there yet: one written
// without a name (Linux shows it as "dir/#inode (deleted)"), or under a temporary name.
bool IsWritingInto(pid_t child, const fs::path& dir)
{
    std::error_code error;
    // The links under /proc give resolved paths, so dir is resolved too. The closing "/" keeps a
    // neighbour such as "out2" from matching "out".
    const std::string prefix = fs::canonical(dir, error).string() + "/";
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/" + std::to_string(child) + "/fd", error)) {
        // The child goes on opening and closing files while this loop looks, so a descriptor
        // listed a moment ago may be gone. Its link then fails to read and is passed over.
        std::error_code unreadable;
        std::string target = fs::read_symlink(fd.path(), unreadable).string();
        if (!unreadable && target.rfind(prefix, 0) == 0 &&
            (target.find(" (deleted)") != std::string::npos || target.find(".quiver-") != std::string::npos))
            return true;
    }
    return HasTemporaryFile(dir);
}

// A PAK of one entry of size bytes, written sparse so that a large one costs no disk.
void WriteSparsePak(const std::string& path, const std::string& name, std::int64_t size)
{
    // Gives the low 32 bits of value, lowest byte first: 64 becomes the bytes 40 00 00 00 in hex.
    // The number is shifted, not copied from memory, so the host's byte order does not matter.
    auto le32 = [](std::int64_t value) {
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return bytes;
    };
    // The one directory record: 56 bytes of name padded with zeros, then the data's offset and its
    // size, 4 bytes each, 64 in all. The name must fit in the 56, as resize would cut a longer
    // one.
    std::string record = name;
    record.resize(56, '\0');
    record += le32(12) + le32(size);
    std::ofstream out(path, std::ios::binary);
    // The 12-byte header gives the directory's offset and its length. The data follows the header
    // directly, so for a size of 0 the directory starts at 12, and for 1 GiB at 1073741836, which
    // still fits the 32-bit field.
    out << "PACK" << le32(12 + size) << le32(64);
    // Seeking past the end and writing there leaves a hole, which reads as zeros. With a size of 0
    // the position is already 12 and nothing is skipped.
    out.seekp(12 + size);
    out << record;
}

// Ctrl-C stops quiver-cli at its next safe point, which cleans up as any failure there
// does: the container keeps its bytes and no partial file is left.
TEST_F(CliWriteTest, CtrlCStopsWithNothingHalfWritten)
{
    QUIVER_SKIP_FOR_WINDOWS_CLI("the test interrupts it with a POSIX signal");
    // 1 GiB gives the command enough work that the check made every millisecond can find it in the
    // middle of writing.
    constexpr std::int64_t big = std::int64_t(1) << 30;
    WriteSparsePak(dir.File("small.pak"), "a.txt", 0);
    const std::string small = Read("small.pak");
    {
        // resize_file needs a file that exists, so an empty one is made and closed first. Growing
        // it adds zeros, as the hole does in the PAK.
        std::ofstream(dir.File("big.dat"), std::ios::binary).close();
        fs::resize_file(dir.Path() / "big.dat", static_cast<std::uintmax_t>(big));
    }
    WriteSparsePak(dir.File("big.pak"), "big.dat", big);
    fs::create_directory(dir.Path() / "out");

    // A temporary file beside small.pak is the sign that the new container is being written while
    // the old one is still in place; the signal is sent at that moment.
    TInterruptedRun add = RunQuiverCliInterrupted({"add", "small.pak", "big.dat"}, dir.Path().string(),
                                                  [&](pid_t) { return HasTemporaryFile(dir.Path()); });
    // A run that ended before the signal shows nothing about interruption, so a fast machine skips
    // the test and does not fail it.
    if (!add.Interrupted)
        GTEST_SKIP() << "the add ended before it could be interrupted: " << add.Result.Err;
    EXPECT_EQ(add.Result.Status, 130) << add.Result.Err;
    EXPECT_TRUE(Contains(add.Result.Err, "Cancelled")) << add.Result.Err;
    EXPECT_EQ(Read("small.pak"), small);
    EXPECT_FALSE(HasTemporaryFile(dir.Path()));

    // The extracted file may have no name in "out" while it is written, which a look at the
    // directory would miss. This check therefore also reads the child's open descriptors.
    TInterruptedRun extract =
        RunQuiverCliInterrupted({"extract", "big.pak", "-C", "out"}, dir.Path().string(),
                                [&](pid_t child) { return IsWritingInto(child, dir.Path() / "out"); });
    if (!extract.Interrupted)
        GTEST_SKIP() << "the extraction ended before it could be interrupted: " << extract.Result.Err;
    EXPECT_EQ(extract.Result.Status, 130) << extract.Result.Err;
    EXPECT_TRUE(Contains(extract.Result.Err, "Stopped: 0 of 1 entries were written")) << extract.Result.Err;
    EXPECT_TRUE(fs::is_empty(dir.Path() / "out"));
}

// Takes each kind through one life: created empty, given one file, listed, read back, checked, and
// emptied again. The container must still open after its last entry is deleted, which the closing
// info call shows.
TEST_F(CliWriteTest, EveryWritableKindIsCreatedFilledAndEmptied)
{
    struct Case {
        const char* Kind;
        const char* File;
        const char* InfoKind;
        const char* DiskName;  // a file added to the new container
        const char* Entry;     // the name the kind gives it
    };
    // Entry is the name the container is expected to list for DiskName. The jkgob, goo and pak
    // rows gain a directory that goes with the extension, while the three WAD kinds drop the
    // extension and settle the case: E1M1, conback, {FENCE.
    const Case cases[] = {
        {"gob", "dark.gob", "GOB", "text.msg", "text.msg"},
        {"lfd", "dark.lfd", "LFD", "credits.txt", "credits.TEXT"},
        {"lab", "olwest.lab", "LAB", "a long name.nwx", "a long name.nwx"},
        {"jkgob", "jk.gob", "GOB 2.0", "door.cog", "cog\\door.cog"},
        {"goo", "jk.goo", "GOB 2.0", "floor.mat", "mat\\floor.mat"},
        {"pak", "pak0.pak", "PAK", "grunt.mdl", "progs\\grunt.mdl"},
        {"wad", "doom.wad", "WAD", "e1m1.txt", "E1M1"},
        {"wad2", "gfx.wad", "WAD2", "ConBack.lmp", "conback"},
        {"wad3", "halflife.wad", "WAD3", "{fence.mip", "{FENCE"},
    };
    // 70000 bytes are more than a 16-bit size can tell (65535), so a length cut short anywhere
    // would show in the listing or in the bytes read back.
    const std::string data = Pattern(70000, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind);
        TRunResult created = Run({"new", c.Kind, c.File});
        EXPECT_EQ(created.Status, 0) << created.Err;
        EXPECT_TRUE(Contains(Run({"info", c.File}).Out, std::string("kind: ") + c.InfoKind + "\nentries: 0\n"));

        Write(std::string("in/") + c.DiskName, data);
        TRunResult added = Run({"add", c.File, std::string("in/") + c.DiskName});
        EXPECT_EQ(added.Status, 0) << added.Err;
        EXPECT_EQ(List(c.File), "70000\t" + std::string(c.Entry) + "\n");
        EXPECT_EQ(Run({"cat", c.File, c.Entry}).Out, data);
        EXPECT_EQ(Run({"check", c.File}).Status, 0);

        TRunResult deleted = Run({"delete", c.File, c.Entry});
        EXPECT_EQ(deleted.Status, 0) << deleted.Err;
        EXPECT_EQ(List(c.File), "");
        EXPECT_TRUE(Contains(Run({"info", c.File}).Out, "entries: 0\n"));
    }
}

// Names match without regard to case: a.txt takes the place of A.TXT and brings its own spelling,
// yet the entry is still found as A.TXT. The backup's name keeps the stem and turns the extension
// "gob" into "~go".
TEST_F(CliWriteTest, AddReplacesSameNamesAndKeepsTheOldFileAsBackup)
{
    std::string original = BuildGob({{"A.TXT", "old a"}, {"B.TXT", "b"}});
    Write("dark.gob", original);
    Write("in/a.txt", "new a");
    Write("in/c.txt", "c");
    TRunResult result = Run({"add", "dark.gob", "in/c.txt", "in/a.txt"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(List("dark.gob"), "1\tB.TXT\n5\ta.txt\n1\tc.txt\n") << "kept entries first, new ones sorted";
    EXPECT_EQ(Run({"cat", "dark.gob", "A.TXT"}).Out, "new a");
    EXPECT_EQ(Read("dark.~go"), original);
}

TEST_F(CliWriteTest, DirectoriesAndAutomaticSubdirectories)
{
    Write("mymod/cog/door.cog", "door");
    Write("mymod/a.jkl", "level");
    Write("in/grunt.mdl", "grunt");
    Write("in/readme.txt", "readme");
    ASSERT_EQ(Run({"new", "pak", "pak0.pak"}).Status, 0);
    EXPECT_EQ(Run({"add", "pak0.pak", "mymod", "in/grunt.mdl", "in/readme.txt"}).Status, 0);
    EXPECT_EQ(List("pak0.pak"), "5\tmymod\\a.jkl\n4\tmymod\\cog\\door.cog\n5\tprogs\\grunt.mdl\n6\treadme.txt\n");

    ASSERT_EQ(Run({"new", "goo", "jk.goo", "--no-auto-dir", "in/grunt.mdl", "mymod/cog/door.cog"}).Status, 0);
    EXPECT_EQ(List("jk.goo"), "4\tdoor.cog\n5\tgrunt.mdl\n");
    EXPECT_FALSE(Exists("jk.~go")) << "a new container leaves no backup of its empty self";
}

// The delete case names an entry that exists before one that does not, so an edit applied name by
// name would already have lost readme.txt. The absent backup shows that the container was not even
// replaced by an equal one.
TEST_F(CliWriteTest, AFailedEditChangesNothing)
{
    std::string original = BuildPak({{"maps/e1m1.bsp", "map"}, {"readme.txt", "r"}});
    Write("pak0.pak", original);
    struct Case {
        std::vector<std::string> Args;
        const char* Err;
    };
    const Case cases[] = {
        {{"delete", "pak0.pak", "readme.txt", "nope.txt"}, "File not found: nope.txt"},
        {{"add", "pak0.pak", "missing.mdl"}, "missing.mdl not found"},
        {{"rename", "pak0.pak", "nope.txt", "x.txt"}, "File not found: nope.txt"},
        {{"move", "pak0.pak", "sub", "nope.txt"}, "File not found: nope.txt"},
    };
    for (const Case& c : cases) {
        TRunResult result = Run(c.Args);
        EXPECT_EQ(result.Status, 1) << c.Args[0];
        EXPECT_TRUE(Contains(result.Err, c.Err)) << c.Args[0] << ": " << result.Err;
        EXPECT_EQ(Read("pak0.pak"), original) << c.Args[0];
        EXPECT_FALSE(Exists("pak0.~pa")) << c.Args[0];
    }
}

TEST_F(CliWriteTest, NestedContainersAndMovesAWadCannotMakeAreRefusedUntouched)
{
    std::string wad = BuildWad({{"THINGS", "t"}, {"LINEDEFS", "l"}});
    Write("doom.wad", wad);
    Write("mods.pak", BuildPak({{"level.gob", BuildGob2({{"jk.txt", "x"}})}}));
    std::string mods = Read("mods.pak");
    Write("in/x.txt", "x");
    struct Case {
        std::vector<std::string> Args;
        const char* Err;
    };
    // Positions count from 0, so with two entries index 2 is the first out of range. In
    // "mods.pak>level.gob" the ">" leads into a container stored as an entry of another; such a
    // container can neither be edited nor created.
    const Case cases[] = {
        {{"move", "doom.wad", "sub", "THINGS"}, "doom.wad has no directories to move entries into"},
        {{"move", "doom.wad", "--to-index", "1", "NONE"}, "File not found: NONE"},
        {{"add", "doom.wad", "in/x.txt", "--after", "NONE"}, "File not found: NONE"},
        {{"add", "doom.wad", "in/x.txt", "--namespace", "F"}, "doom.wad has no F_END or FF_END marker to add before"},
        {{"delete", "doom.wad", "--index", "2"}, "There is no entry 2: doom.wad holds 2 entries"},
        {{"add", "mods.pak>level.gob", "in/x.txt"}, "mods.pak>level.gob is stored inside another container"},
        {{"delete", "mods.pak>level.gob", "jk.txt"}, "is stored inside another container"},
        {{"new", "pak", "mods.pak>new.pak"}, "not inside another container"},
    };
    for (const Case& c : cases) {
        TRunResult result = Run(c.Args);
        EXPECT_EQ(result.Status, 1) << c.Args[0] << " " << c.Args[1];
        EXPECT_TRUE(Contains(result.Err, c.Err)) << c.Args[0] << ": " << result.Err;
    }
    // Compared once after the loop: no case is meant to change either file, so a change made by
    // one of them would still be there.
    EXPECT_EQ(Read("doom.wad"), wad);
    EXPECT_EQ(Read("mods.pak"), mods);
    EXPECT_FALSE(Exists("doom.~wa"));
}

// A rename changes the name where the entry stands: C.TXT keeps the first place that A.TXT had,
// and no backup is made. The name B.TXT is refused first because another entry has it, and the
// listing must then be as before.
TEST_F(CliWriteTest, RenameAndMoveInPlace)
{
    Write("dark.gob", BuildGob({{"A.TXT", "a"}, {"B.TXT", "b"}}));
    TRunResult taken = Run({"rename", "dark.gob", "a.txt", "B.TXT"});
    EXPECT_EQ(taken.Status, 1) << "the name exists already";
    EXPECT_NE(taken.Err, "") << "the container's refusal is on standard error";
    EXPECT_EQ(List("dark.gob"), "1\tA.TXT\n1\tB.TXT\n");
    EXPECT_EQ(Run({"rename", "dark.gob", "a.txt", "C.TXT"}).Status, 0);
    EXPECT_EQ(List("dark.gob"), "1\tC.TXT\n1\tB.TXT\n");
    EXPECT_FALSE(Exists("dark.~go")) << "a rename is made in place";

    // A LAB refuses the rename although b.txt is free, unlike the GOB above.
    Write("olwest.lab", BuildLab({{"a.txt", "a"}}));
    EXPECT_EQ(Run({"rename", "olwest.lab", "a.txt", "b.txt"}).Status, 1);

    const std::pair<const char*, std::string> withDirs[] = {
        {"pak0.pak", BuildPak({{"readme.txt", "r"}, {"progs/grunt.mdl", "g"}})},
        {"jk.goo", BuildGob2({{"readme.txt", "r"}, {"progs\\grunt.mdl", "g"}})},
    };
    for (const auto& [file, bytes] : withDirs) {
        SCOPED_TRACE(file);
        Write(file, bytes);
        // Moving keeps the last part of a name and replaces the directories before it, so
        // progs\grunt.mdl becomes docs\old\grunt.mdl. The entry is found in spite of its case, and
        // in the PAK in spite of the "/" it was built with.
        TRunResult moved = Run({"move", file, "docs\\old", "readme.txt", "PROGS\\GRUNT.MDL"});
        EXPECT_EQ(moved.Status, 0) << moved.Err;
        EXPECT_EQ(List(file), "1\tdocs\\old\\readme.txt\n1\tdocs\\old\\grunt.mdl\n");
        // An empty target is the top of the container.
        EXPECT_EQ(Run({"move", file, "", "docs\\old\\readme.txt"}).Status, 0);
        EXPECT_EQ(List(file), "1\treadme.txt\n1\tdocs\\old\\grunt.mdl\n");
        EXPECT_EQ(Run({"move", file, "", "readme.txt"}).Status, 1) << "a move onto its own name is refused";
        // Rename takes the whole new name, directories included, so it can also carry an entry
        // into another directory.
        EXPECT_EQ(Run({"rename", file, "docs\\old\\grunt.mdl", "progs\\ogre.mdl"}).Status, 0);
        EXPECT_EQ(List(file), "1\treadme.txt\n1\tprogs\\ogre.mdl\n");
    }
    // B.TXT is still in dark.gob after the renames above, so the refusal is about directories and
    // not about a name that was not found.
    EXPECT_TRUE(Contains(Run({"move", "dark.gob", "sub", "B.TXT"}).Err, "has no directories"));
}

TEST_F(CliWriteTest, RenameRefusesControlCharactersThatCheckWouldCallDamage)
{
    Write("pak0.pak", BuildPak({{"readme.txt", "r"}}));
    // Each raw name stands beside the form the message must show, where a control character
    // becomes \x and two hex digits: a newline is \x0A, a tab \x09. Printed raw, the escape
    // sequence in the second name would act on the terminal.
    const std::pair<const char*, const char*> names[] = {
        {"read\nme.txt", "read\\x0Ame.txt"},
        {"\x1B[2Jme.txt", "\\x1B[2Jme.txt"},
        {"tab\t.txt", "tab\\x09.txt"},
    };
    for (const auto& [name, shown] : names) {
        TRunResult result = Run({"rename", "pak0.pak", "readme.txt", name});
        EXPECT_EQ(result.Status, 1) << shown;
        EXPECT_TRUE(
            Contains(result.Err, std::string("Can't rename to \"") + shown + "\": the name holds control characters"))
            << result.Err;
    }
    EXPECT_EQ(List("pak0.pak"), "1\treadme.txt\n");
    EXPECT_EQ(Run({"check", "pak0.pak"}).Status, 0);
}

// Opening a FIFO to read waits until something opens it to write. Nothing does so here, so a
// program that opened it would hang this test. Skipping it is only a warning: the status stays 0
// and b.txt is added.
TEST_F(CliWriteTest, AddSkipsAFifoWithAWarningInsteadOfWaitingForIt)
{
    QUIVER_SKIP_FOR_WINDOWS_CLI("Windows has no FIFOs");
    Write("dark.gob", BuildGob({{"A.TXT", "a"}}));
    Write("mod/b.txt", "b");
    ASSERT_EQ(::mkfifo(dir.File("mod/pipe").c_str(), 0600), 0);
    TRunResult result = Run({"add", "dark.gob", "mod"});
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_TRUE(Contains(result.Err, "pipe is neither a file nor a directory; it was skipped")) << result.Err;
    EXPECT_EQ(List("dark.gob"), "1\tA.TXT\n1\tb.txt\n");
}

TEST_F(CliWriteTest, NewKeepsExistingFilesAndCleansUpAfterFailure)
{
    Write("mine.gob", "precious");
    TRunResult kept = Run({"new", "gob", "mine.gob"});
    EXPECT_EQ(kept.Status, 1);
    EXPECT_TRUE(Contains(kept.Err, "mine.gob exists; not replaced (use --overwrite)")) << kept.Err;
    EXPECT_EQ(Read("mine.gob"), "precious");
    // "precious" is no container, so the info call that follows succeeds only if the file was
    // really replaced.
    EXPECT_EQ(Run({"new", "gob", "mine.gob", "--overwrite"}).Status, 0);
    EXPECT_EQ(Run({"info", "mine.gob"}).Status, 0);

    // An unknown kind is a mistake in the command line and gives status 2; a command that was
    // understood but failed gives 1.
    EXPECT_EQ(Run({"new", "zip", "x.zip"}).Status, 2);
    TRunResult failed = Run({"new", "pak", "half.pak", "missing.mdl"});
    EXPECT_EQ(failed.Status, 1);
    EXPECT_FALSE(Exists("half.pak")) << "no empty container is left behind";

    // A file error names its file, then says what went wrong.
    TRunResult nowhere = Run({"new", "gob", "no-such-dir/x.gob"});
    EXPECT_EQ(nowhere.Status, 1);
    EXPECT_EQ(nowhere.Err, "no-such-dir/x.gob: File not found\n");
}

TEST_F(CliWriteTest, AnEditByAMemberOfTheFilesGroupKeepsTheGroup)
{
    // bob's container in a directory his group may write; alice, one of the group, adds to
    // it. She may not give the new file to bob, but she may give it his group, so the
    // group keeps its access; a set-user-id bit would now lend alice's rights, and goes.
    QUIVER_SKIP_FOR_WINDOWS_CLI("files have no POSIX owners there");
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs the superuser";
    // Plain numbers are enough for chown and setpriv, so the machine needs no such accounts.
    // Alice's main group is her own number and games only a further one, so a file she makes would
    // not normally belong to games by itself.
    const unsigned bob = 61001, alice = 61002, games = 61003;
    // A harmless command run the same way first: where setpriv or the change of user does not
    // work, the test is skipped and not reported as a failure of add.
    TRunResult probe = RunQuiverCliAs(alice, alice, {games}, {"--version"}, dir.Path().string());
    if (probe.Status != 0)
        GTEST_SKIP() << "setpriv cannot run quiver-cli as another user here: " << probe.Err;
    struct Case {
        fs::perms Before, After;
    };
    // The set-group-id bit may stay because the group stays the same. In the last case the
    // set-user-id bit goes and the other bits, 0760, are kept.
    const Case cases[] = {
        {fs::perms(0660), fs::perms(0660)},
        {fs::perms(0660) | fs::perms::set_gid, fs::perms(0660) | fs::perms::set_gid},
        {fs::perms(0760) | fs::perms::set_uid, fs::perms(0760)},
    };
    Write("new.txt", "n");
    fs::create_directory(dir.Path() / "shared");
    ASSERT_EQ(chown(dir.File("shared").c_str(), 0, games), 0);
    fs::permissions(dir.Path() / "shared", fs::perms(0770));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << std::oct << static_cast<unsigned>(c.Before));
        Write("shared/c.pak", BuildPak({{"a.txt", "a"}}));
        ASSERT_EQ(chown(dir.File("shared/c.pak").c_str(), bob, games), 0);
        // The mode is set after the owner because chown can clear the set-id bits.
        fs::permissions(dir.Path() / "shared/c.pak", c.Before);
        TRunResult added = RunQuiverCliAs(alice, alice, {games}, {"add", "shared/c.pak", "new.txt"},
                                          dir.Path().string());
        EXPECT_EQ(added.Status, 0) << added.Err;
        struct stat info {};
        ASSERT_EQ(stat(dir.File("shared/c.pak").c_str(), &info), 0);
        EXPECT_EQ(info.st_gid, games);
        // The new owner shows that a new file took the old one's place; writing into the old one
        // would have left it bob's.
        EXPECT_EQ(info.st_uid, alice);
        EXPECT_EQ(fs::status(dir.Path() / "shared/c.pak").permissions(), c.After);
        EXPECT_TRUE(Contains(List("shared/c.pak"), "new.txt"));
    }
}

TEST_F(CliWriteTest, AReadOnlyContainerIsRefusedByEveryEdit)
{
    std::string original = BuildPak({{"maps/e1m1.bsp", "map"}, {"readme.txt", "r"}});
    Write("pak0.pak", original);
    Write("in/x.txt", "x");
    // The directory stays writable, so a new file could still be renamed over this one. The mode
    // alone does not prevent that, and every edit has to respect it by itself.
    fs::permissions(dir.Path() / "pak0.pak", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::vector<std::string> edits[] = {
        {"add", "pak0.pak", "in/x.txt"},
        {"delete", "pak0.pak", "readme.txt"},
        {"rename", "pak0.pak", "readme.txt", "info.txt"},
        {"move", "pak0.pak", "docs", "readme.txt"},
    };
    for (const std::vector<std::string>& args : edits) {
        TRunResult result = Run(args);
        EXPECT_EQ(result.Status, 1) << args[0];
        EXPECT_EQ(result.Err, "pak0.pak was not changed: the file is read only\n") << args[0];
    }
    EXPECT_EQ(Read("pak0.pak"), original);
    EXPECT_FALSE(Exists("pak0.~pa"));
}

// A file system mounted read only: every edit says so in the system's words, and none
// says that a file it was about to make was not found.
TEST_F(CliWriteTest, AReadOnlyFileSystemIsNamedAsSuch)
{
    QUIVER_SKIP_FOR_WINDOWS_CLI("mounting a file system is a Linux matter here");
    fs::create_directories(dir.Path() / "ro");
    Write("in/x.txt", "x");
    Write("ro/c.pak", BuildPak({{"readme.txt", "r"}}));
    // The container is put in place first, then the file system is made read only.
    if (RunProgram("/bin/mount", {"--bind", dir.File("ro"), dir.File("ro")}, dir.Path().string()).Status != 0)
        GTEST_SKIP() << "no file system can be mounted here (that needs the superuser)";
    // Unmounts on each way out of the test from here on, including the return inside GTEST_SKIP.
    // As a local it is destroyed before the fixture's dir, so the mount is gone when the directory
    // is removed.
    struct TUnmount {
        std::string Path;
        ~TUnmount() { RunProgram("/bin/umount", {Path}, "/"); }
    } unmount{dir.File("ro")};
    if (RunProgram("/bin/mount", {"-o", "remount,bind,ro", dir.File("ro")}, dir.Path().string()).Status != 0)
        GTEST_SKIP() << "the mount could not be made read only";

    TRunResult created = Run({"new", "pak", "ro/n.pak", "in/x.txt"});
    EXPECT_EQ(created.Status, 1);
    EXPECT_TRUE(Contains(created.Err, "ro/n.pak was not created: ")) << created.Err;
    EXPECT_TRUE(Contains(created.Err, "Read-only file system")) << created.Err;
    const std::vector<std::string> edits[] = {
        {"add", "ro/c.pak", "in/x.txt"},
        {"rename", "ro/c.pak", "readme.txt", "info.txt"},
    };
    // Either wording will do, the program's own "read only" or the system's message, as long as
    // the edit does not claim that a file was not found.
    for (const std::vector<std::string>& args : edits) {
        TRunResult result = Run(args);
        EXPECT_EQ(result.Status, 1) << args[0];
        EXPECT_FALSE(Contains(result.Err, "File not found")) << result.Err;
        EXPECT_TRUE(Contains(result.Err, "read only") || Contains(result.Err, "Read-only file system")) << result.Err;
    }
    EXPECT_FALSE(Exists("ro/n.pak"));
}

TEST_F(CliWriteTest, NewReplacesOnlyWhenItSucceedsAndNeverThroughALinkToNothing)
{
    Write("mine.gob", "precious");
    // The missing input makes the command fail although --overwrite allows the replacement, so the
    // old file has to survive until the new container is complete.
    TRunResult failed = Run({"new", "gob", "mine.gob", "--overwrite", "missing.txt"});
    EXPECT_EQ(failed.Status, 1);
    EXPECT_EQ(failed.Err, "missing.txt not found\n");
    EXPECT_EQ(Read("mine.gob"), "precious");

    Write("in/a.txt", "a");
    TRunResult replaced = Run({"new", "gob", "mine.gob", "--overwrite", "in/a.txt"});
    EXPECT_EQ(replaced.Status, 0) << replaced.Err;
    EXPECT_EQ(List("mine.gob"), "1\ta.txt\n");
    EXPECT_EQ(Read("mine.~go"), "precious") << "the replaced file is the backup, as after any edit";

    // Wine shows a Windows program the host's link to nothing as no file at all.
    if (!WindowsCliUnderTest().empty())
        return;
    // The link's target is relative to the directory that holds the link, so writing through it
    // would create nowhere.gob in dir. The checks below look for that file and for a backup under
    // either name.
    fs::create_symlink("nowhere.gob", dir.Path() / "link.gob");
    TRunResult dangling = Run({"new", "gob", "link.gob", "in/a.txt"});
    EXPECT_EQ(dangling.Status, 1);
    EXPECT_EQ(dangling.Err, "link.gob is a symbolic link to nothing; no container was created\n");
    EXPECT_FALSE(Exists("nowhere.gob"));
    EXPECT_FALSE(Exists("link.~go"));
    EXPECT_FALSE(Exists("nowhere.~go"));
}

}  // namespace
}  // namespace quiver::test
