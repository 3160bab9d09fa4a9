// End-to-end tests of a container's history through the built quiver-cli: what each
// change keeps, undo, redo, restore, the limits, and the refusals.

#include "cli/CliRunner.h"
#include "support/ContainerBytes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quiver::test {
namespace {

namespace fs = std::filesystem;

// Drives the command-line program on a small WAD in a temporary directory and compares the file,
// byte for byte, with copies taken along the way. The constructor writes the WAD and a text file
// before a test body starts, so the tests share no state. Run starts the program in that directory
// and Succeeds adds a check for exit status 0. Wad and Summaries read back the two things under
// test, the container's bytes and its list of versions. As one run makes a change and a later run
// undoes it, the order of the calls in a test is part of what it checks.
class CliHistoryTest : public ::testing::Test {
protected:
    CliHistoryTest()
    {
        // The order matters to the cases that address entries by index: MAP01 is 0, THINGS 1,
        // P_START 2, WALL 3 and P_END 4.
        WriteFile(
            dir.File("doom.wad"),
            BuildWad(
                {{"MAP01", ""}, {"THINGS", "things"}, {"P_START", ""}, {"WALL", Pattern(3000, 1)}, {"P_END", ""}}));
        original = ReadFile(dir.File("doom.wad"));
        WriteFile(dir.File("new.txt"), "a new lump");
    }

    TRunResult Run(const std::vector<std::string>& args) { return RunQuiverCli(args, dir.Path().string()); }
    void Succeeds(const std::vector<std::string>& args)
    {
        // A failed expectation does not stop the test, so later checks still run against whatever
        // the command left. The arguments must not be empty, since the message names args[0].
        TRunResult result = Run(args);
        EXPECT_EQ(result.Status, 0) << args[0] << ": " << result.Err;
    }
    std::string Wad() { return ReadFile(dir.File("doom.wad")); }
    // The summaries "history" lists, newest first.
    std::vector<std::string> Summaries()
    {
        std::vector<std::string> summaries;
        std::string out = Run({"history", "doom.wad"}).Out;
        for (std::size_t start = 0; start < out.size();) {
            std::size_t end = out.find('\n', start);
            std::string line = out.substr(start, end - start);
            // The summary is the last tab-separated field, so "1", time, size and "deleted THINGS"
            // give "deleted THINGS". A line without a tab is taken whole, because npos + 1 wraps
            // to 0.
            summaries.push_back(line.substr(line.rfind('\t') + 1));
            start = end + 1;
        }
        return summaries;
    }

