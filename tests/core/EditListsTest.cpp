/*
 * Follows an edit from disk paths to a rebuilt container. Paths are expanded into a sorted list of
 * names to add, that list is merged with the entries of an open container into a rebuild list, and
 * the rebuild list is what the new file is written from. The list tests compare names in order,
 * then use Info to see that an entry is kept from the container and SourcePath to see which disk
 * file supplies it. Records belong to the listing they were read from, so the end-to-end test
 * reloads the container between its two edits.
 */
#include "containers/EditLists.h"
#include "containers/Errors.h"
#include "containers/NameCompare.h"
#include "containers/Opener.h"
#include "core/TestContainer.h"
#include "formats/Gob2.h"
#include "formats/Pak.h"
#include "support/NoticeRecorder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

namespace quiver {
namespace {

namespace fs = std::filesystem;

using test::BuildTestContainer;
using test::OpenTestContainer;
using test::ReadFile;
using test::ReadTestContainer;
using test::TTempDir;
using test::TTestEntry;
using test::WriteFile;

using Strings = std::vector<std::string>;

// Reduces a list to its names in list order, so that one comparison checks content, order and
// count together.
Strings NamesOf(const std::vector<TAddItem>& items)
{
    Strings names;
    for (const TAddItem& item : items)
        names.emplace_back(item.Name);
    return names;
}

// Kept and added entries look alike here; a test that must tell them apart also checks Info or
// SourcePath.
Strings NamesOf(const TRebuildList& items)
{
    Strings names;
    for (std::size_t i = 0; i < items.Count(); ++i)
        names.emplace_back(items[i].Name);
    return names;
}

TEST(SubdirFor, JKAndPAKTablesPrefixByExtensionAndKeepTheNamesCase)
{
    // The .uni rows show a whole name beating its extension: cogstrings.uni and SITHSTRINGS.UNI go
    // to misc, but menu.uni to ui. Only the last extension counts, so archive.cog.bak gets no
    // prefix although it contains .cog.
    const std::pair<const char*, const char*> jk[] = {
        {"level.jkl", "jkl\\level.jkl"},
        {"Door.COG", "cog\\Door.COG"},
        {"kyle.3do", "3do\\kyle.3do"},
        {"wall.mat", "mat\\wall.mat"},
        {"models.dat", "misc\\models.dat"},
        {"cogstrings.uni", "misc\\cogstrings.uni"},
        {"SITHSTRINGS.UNI", "misc\\SITHSTRINGS.UNI"},
        {"menu.uni", "ui\\menu.uni"},
        {"walk.key", "3do\\key\\walk.key"},
        {"a.ai", "misc\\ai\\a.ai"},
        {"b.ai0", "misc\\ai\\b.ai0"},
        {"c.AI2", "misc\\ai\\c.AI2"},
        {"dflt.cmp", "misc\\cmp\\dflt.cmp"},
        {"x.par", "misc\\par\\x.par"},
        {"x.per", "misc\\per\\x.per"},
        {"x.pup", "misc\\pup\\x.pup"},
        {"x.snd", "misc\\snd\\x.snd"},
        {"x.spr", "misc\\spr\\x.spr"},
        {"hit.wav", "sound\\hit.wav"},
        {"x.bm", "ui\\bm\\x.bm"},
        {"x.sft", "ui\\sft\\x.sft"},
        {"intro.smk", "video\\intro.smk"},
        {"intro.san", "video\\intro.san"},
        {"readme.txt", "readme.txt"},
        {"noext", "noext"},
        {"archive.cog.bak", "archive.cog.bak"},
    };
    for (const auto& [name, expected] : jk)
        EXPECT_EQ(JKSubdirFor(name), expected) << name;

    // The two tables disagree on purpose-made rows: hit.wav goes to sound\misc here and to sound
    // in the other table, and .cog, which the other table knows, gets no prefix here.
    const std::pair<const char*, const char*> pak[] = {
        {"hit.wav", "sound\\misc\\hit.wav"}, {"e1m1.bsp", "maps\\e1m1.bsp"},    {"grunt.mdl", "progs\\grunt.mdl"},
        {"conback.lmp", "gfx\\conback.lmp"}, {"sky.pcx", "env\\sky.pcx"},       {"sky.TGA", "env\\sky.TGA"},
        {"rock.wal", "textures\\rock.wal"},  {"demo1.dm2", "demos\\demo1.dm2"}, {"readme.txt", "readme.txt"},
        {"grunt.cog", "grunt.cog"},
    };
    for (const auto& [name, expected] : pak)
        EXPECT_EQ(PAKSubdirFor(name), expected) << name;
}

class ExpandAddListTest : public ::testing::Test {
protected:
    // Makes the missing parent directories too and returns the full path, so a test can build its
    // tree and its argument list in one expression.
    std::string File(const std::string& relative, const std::string& data = "x")
    {
        fs::path path = dir.Path() / relative;
        fs::create_directories(path.parent_path());
        WriteFile(path.string(), data);
        return path.string();
    }
    TTempDir dir;
};

TEST_F(ExpandAddListTest, TheSameNameTwiceKeepsTheFirstSpellingAndTheLastFile)
{
    std::string first = File("x/door.cog");
    std::string second = File("y/Door.COG");
    // Both paths become the same name once case is ignored, cog\door.cog and cog\Door.COG. The
    // later path wins the data, but the name already in the list stays as it was spelled.
    std::vector<TAddItem> items = ExpandAddList({first, second}, ckGOB2);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Name, "cog\\door.cog");
    EXPECT_EQ(items[0].DiskPath, second);
}

TEST_F(ExpandAddListTest, FilesGetTheKindsSubdirectoryAndComeSortedIgnoringCase)
{
    // Given as b, A, grunt, C. A byte-wise sort would put C.txt before b.txt, because capitals
    // have the lower codes.
    std::vector<std::string> files = {File("b.txt"), File("A.txt"), File("grunt.mdl"), File("C.txt")};
    EXPECT_EQ(NamesOf(ExpandAddList(files, ckPAK)), (Strings{"A.txt", "b.txt", "C.txt", "progs\\grunt.mdl"}));
    // The same files under GOB get no type directory, so grunt.mdl stays bare where PAK makes it
    // progs\grunt.mdl.
    EXPECT_EQ(NamesOf(ExpandAddList(files, ckGOB)), (Strings{"A.txt", "b.txt", "C.txt", "grunt.mdl"}));
    EXPECT_EQ(NamesOf(ExpandAddList({File("menu.uni")}, ckGOO)), Strings{"ui\\menu.uni"});
}

TEST_F(ExpandAddListTest, AnAddIntoADirectoryPutsFilesAndFoldersBelowIt)
{
    std::vector<std::string> paths = {File("grunt.mdl"), File("B.txt"), (dir.Path() / "mod").string()};
    // Made after the path list but before the first expansion, which is early enough: the
    // directory is read when the list is expanded.
    File("mod/sub/a.txt");
    // The type's own directory gives way to the one chosen.
    EXPECT_EQ(NamesOf(ExpandAddListInto(paths, "maps\\e1")),
              (Strings{"maps\\e1\\B.txt", "maps\\e1\\grunt.mdl", "maps\\e1\\mod\\sub\\a.txt"}));
    // An empty target is the root of the container, and it still turns the type directories off:
    // grunt.mdl does not become progs\grunt.mdl. The folder mod keeps its own name with either
    // target.
    EXPECT_EQ(NamesOf(ExpandAddListInto(paths, "")), (Strings{"B.txt", "grunt.mdl", "mod\\sub\\a.txt"}));
}

TEST_F(ExpandAddListTest, ADirectoryBringsItsFilesUnderItsOwnNameWithoutKindSubdirectories)
{
    std::string a = File("mods/level1/a.jkl");
    std::string b = File("mods/level1/sub/b.cog");
    // Lies beside level1, so it would show up if a spelling such as level1/sub/.. made the scan
    // start too high.
    File("mods/other.cog");
    std::string level1 = (dir.Path() / "mods" / "level1").string();
    // Four spellings of one directory. The text after the last slash would be level1, nothing, two
    // dots or one dot, so the name in the container cannot simply be cut from the end of the path.
    for (const std::string& spelling : {level1, level1 + "/", level1 + "/sub/..", level1 + "/."}) {
        SCOPED_TRACE(spelling);
        std::vector<TAddItem> items = ExpandAddList({spelling}, ckGOB2);
        ASSERT_EQ(NamesOf(items), (Strings{"level1\\a.jkl", "level1\\sub\\b.cog"}));
        // The disk path may keep the spelling it was given, with dots in it, so the files are
        // compared by identity and not as strings.
        EXPECT_TRUE(fs::equivalent(items[0].DiskPath, a));
        EXPECT_TRUE(fs::equivalent(items[1].DiskPath, b));
    }
}

TEST_F(ExpandAddListTest, ADirectoryLinkBackToItsParentIsNotFollowedForever)
{
    QUIVER_SKIP_ON_WINDOWS("making a symbolic link needs a privilege there");
    File("top/a.txt");
    File("top/inner/b.txt");
    // Seen from inner, the link leads to top, so following it blindly would give top, inner, loop,
    // inner, loop without end.
    fs::create_directory_symlink("..", dir.Path() / "top" / "inner" / "loop");
    // Links as such are not refused: this one does not lead back to a parent, so it is followed,
    // and c.txt appears under the name of the link, not of its target. The target is made only on
    // the next line, which a symbolic link allows.
    fs::create_directory_symlink(dir.Path() / "elsewhere", dir.Path() / "top" / "linked");
    File("elsewhere/c.txt");
    EXPECT_EQ(NamesOf(ExpandAddList({(dir.Path() / "top").string()}, ckPAK)),
              (Strings{"top\\a.txt", "top\\inner\\b.txt", "top\\linked\\c.txt"}));
}

TEST_F(ExpandAddListTest, WhatIsNeitherAFileNorADirectoryIsSkippedWithAWarning)
{
#ifdef _WIN32
    GTEST_SKIP() << "Not on Windows: it has no FIFOs";
#else
    test::TNoticeRecorder notices;
    std::string kept = File("mods/a.txt");
    std::string inside = (dir.Path() / "mods" / "pipe").string();
    std::string given = (dir.Path() / "fifo").string();
    // One FIFO is met while scanning a directory and the other is given by itself, so both ways
    // into the list are covered.
    ASSERT_EQ(::mkfifo(inside.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(given.c_str(), 0600), 0);
    std::vector<TAddItem> items = ExpandAddList({(dir.Path() / "mods").string(), given}, ckGOB);
    EXPECT_EQ(NamesOf(items), Strings{"mods\\a.txt"});
    // Both skips share one notice, a line for each in the order they were met, so a directory full
    // of such files does not bring up a notice for each.
    ASSERT_EQ(notices.Notices.size(), 1u);
    EXPECT_EQ(notices.Notices[0].Caption, "Warning");
    EXPECT_EQ(notices.Notices[0].Text, inside + " is neither a file nor a directory; it was skipped\r\n" + given +
                                           " is neither a file nor a directory; it was skipped\r\n");
    // Should one be read after all, it fails at once rather than wait for a writer.
    EXPECT_THROW(OpenFileByPath(given), EQuiverError);
#endif
}

TEST_F(ExpandAddListTest, AnUnreadableDirectoryFailsWithItsName)
{
    TAddList list;
    try {
        // Joining with an empty path gives the directory a trailing separator, which the scanner
        // needs because it is handed the base and the name below it as two parts.
        list.ScanAddDirectory((dir.Path() / "").string(), "missing");
        FAIL() << "no error";
    } catch (const EQuiverError& error) {
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix. The reason after the colon is left open and printed if the test fails.
        EXPECT_EQ(std::string(error.what()).rfind("Cannot read the directory " + dir.File("missing") + ": ", 0), 0u)
            << error.what();
    }
}

TRebuildList AddItems(const TContainerFile& container, const std::vector<TAddItem>& added)
{
    return MakeAddRebuildList(container, added);
}

TEST(MakeAddRebuildList, KeptEntriesInOrderThenTheNewOnesMatchedByFileNameWhenFlat)
{
    TTempDir dir;
    // Built flat, so only the part after the last separator is matched: a.txt takes out A.TXT, and
    // sub\b.bm takes out B.BM although its directory has no counterpart.
    WriteFile(dir.File("dark.gob"),
              BuildTestContainer({{"TEXT.MSG", "t"}, {"A.TXT", "a"}, {"B.BM", "b"}, {"C.PAL", "c"}}, false));
    auto container = OpenTestContainer(dir.File("dark.gob"));
    TRebuildList list = AddItems(*container,
                                 {{"a.txt", "/in/a.txt"}, {"new.txt", "/in/new.txt"}, {"sub\\b.bm", "/in/sub/b.bm"}});
    EXPECT_EQ(NamesOf(list), (Strings{"TEXT.MSG", "C.PAL", "a.txt", "new.txt", "sub\\b.bm"}));
    // A kept entry points at the container's own record. TEXT.MSG was record 0 and C.PAL record 3,
    // now second because the two between them were replaced. An added entry has a null Info
    // instead.
    EXPECT_EQ(list[0].Info, container->Files().Info(0));
    EXPECT_EQ(list[1].Info, container->Files().Info(3));
    EXPECT_EQ(list[2].Info, nullptr);
    EXPECT_EQ(list[4].SourcePath, "/in/sub/b.bm");
}

TEST(MakeAddRebuildList, WithDirectoriesTheWholeNameMustMatch)
{
    TTempDir dir;
    WriteFile(dir.File("jk.goo"), BuildTestContainer({{"b.bm", "b"}, {"ui\\bm\\x.bm", "x"}}, true));
    auto container = OpenTestContainer(dir.File("jk.goo"));
    // UI\BM\X.BM equals the stored name when case is ignored, so it replaces that entry and brings
    // its own spelling. sub\b.bm leaves b.bm alone, since the directory is now part of the name.
    EXPECT_EQ(NamesOf(AddItems(*container, {{"UI\\BM\\X.BM", "/in/x.bm"}, {"sub\\b.bm", "/in/b.bm"}})),
              (Strings{"b.bm", "UI\\BM\\X.BM", "sub\\b.bm"}));
}

TEST(MakeAddRebuildList, EachNewNameTakesOutOneEntryOfThatName)
{
    TTempDir dir;
    WriteFile(dir.File("dark.gob"), BuildTestContainer({{"X.TXT", "1"}, {"Y.TXT", "y"}, {"x.txt", "2"}}, false));
    auto container = OpenTestContainer(dir.File("dark.gob"));
    // The container holds the same name twice, X.TXT and x.txt. One added name takes out the
    // first, record 0, and the second survives as record 2.
    TRebuildList one = AddItems(*container, {{"x.TXT", "/in/x.TXT"}});
    EXPECT_EQ(NamesOf(one), (Strings{"Y.TXT", "x.txt", "x.TXT"}));
    EXPECT_EQ(one[1].Info, container->Files().Info(2));
    // Two added items with the same file name take out one entry each, so neither old copy is
    // left. They do not replace each other, because their full names differ.
    EXPECT_EQ(NamesOf(AddItems(*container, {{"a\\x.txt", "/a/x.txt"}, {"b\\X.txt", "/b/X.txt"}})),
              (Strings{"Y.TXT", "a\\x.txt", "b\\X.txt"}));
}

TEST(MakeAddFilesRebuildList, ReplacesInPlaceByFileNameAndAppendsTheRest)
{
    TTempDir dir;
    WriteFile(dir.File("dark.gob"), BuildTestContainer({{"A.TXT", "a"}, {"TEXT.MSG", "t"}, {"B.BM", "b"}}, false));
    auto container = OpenTestContainer(dir.File("dark.gob"));
    // Here a match keeps its place, where MakeAddRebuildList moves it to the end. Both spellings
    // of text.msg hit the entry at index 1, and the later path gives it both name and data. The
    // two new.txt match no old entry and are not matched with each other, so both are appended.
    TRebuildList list = MakeAddFilesRebuildList(*container, {"/x/text.msg", "/y/Text.Msg", "/x/new.txt", "/y/new.txt"});
    EXPECT_EQ(NamesOf(list), (Strings{"A.TXT", "Text.Msg", "B.BM", "new.txt", "new.txt"}));
    EXPECT_EQ(list[0].Info, container->Files().Info(0));
    EXPECT_EQ(list[1].Info, nullptr);
    EXPECT_EQ(list[1].SourcePath, "/y/Text.Msg") << "the later file wins the entry";
    EXPECT_EQ(list[4].SourcePath, "/y/new.txt");
}

TEST(MakeDeleteRebuildList, RemovesByRecordNotByName)
{
    TTempDir dir;
    WriteFile(dir.File("dark.gob"), BuildTestContainer({{"A.TXT", "1"}, {"B.BM", "b"}, {"a.txt", "2"}}, false));
    auto container = OpenTestContainer(dir.File("dark.gob"));
    // A record the container does not own. It stands in the delete list beside a real one and must
    // take nothing out.
    TFileInfo foreign(0, 0);
    // Record 2 is a.txt. A.TXT at record 0 has the same name when case is ignored, and has to
    // stay.
    TRebuildList list = MakeDeleteRebuildList(*container, {container->Files().Info(2), &foreign});
    EXPECT_EQ(NamesOf(list), (Strings{"A.TXT", "B.BM"}));
    EXPECT_EQ(list[0].Info, container->Files().Info(0));
    EXPECT_TRUE(MakeDeleteRebuildList(
                    *container, {container->Files().Info(0), container->Files().Info(1), container->Files().Info(2)})
                    .Empty());
}

TEST(MoveAndRename, TargetDirectoryJoinsEachListedName)
{
    TFileInfo a(1, 0), b(2, 1);
    const std::pair<const char*, Strings> cases[] = {
        {"", {"x.wav", "y.wav"}},
        {"sound", {"sound\\x.wav", "sound\\y.wav"}},
        {"sound\\", {"sound\\x.wav", "sound\\y.wav"}},
        {"a\\b", {"a\\b\\x.wav", "a\\b\\y.wav"}},
    };
    for (const auto& [directory, expected] : cases) {
        std::vector<TRenameItem> list = MakeMoveRenameList(directory, {{"x.wav", &a}, {"y.wav", &b}});
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ((Strings{list[0].NewName, list[1].NewName}), expected) << directory;
        EXPECT_EQ(list[1].Info, &b);
    }
    EXPECT_TRUE(MakeMoveRenameList("sound", {}).empty());

    EXPECT_EQ(PathJoin("", "x.wav"), "x.wav");
    EXPECT_EQ(PathJoin("sound", "x.wav"), "sound\\x.wav");
    EXPECT_EQ(PathJoin("sound\\", "x.wav"), "sound\\x.wav");
    EXPECT_EQ(PathJoin("", "sub\\x.wav"), "sub\\x.wav");
}

TEST(ContainerKind, IsTheKindTheOpenerChose)
{
    TTempDir dir;
    WriteFile(dir.File("q.pak"), BuildTestContainer({{"a.txt", "a"}}, true));
    WriteFile(dir.File("jk.goo"), BuildTestContainer({{"a.txt", "a"}}, true));
    // Gives the opener the test reader for both kinds, so it can open the test format under either
    // file name.
    test::TReaderOverride pak(ckPAK, test::OpenTestContainer);
    test::TReaderOverride goo(ckGOO, test::OpenTestContainer);
    EXPECT_EQ(CreateContainer(dir.File("q.pak"))->Kind(), ckPAK);
    EXPECT_EQ(CreateContainer(dir.File("jk.goo"))->Kind(), ckGOO);
    // The same reader called directly leaves the kind unset even for a file named q.pak: the kind
    // comes from the opener, not from the reader.
    EXPECT_EQ(OpenTestContainer(dir.File("q.pak"))->Kind(), ckNone);
}

// The window's add and delete, from the disk paths to the file read back.
TEST(EditEndToEnd, AddADirectoryAndFilesThenDeleteEverything)
{
    TTempDir dir;
    std::string path = dir.File("jk.goo");
    WriteFile(path, BuildTestContainer({{"cog\\door.cog", "old door"}, {"x.txt", "x"}}, true));
    fs::create_directories(dir.Path() / "mods" / "level1" / "sub");
    WriteFile(dir.File("mods/level1/a.jkl"), "level");
    WriteFile(dir.File("mods/level1/sub/b.cog"), "cog b");
    // Given by itself, this file gets the GOO prefix and becomes cog\Door.COG, which matches the
    // stored cog\door.cog. The files from level1 get no prefix, so b.cog stays under level1\sub.
    WriteFile(dir.File("Door.COG"), "new door");
    test::TReaderOverride reader(ckGOO, test::OpenTestContainer);
    auto container = CreateContainer(path);

    std::vector<TAddItem> added = ExpandAddList({dir.File("mods/level1"), dir.File("Door.COG")}, container->Kind());
    RebuildContainer(*container, MakeAddRebuildList(*container, added));
    EXPECT_EQ(ReadTestContainer(path), (std::vector<TTestEntry>{{"x.txt", "x"},
                                                                {"cog\\Door.COG", "new door"},
                                                                {"level1\\a.jkl", "level"},
                                                                {"level1\\sub\\b.cog", "cog b"}}));

    // Reads the listing of the rebuilt file, so that the records gathered below are those of its
    // four entries and not of the two the container had before.
    container->Reload();
    std::vector<const TFileInfo*> all;
    for (const TFileEntry& entry : container->Files())
        all.push_back(entry.Info);
    RebuildContainer(*container, MakeDeleteRebuildList(*container, all));
    // Deleting everything must leave the very bytes of a container built with no entries, not just
    // a file that lists none.
    EXPECT_EQ(ReadFile(path), BuildTestContainer({}, true));
}

// Adding ten thousand files to a hundred thousand entries must cost the copying only:
// with a quadratic match or sort this takes minutes instead of a second.
TEST(EditLists, ScaleToLargeContainers)
{
    TTempDir dir;
    std::vector<TTestEntry> entries;
    // Spreads the names over 300 directories; entry 310, for example, is d10\f310.dat.
    for (int i = 0; i < 100000; ++i)
        entries.push_back({"d" + std::to_string(i % 300) + "\\f" + std::to_string(i) + ".dat", ""});
    WriteFile(dir.File("big.pak"), BuildTestContainer(entries, true));
    auto container = OpenTestContainer(dir.File("big.pak"));

    TAddList added;
    // Counts down so that the items do not arrive in order. Item i names entry ten times i in
    // capitals: i = 31 gives D10\F310.DAT, which matches d10\f310.dat only when case is ignored.
    for (int i = 10000; i-- > 0;)
        added.AddListPair("/in/" + std::to_string(i),
                          "D" + std::to_string(i * 10 % 300) + "\\F" + std::to_string(i * 10) + ".DAT");
    std::vector<TAddItem> sorted = added.TakeSorted();
    ASSERT_EQ(sorted.size(), 10000u);
    EXPECT_EQ(sorted.front().Name, "D0\\F0.DAT");
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                               [](const TAddItem& a, const TAddItem& b) { return CompareText(a.Name, b.Name) < 0; }));

    TRebuildList list = MakeAddRebuildList(*container, sorted);
    ASSERT_EQ(list.Count(), 100000u) << "every new name replaced one entry";
    // Entry 0 was replaced, so entry 1 now leads. The 90000 entries whose number is no multiple of
    // ten fill places 0 to 89999, ending with entry 99999, and the added ones begin at 90000 in
    // their sorted order.
    EXPECT_EQ(list[0].Name, "d1\\f1.dat");
    EXPECT_EQ(list[89999].Info, container->Files().Info(99999));
    EXPECT_EQ(list[90000].Name, "D0\\F0.DAT");
}

}  // namespace
}  // namespace quiver