    TTempDir dir;
    std::string original;
};

// Deleting every entry and adding another used to leave the original in no file at
// all: the backup holds the empty container by then.
TEST_F(CliHistoryTest, DeleteAllAddAndUndoTwiceGiveBackTheOriginal)
{
    // Five names in one run make one version, which is why a single undo further down brings them
    // all back.
    Succeeds({"delete", "doom.wad", "MAP01", "THINGS", "P_START", "WALL", "P_END"});
    const std::string emptied = Wad();
    Succeeds({"add", "doom.wad", "new.txt"});
    EXPECT_EQ(Summaries(), (std::vector<std::string>{"added NEW", "deleted 5 entries"}));

    TRunResult undone = Run({"undo", "doom.wad"});
    EXPECT_EQ(undone.Status, 0) << undone.Err;
    EXPECT_EQ(undone.Out, "undone: added NEW\n");
    // Comparing inside EXPECT_TRUE keeps a failure from printing the binary contents of both
    // containers.
    EXPECT_TRUE(Wad() == emptied);
    EXPECT_EQ(Run({"undo", "doom.wad"}).Out, "undone: deleted 5 entries\n");
    EXPECT_TRUE(Wad() == original);

    // Redo gives the changes back in turn, and an undo of it takes it back again.
    EXPECT_EQ(Run({"redo", "doom.wad"}).Out, "redone: deleted 5 entries\n");
    EXPECT_TRUE(Wad() == emptied);
    // The "redid:" summary shows that a redo is itself recorded as a change, so the next undo
    // takes back the redo.
    EXPECT_EQ(Run({"undo", "doom.wad"}).Out, "undone: redid: deleted 5 entries\n");
    EXPECT_TRUE(Wad() == original);
}

TEST_F(CliHistoryTest, EveryChangingCommandKeepsAVersionNamedForWhatItDid)
{
    WriteFile(dir.File("pak0.pak"), BuildPak({{"maps/e1m1.bsp", "bsp"}, {"progs/a.mdl", "mdl"}}));
    struct TCase {
        std::vector<std::string> Args;
        const char* Container;
        const char* Summary;
    };
    // The cases build on one another. After the add the order is MAP01, THINGS, NEW, P_START,
    // WALL, P_END, so index 1 is still THINGS. WALL2 is then moved to position 0, which is what
    // makes the delete of index 0 remove WALL2. Five of the cases change doom.wad, the number of
    // undos after the loop.
    const TCase cases[] = {
        {{"add", "doom.wad", "new.txt", "--after", "THINGS"}, "doom.wad", "added NEW"},
        {{"rename", "doom.wad", "WALL", "WALL2"}, "doom.wad", "renamed WALL to WALL2"},
        {{"rename", "--index", "1", "doom.wad", "THINGS2"}, "doom.wad", "renamed THINGS to THINGS2"},
        {{"move", "--to-index", "0", "doom.wad", "WALL2"}, "doom.wad", "moved 1 entry to position 0"},
        {{"delete", "--index", "0", "doom.wad"}, "doom.wad", "deleted WALL2"},
        {{"move", "pak0.pak", "gfx", "progs\\a.mdl"}, "pak0.pak", "moved progs\\a.mdl to gfx"},
        {{"new", "pak", "pak0.pak", "--overwrite", "new.txt"}, "pak0.pak", "made anew with 1 entry"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args[0]);
        Succeeds(c.Args);
        std::string history = Run({"history", c.Container}).Out;
        // Looks at the first line alone, as the newest version comes first. The tab in front ties
        // the match to the start of a field.
        EXPECT_TRUE(Contains(history.substr(0, history.find('\n')), std::string("\t") + c.Summary)) << history;
    }
    // Every one of them is taken back, newest first, to the first bytes.
    for (int i = 0; i < 5; ++i)
        Succeeds({"undo", "doom.wad"});
    EXPECT_TRUE(Wad() == original);
    // A sixth undo finds nothing, although five undos ran just before: an undo does not count as a
    // change that a further undo would take back.
    TRunResult none = Run({"undo", "doom.wad"});
    EXPECT_EQ(none.Status, 1);
    EXPECT_TRUE(Contains(none.Err, "has no change to undo")) << none.Err;
}

TEST_F(CliHistoryTest, HistoryListsNewestFirstAndInJson)
{
    // Names come from the container: a control character in one reaches the history.
    WriteFile(dir.File("pak0.pak"), BuildPak({{"a\x1b.txt", "x"}}));
    Succeeds({"delete", "doom.wad", "THINGS"});
    Succeeds({"rename", "pak0.pak", "a\x1b.txt", "ok.txt"});
    std::string plain = Run({"history", "doom.wad"}).Out;
    // number, local time, size, summary
    EXPECT_EQ(plain.substr(0, 2), "1\t");
    // The size listed is that of the version kept, the file as it was before the delete, hence the
    // original's size.
    EXPECT_TRUE(Contains(plain, "\t" + std::to_string(original.size()) + "\tdeleted THINGS\n")) << plain;
    Succeeds({"delete", "doom.wad", "WALL"});
    plain = Run({"history", "doom.wad"}).Out;
    EXPECT_EQ(plain.substr(0, 2), "2\t") << "newest first";
    // Skips past the first newline to the start of the second line, where the older version keeps
    // its number 1.
    EXPECT_EQ(plain.substr(plain.find('\n') + 1, 2), "1\t");
    std::string shown = Run({"history", "pak0.pak"}).Out;
    EXPECT_TRUE(Contains(shown, "\trenamed a?.txt to ok.txt\n")) << "shown as \"?\": " << shown;

    std::string json = Run({"history", "--json", "pak0.pak"}).Out;
    // The 16 characters are the bracket, the newline and the start of the first object up to the
    // space after "1,".
    EXPECT_EQ(json.substr(0, 16), "[\n{\"number\": 1, ") << json;
    // JSON keeps the control character as an escape where the plain list shows "?". The last part
    // checks that the time ends in "Z", as UTC does, directly before the command.
    for (const char* part :
         {"\"summary\": \"renamed a\\u001b.txt to ok.txt\"", "\"kind\": \"records\"", "\"command\": \"rename\"",
          "\"title\": \"Rename of a\\u001b.txt\"", "\"takes_back\": null", "Z\", \"command\""})
        EXPECT_TRUE(Contains(json, part)) << part << " in " << json;
    // The deletes in doom.wad are kept as "whole", while the rename in pak0.pak was kept as
    // "records".
    EXPECT_TRUE(Contains(Run({"history", "--json", "doom.wad"}).Out, "\"kind\": \"whole\""));

    EXPECT_EQ(Run({"history", "new.txt"}).Out, "") << "a file without history has no versions";
    EXPECT_EQ(Run({"history", "--json", "new.txt"}).Out, "[]\n");
}

TEST_F(CliHistoryTest, RestoreTakesAnyVersionAndIsAChangeOfItsOwn)
{
    Succeeds({"delete", "doom.wad", "THINGS"});
    Succeeds({"delete", "doom.wad", "WALL"});
    const std::string withoutBoth = Wad();
    // Version 1 holds the bytes from before the first delete, so restoring it skips over both
    // deletes at once.
    TRunResult restored = Run({"restore", "doom.wad", "1"});
    EXPECT_EQ(restored.Status, 0) << restored.Err;
    EXPECT_EQ(restored.Out, "restored version 1\n");
    EXPECT_TRUE(Wad() == original);
    EXPECT_EQ(Summaries().front(), "restored version 1");
    // Undoing the restore leads back to the state just before it, without both entries, and not to
    // version 2.
    Succeeds({"undo", "doom.wad"});
    EXPECT_TRUE(Wad() == withoutBoth);

    struct TCase {
        std::vector<std::string> Args;
        int Status;
        const char* Error;
    };
    // Status 2 stands for arguments that make no sense on their own, such as version 0 or "x".
    // Status 1 is for a well-formed request the file cannot meet, such as version 99.
    const TCase refusals[] = {
        {{"restore", "doom.wad", "0"}, 2, "versions are numbered from 1"},
        {{"restore", "doom.wad", "x"}, 2, "needs a number"},
        {{"restore", "doom.wad", "99"}, 1, "has no version 99 in its history"},
        {{"restore", "doom.wad"}, 2, ""},
        {{"history", "--clear", "--json", "doom.wad"}, 2, "not both"},
        {{"undo", "doom.wad>THINGS"}, 1, "keeps no history of it"},
        {{"redo", "new.txt"}, 1, "has no undo to redo"},
    };
    for (const TCase& c : refusals) {
        TRunResult result = Run(c.Args);
        EXPECT_EQ(result.Status, c.Status) << c.Args[0] << ' ' << c.Args.back();
        EXPECT_TRUE(Contains(result.Err, c.Error)) << result.Err;
    }
    EXPECT_TRUE(Wad() == withoutBoth) << "a refusal changes nothing";
}

TEST_F(CliHistoryTest, AChangeByAnotherProgramIsUndoneOnlyWhenForced)
{
    Succeeds({"delete", "doom.wad", "THINGS"});
    const std::string edited = BuildWad({{"OTHER", "another program's"}});
    // Written directly, not through the program, so the file no longer matches what the delete
    // left behind.
    WriteFile(dir.File("doom.wad"), edited);
    TRunResult refused = Run({"undo", "doom.wad"});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_TRUE(Contains(refused.Err, "changed by another program since its last change")) << refused.Err;
    EXPECT_TRUE(Wad() == edited);

    Succeeds({"undo", "--force", "doom.wad"});
    EXPECT_TRUE(Wad() == original);
    // What the other program wrote is a version too, which Redo gives back.
    Succeeds({"redo", "doom.wad"});
    // This can work because the forced undo kept the foreign bytes before it replaced them.
    EXPECT_TRUE(Wad() == edited);
}

TEST_F(CliHistoryTest, LimitsDropTheOldestAndClearRemovesAll)
{
    for (const char* name : {"MAP01", "THINGS", "WALL"})
        Succeeds({"delete", "doom.wad", name, "--history-versions", "2"});
    // Three deletes under a limit of 2 push out the oldest, "deleted MAP01".
    EXPECT_EQ(Summaries(), (std::vector<std::string>{"deleted WALL", "deleted THINGS"}));

    // No version at all: nothing is kept, the change still is made.
    Succeeds({"delete", "doom.wad", "P_START", "--history-versions", "0"});
    // A limit of 0 adds no version for this delete and leaves the two already there in place.
    EXPECT_EQ(Summaries().size(), 2u);

    // A version over the size limit stays in the backup alone, and the change says so.
    TRunResult large = Run({"rename", "doom.wad", "P_END", "P_FIN"});
    EXPECT_EQ(large.Status, 0);
    const std::string before = Wad();
    TRunResult over = Run({"add", "doom.wad", "new.txt", "--history-megabytes", "0"});
    EXPECT_EQ(over.Status, 0) << over.Err;
    EXPECT_TRUE(Contains(over.Err, "larger than the history's limit of 0 MB")) << over.Err;
    // The backup holds the bytes from just before the add, and the newest summary is still the
    // rename, so this add can be taken back from the backup but not from the history.
    EXPECT_EQ(ReadFile(dir.File("doom.~wa")), before);
    EXPECT_EQ(Summaries().front(), "renamed P_END to P_FIN");

    TRunResult usage = Run({"add", "doom.wad", "new.txt", "--history-versions", "-1"});
    EXPECT_EQ(usage.Status, 2);

    Succeeds({"history", "--clear", "doom.wad"});
    EXPECT_EQ(Run({"history", "doom.wad"}).Out, "");
    EXPECT_EQ(Run({"undo", "doom.wad"}).Status, 1);
}

}  // namespace
}  // namespace quiver::test
