// End-to-end tests of the reading commands: the built quiver-cli runs on containers
// written into a temporary directory.

#include "cli/CliRunner.h"
#include "support/CaseFoldingMount.h"
#include "support/ContainerBytes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace quiver::test {
namespace {

namespace fs = std::filesystem;

// Each test follows the same path: it writes container bytes into its own temporary directory,
// runs the real program there as a separate command, and compares exit status, standard output,
// standard error and the files left on disk. GoogleTest builds a new fixture object for each test,
// so names such as dark.gob or out can recur between tests without clashing. Within one test the
// files persist from run to run, and several tests depend on that order.
class CliTest : public ::testing::Test {
protected:
    // The directory goes along as the working directory, which is why tests can pass bare names
    // such as "dark.gob" or "-C out" and find the results again through Read.
    TRunResult Run(const std::vector<std::string>& args) { return RunQuiverCli(args, dir.Path().string()); }
    void Write(const std::string& name, const std::string& bytes) { WriteFile(dir.File(name), bytes); }
    std::string Read(const std::string& name) { return ReadFile(dir.File(name)); }

    TTempDir dir;
};

TEST_F(CliTest, WrongUsageExitsWithTwoAndHelpWithZero)
{
    struct Case {
        std::vector<std::string> Args;
        int Status;
        const char* Err;  // a part of standard error, "" for none expected
    };
    // "--index -1" pins down that the word after --index is taken as its value and not as another
    // option: the complaint is about the number, not about an unknown option.
    const Case cases[] = {
        {{}, 2, "quiver-cli: no command given"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {{"list", "--bogus", "x.gob"}, 2, "unknown option --bogus"},
        {{"info"}, 2, "missing operand"},
        {{"info", "a.gob", "b.gob"}, 2, "unexpected operand 'b.gob'"},
        {{"info", "--json=yes", "a.gob"}, 2, "option --json takes no value"},
        {{"cat", "--index", "first", "a.gob"}, 2, "--index needs a number"},
        {{"cat", "--index", "-1", "a.gob"}, 2, "--index needs a number"},
        {{"cat", "a.gob"}, 2, "'CONTAINER>NAME'"},
        {{"extract", "a.gob", "-C"}, 2, "option -C needs a value"},
        {{"list", "--help"}, 0, ""},
    };
    for (const Case& c : cases) {
        TRunResult result = Run(c.Args);
        // front() on an empty vector is undefined, and the first case has no arguments at all, so
        // it needs a label of its own.
        std::string label = c.Args.empty() ? "(none)" : c.Args.front();
        EXPECT_EQ(result.Status, c.Status) << label << ": " << result.Err;
        EXPECT_TRUE(Contains(result.Err, c.Err)) << label << ": " << result.Err;
        if (c.Status == 2) {
            EXPECT_TRUE(Contains(result.Err, "--help")) << "a usage error points to the help";
        }
    }
}

TEST_F(CliTest, HelpAndVersion)
{
    TRunResult help = Run({"--help"});
    EXPECT_EQ(help.Status, 0);
    for (const char* command : {"info", "list", "cat", "extract", "check", "add", "delete", "rename", "move", "new"}) {
        // The two spaces before and one after tie the match to a row of the command table, so a
        // command's name inside running text does not count.
        EXPECT_TRUE(Contains(help.Out, std::string("  ") + command + " ")) << command;
        TRunResult own = Run({command, "--help"});
        EXPECT_EQ(own.Status, 0) << command;
        // rfind with position 0 can match at the very start or not at all, which makes it a prefix
        // test: the usage line has to be the first thing printed.
        EXPECT_EQ(own.Out.rfind(std::string("Usage: quiver-cli ") + command, 0), 0u) << command;
    }
    TRunResult version = Run({"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out.rfind("quiver-cli ", 0), 0u);
}

// One container together with what each reading command should say about it. Bytes is written to
// disk as it stands; the other fields are the expected answers, so a change to one side needs the
// other changed too.
struct TKindCase {
    const char* File;
    std::string Bytes;
    const char* Kind;
    bool Writable;
    bool CanRename;
    // Counts every folder on the way to an entry, not just those that hold files. The has_dirs
    // line is derived from it as Dirs > 0.
    std::size_t Dirs;
    std::vector<TNamedData> Entries;  // as listed: full names with "\"
};

// Builds one sample for each container kind, plus one set of bytes under two file names. Where the
// format allows, the entries include an empty one and one of 70000 bytes, so both ends of the copy
// loop are run.
std::vector<TKindCase> EveryKind()
{
    const std::string big = Pattern(70000, 1);  // more than two copy chunks
    std::vector<TKindCase> cases;
    std::vector<TNamedData> gob = {{"TEXT.MSG", Pattern(100)}, {"LOGO.BM", big}, {"EMPTY.TXT", ""}};
    cases.push_back({"dark.gob", BuildGob(gob), "GOB", true, true, 0, gob});
    std::vector<TNamedData> lfd = {{"logo.ANIM", Pattern(300)}, {"credits.TEXT", big}};
    cases.push_back({"dark.lfd", BuildLfd(lfd), "LFD", true, false, 0, lfd});
    std::vector<TNamedData> lab = {{"intro.nwx", Pattern(50)}, {"a long name.txt", big}};
    cases.push_back({"olwest.lab", BuildLab(lab), "LAB", true, false, 0, lab});
    std::vector<TNamedData> wad = {{"E1M1", ""}, {"THINGS", Pattern(120)}, {"PLAYPAL", big}};
    cases.push_back({"doom.wad", BuildWad(wad, "IWAD"), "WAD", true, true, 0, wad});
    // Three folders come from these names: cog, 3do and 3do\mat. 3do counts although no file lies
    // directly in it.
    std::vector<TNamedData> gob2 = {{"cog\\door.cog", Pattern(10)}, {"3do\\mat\\floor.mat", big}, {"jk.txt", "x"}};
    // The same bytes appear as .goo here and as .gob in the next case, while dark.gob above is
    // expected to be plain "GOB". So the kind reported for a .gob file has to come from its
    // content, not from its extension.
    cases.push_back({"jk.goo", BuildGob2(gob2), "GOB 2.0", true, true, 3, gob2});
    cases.push_back({"res.gob", BuildGob2(gob2), "GOB 2.0", true, true, 3, gob2});
    // Names are stored with "/" in this format but listed with "\", so the bytes and the expected
    // entries need separate lists. The sizes and data must stay equal in both.
    std::vector<TNamedData> pakStored = {{"maps/e1m1.bsp", Pattern(64)}, {"progs/grunt.mdl", big}, {"readme.txt", ""}};
    std::vector<TNamedData> pak = {{"maps\\e1m1.bsp", Pattern(64)}, {"progs\\grunt.mdl", big}, {"readme.txt", ""}};
    cases.push_back({"pak0.pak", BuildPak(pakStored), "PAK", true, true, 2, pak});
    std::vector<TNamedData> wad2 = {{"conback", Pattern(64)}, {"+0water", big}, {"palette", ""}};
    cases.push_back({"gfx.wad",
                     BuildWad2({{"conback", Pattern(64), 0x42}, {"+0water", big, 0x44}, {"palette", "", 0x40}}), "WAD2",
                     true, true, 0, wad2});
    std::vector<TNamedData> wad3 = {{"{FENCE", Pattern(64)}, {"!WATER", big}};
    cases.push_back({"halflife.wad", BuildWad2({{"{FENCE", Pattern(64), 0x43}, {"!WATER", big, 0x43}}, "WAD3"), "WAD3",
                     true, true, 0, wad3});
    return cases;
}

// Takes each sample through info, list, cat and extract in turn, comparing whole outputs rather
// than parts of them. A new line or a changed field order in info or list therefore fails here.
TEST_F(CliTest, EveryKindIsListedReadAndExtracted)
{
    for (const TKindCase& c : EveryKind()) {
        SCOPED_TRACE(c.File);
        Write(c.File, c.Bytes);

        TRunResult info = Run({"info", c.File});
        EXPECT_EQ(info.Status, 0) << info.Err;
        auto yesNo = [](bool b) { return b ? "yes" : "no"; };
        // Size is that of the whole container file, taken from the bytes written, and not the sum
        // of the entries.
        EXPECT_EQ(info.Out, std::string("kind: ") + c.Kind + "\nentries: " + std::to_string(c.Entries.size()) +
                                "\ndirs: " + std::to_string(c.Dirs) + "\nsize: " + std::to_string(c.Bytes.size()) +
                                "\nwritable: " + yesNo(c.Writable) + "\ncan_rename: " + yesNo(c.CanRename) +
                                "\nhas_dirs: " + yesNo(c.Dirs > 0) + "\n");
        TRunResult json = Run({"info", "--json", c.File});
        auto trueFalse = [](bool b) { return b ? "true" : "false"; };
        EXPECT_EQ(json.Out,
                  std::string("{\"kind\": \"") + c.Kind + "\", \"entries\": " + std::to_string(c.Entries.size()) +
                      ", \"dirs\": " + std::to_string(c.Dirs) + ", \"size\": " + std::to_string(c.Bytes.size()) +
                      ", \"writable\": " + trueFalse(c.Writable) + ", \"can_rename\": " + trueFalse(c.CanRename) +
                      ", \"has_dirs\": " + trueFalse(c.Dirs > 0) + "}\n");

        // A plain listing has one line for each entry, in stored order: size, tab, full name. For
        // dark.gob it begins "100\tTEXT.MSG\n".
        std::string listing;
        for (const TNamedData& entry : c.Entries)
            listing += std::to_string(entry.Data.size()) + "\t" + std::string(entry.Name) + "\n";
        TRunResult list = Run({"list", c.File});
        EXPECT_EQ(list.Status, 0);
        EXPECT_EQ(list.Out, listing);

        for (std::size_t i = 0; i < c.Entries.size(); ++i) {
            // No name occurs twice within a sample, so reading by name and by index must give the
            // same bytes. Indexes count from 0 in listing order.
            EXPECT_EQ(Run({"cat", c.File, c.Entries[i].Name}).Out, c.Entries[i].Data) << c.Entries[i].Name;
            EXPECT_EQ(Run({"cat", "--index", std::to_string(i), c.File}).Out, c.Entries[i].Data);
        }

        std::string out = std::string("out-") + c.File;
        // The target has to exist beforehand, as extract refuses a missing one. Naming it after
        // the container keeps the samples apart, including the two that hold identical entries.
        fs::create_directory(dir.Path() / out);
        TRunResult extract = Run({"extract", c.File, "-C", out});
        EXPECT_EQ(extract.Status, 0) << extract.Err;
        EXPECT_EQ(extract.Err, "") << "no progress line when standard error is not a terminal";
        for (const TNamedData& entry : c.Entries) {
            std::string path = entry.Name;
            // Folders in listed names become real directories on disk: "3do\mat\floor.mat" from
            // jk.goo is read back from out-jk.goo/3do/mat/floor.mat.
            std::replace(path.begin(), path.end(), '\\', '/');
            EXPECT_EQ(Read(out + "/" + path), entry.Data) << entry.Name;
        }
    }
}

TEST_F(CliTest, ListJsonGivesIndexNameSizeAndOffsetExactly)
{
    // The offsets follow from the layout: the data starts after an 8-byte header, so the first
    // entry lies at 8 and the second at 8 + 3 = 11. The second name holds a quote and a backslash,
    // the two characters that JSON must escape even though they are printable.
    Write("dark.gob", BuildGob({{"A.TXT", "abc"}, {"B\"\\.TXT", "de"}}));
    EXPECT_EQ(Run({"list", "--json", "dark.gob"}).Out,
              "[\n{\"index\": 0, \"name\": \"A.TXT\", \"size\": 3, \"offset\": 8},\n"
              "{\"index\": 1, \"name\": \"B\\\"\\\\.TXT\", \"size\": 2, \"offset\": 11}\n]\n");
    // An empty container is still valid: JSON gives an empty array on one line, without the line
    // breaks used around entries, and the plain listing prints nothing.
    Write("empty.gob", BuildGob({}));
    EXPECT_EQ(Run({"list", "--json", "empty.gob"}).Out, "[]\n");
    EXPECT_EQ(Run({"list", "empty.gob"}).Out, "");
}

// A stored name may hold any byte. Printed raw, a line feed would split one entry into two lines
// and an escape sequence would reach the terminal.
TEST_F(CliTest, NamesWithControlOrHighBytesStayOnOneLine)
{
    Write("odd.pak", BuildPak({{"a\nb\x1b[2J", "x"}, {"caf\xe9.txt", "y"}}));
    // In the plain listing each control byte becomes one "?", while the high byte 0xE9 passes
    // through unchanged.
    EXPECT_EQ(Run({"list", "odd.pak"}).Out, "1\ta?b?[2J\n1\tcaf\xe9.txt\n");
    EXPECT_EQ(Run({"list", "--json", "odd.pak"}).Out,
              "[\n{\"index\": 0, \"name\": \"a\\u000ab\\u001b[2J\", \"size\": 1, \"offset\": 12},\n"
              "{\"index\": 1, \"name\": \"caf\\u00e9.txt\", \"size\": 1, \"offset\": 13}\n]\n");
    // A LAB name has no length limit: one longer than the output's buffer goes out whole
    // and as plain, between two that fill the buffer's ends.
    std::string longName = std::string(70000, 'n') + "\r.txt";
    std::string many(40000, 'm');
    // The data lengths 1, 2 and 3 tell the three lines apart, so a name put out in the wrong order
    // or twice would show.
    Write("long.lab", BuildLab({{many, "1"}, {longName, "22"}, {many, "333"}}));
    EXPECT_EQ(Run({"list", "long.lab"}).Out,
              "1\t" + many + "\n2\t" + std::string(70000, 'n') + "?.txt\n3\t" + many + "\n");
    // Names are looked through eight bytes at a time: a control byte in any place of a
    // word or of the rest is found, and the bytes next to the control range are kept.
    // (Octal escapes: three digits at most, so a digit may follow.)
    struct Case {
        std::string Name;
        std::string Listed;
    };
    // The control byte sits in turn at index 16 (past two full words), 8 (first of the second
    // word), 7 (last of the first), 0 and 15. The row with \x80 and \xff expects no change: space,
    // "~", 0x80 and 0xFF are the nearest values outside the replaced ones.
    const Case cases[] = {
        {"0123456789abcdef\x7f", "0123456789abcdef?"},
        {"01234567\0379abcdef", "01234567?9abcdef"},
        {"0123456\x01", "0123456?"},
        {"\1771234567", "?1234567"},
        {"01234567 9ab\x80\xff~~", "01234567 9ab\x80\xff~~"},
        {"0123456789abcde\t", "0123456789abcde?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Listed);
        // LAB serves here because its names have no length limit, so a 17-byte name is stored
        // whole.
        Write("one.lab", BuildLab({{c.Name, "x"}}));
        EXPECT_EQ(Run({"list", "one.lab"}).Out, "1\t" + c.Listed + "\n");
    }
}

// Covers how masks are matched, and how differently list and extract treat a mask without a match.
TEST_F(CliTest, MasksSelectByFullNameIgnoringCase)
{
    // The sizes 1 to 4 identify the entries in the listings below.
    Write("pak0.pak",
          BuildPak(
              {{"maps/e1m1.bsp", "1"}, {"progs/grunt.mdl", "22"}, {"progs/ogre.MDL", "333"}, {"readme.txt", "4444"}}));
    struct Case {
        std::vector<std::string> Masks;
        const char* Listing;
    };
    // "*" also matches across "\", so "*.mdl" finds files inside folders, but a bare "e1m1.bsp"
    // does not match maps\e1m1.bsp. A semicolon joins several masks in one argument. The output
    // keeps the container's order and not that of the masks: with "readme.txt" given before
    // "*ogre*", the ogre line still comes first.
    const Case cases[] = {
        {{"*.mdl"}, "2\tprogs\\grunt.mdl\n3\tprogs\\ogre.MDL\n"},
        {{"MAPS\\*;*.TXT"}, "1\tmaps\\e1m1.bsp\n4\treadme.txt\n"},
        {{"readme.txt", "*ogre*"}, "3\tprogs\\ogre.MDL\n4\treadme.txt\n"},
        {{"e1m1.bsp"}, ""},
        {{"*"}, "1\tmaps\\e1m1.bsp\n2\tprogs\\grunt.mdl\n3\tprogs\\ogre.MDL\n4\treadme.txt\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"list", "pak0.pak"};
        args.insert(args.end(), c.Masks.begin(), c.Masks.end());
        TRunResult result = Run(args);
        // list exits with 0 even when nothing matches, as the "e1m1.bsp" case shows.
        EXPECT_EQ(result.Status, 0) << c.Masks.front();
        EXPECT_EQ(result.Out, c.Listing) << c.Masks.front();
    }

    fs::create_directory(dir.Path() / "out");
    // One mask matches and the other does not. The matching entries must still be written although
    // the exit status is 1.
    TRunResult extract = Run({"extract", "pak0.pak", "-C", "out", "*.MDL", "nothing*"});
    EXPECT_EQ(extract.Status, 1) << "a mask that matches nothing is reported";
    EXPECT_TRUE(Contains(extract.Err, "No entry matches nothing*")) << extract.Err;
    EXPECT_EQ(Read("out/progs/grunt.mdl"), "22");
    EXPECT_EQ(Read("out/progs/ogre.MDL"), "333");
    EXPECT_FALSE(fs::exists(dir.Path() / "out/readme.txt"));
    // Folders are made for the entries being extracted, so one whose files were all left out must
    // not appear as an empty directory.
    EXPECT_FALSE(fs::exists(dir.Path() / "out/maps"));
}

// Repeated names are normal in a WAD, where each map brings its own THINGS. Extraction numbers the
// later ones with ~1, ~2 and so on, and treats names that differ in case as equal.
TEST_F(CliTest, SameNamedEntriesAreAllExtractedUnderDistinctNames)
{
    Write("e1.wad", BuildWad({{"E1M1", ""},
                              {"THINGS", "first"},
                              {"LINEDEFS", "L1"},
                              {"E1M2", ""},
                              {"THINGS", "second"},
                              {"LINEDEFS", "L2"},
                              {"things", "third"}}));
    // The lookup ignores case and takes the first match, so "things" gives entry 1 and not the
    // last entry, although that one is spelled exactly so.
    EXPECT_EQ(Run({"cat", "e1.wad", "things"}).Out, "first") << "by name: the first of equal names";
    EXPECT_EQ(Run({"cat", "--index", "4", "e1.wad"}).Out, "second") << "by index: exactly that entry";
    // Without -C the files go into the working directory.
    TRunResult extract = Run({"extract", "e1.wad"});
    EXPECT_EQ(extract.Status, 0) << extract.Err;
    EXPECT_EQ(Read("THINGS"), "first");
    EXPECT_EQ(Read("THINGS~1"), "second");
    // The third equal name gets number 2 but keeps its own lower-case spelling.
    EXPECT_EQ(Read("things~2"), "third");
    EXPECT_EQ(Read("LINEDEFS"), "L1");
    EXPECT_EQ(Read("LINEDEFS~1"), "L2");

    // A mask does not change the names: the second THINGS is still THINGS~1.
    fs::create_directory(dir.Path() / "only");
    // Numbers are given over the whole container before the mask is applied. That way the same
    // entry lands under the same name whether it is extracted alone or with the rest.
    Run({"extract", "e1.wad", "-C", "only", "THINGS"});
    EXPECT_EQ(Read("only/THINGS~1"), "second");
}

TEST_F(CliTest, EntriesWhoseNamesDifferInCaseAlonePartOnAnExfatTarget)
{
    // exFAT ignores the case of "é" as well as of ASCII letters: without numbering, the
    // second entry would replace the first under --overwrite, and nothing be said.
    QUIVER_SKIP_FOR_WINDOWS_CLI("it extracts onto an exFAT file system mounted here");
    // Mounting may be impossible on the machine at hand. Problem() then says why and the test is
    // skipped rather than failed.
    TCaseFoldingMount exfat;
    if (!exfat.Problem().empty())
        GTEST_SKIP() << "No exFAT target: " << exfat.Problem();
    Write("c.pak", BuildPak({{"sound/caf\xC3\xA9.wav", "first"}, {"sound/CAF\xC3\x89.WAV", "second"}}));
    // --overwrite matters here: without it the second file would at least be stopped as already
    // existing, and the silent loss could not occur.
    TRunResult result = Run({"extract", "--overwrite", "c.pak", "-C", exfat.Path()});
    EXPECT_EQ(result.Status, 0) << result.Err;
    // The number goes before the extension, giving CAFÉ~1.WAV, so the file type survives.
    // Comparing the complete list of paths also shows that nothing else was left behind.
    EXPECT_EQ(PathsBelow(exfat.Path()),
              (std::vector<std::string>{"sound", "sound/CAF\xC3\x89~1.WAV", "sound/caf\xC3\xA9.wav"}));
    EXPECT_EQ(ReadFile(exfat.Path() + "/sound/caf\xC3\xA9.wav"), "first");
    EXPECT_EQ(ReadFile(exfat.Path() + "/sound/CAF\xC3\x89~1.WAV"), "second");
}

TEST_F(CliTest, ExistingFilesAreKeptUnlessOverwriteIsGiven)
{
    Write("dark.gob", BuildGob({{"A.TXT", "from the gob"}, {"B.TXT", "b"}}));
    fs::create_directory(dir.Path() / "out");
    Write("out/A.TXT", "mine");
    // The earlier file is kept and counted as a failure, hence status 1, but it does not stop the
    // run: B.TXT comes after it and is still written.
    TRunResult kept = Run({"extract", "dark.gob", "-C", "out"});
    EXPECT_EQ(kept.Status, 1);
    EXPECT_TRUE(Contains(kept.Err, "A.TXT exists; not overwritten")) << kept.Err;
    EXPECT_EQ(Read("out/A.TXT"), "mine");
    EXPECT_EQ(Read("out/B.TXT"), "b") << "the other entries are still extracted";

    TRunResult replaced = Run({"extract", "--overwrite", "dark.gob", "-C", "out"});
    EXPECT_EQ(replaced.Status, 0) << replaced.Err;
    EXPECT_EQ(Read("out/A.TXT"), "from the gob");
}

// Entry names come from the container and may try to lead out of the target directory. Such
// entries are refused one by one, the rest are extracted, and the run ends with status 1.
TEST_F(CliTest, HostileNamesAreRefusedAndNothingIsWrittenOutsideTheTarget)
{
    // The target lies two levels down so that a name climbing out of it by one step, such as
    // "../escaped.txt", still lands inside the temporary directory, where the sweep at the end
    // finds it.
    fs::create_directories(dir.Path() / "work/out");
    std::string work = dir.File("work");
    auto extractInto = [&](const std::string& container) {
        return RunQuiverCli({"extract", container, "-C", "out"}, work);
    };
    // Counts the refusal messages, so that a test can require one for each bad name instead of at
    // least one in total.
    auto refusals = [](const std::string& err) {
        std::size_t count = 0;
        for (std::size_t at = err.find("Refused to extract"); at != std::string::npos;
             at = err.find("Refused to extract", at + 1))
            ++count;
        return count;
    };

    // Five ways to be refused: a leading "..", an absolute path, a ".." in the middle that climbs
    // out (ok/../../escaped2.txt leaves out by one level), an empty component, and ".." alone. The
    // sixth entry is sound and shows that the run goes on.
    WriteFile(work + "/evil.pak", BuildPak({{"../escaped.txt", "x"},
                                            {"/abs.txt", "x"},
                                            {"ok/../../escaped2.txt", "x"},
                                            {"a//b", "x"},
                                            {"..", "x"},
                                            {"ok/good.txt", "good"}}));
    TRunResult pak = extractInto("evil.pak");
    EXPECT_EQ(pak.Status, 1);
    EXPECT_EQ(refusals(pak.Err), 5u) << pak.Err;
    EXPECT_EQ(ReadFile(work + "/out/ok/good.txt"), "good");

    WriteFile(work + "/evil.gob", BuildGob({{"../esc.txt", "x"}, {"..", "x"}, {"/etc/x", "x"}, {"GOOD.TXT", "g"}}));
    TRunResult gob = extractInto("evil.gob");
    EXPECT_EQ(gob.Status, 1);
    EXPECT_EQ(refusals(gob.Err), 3u) << gob.Err;
    EXPECT_EQ(ReadFile(work + "/out/GOOD.TXT"), "g");

    // An empty name counts as a refusal too, since it names no file: two refusals from three
    // entries.
    WriteFile(work + "/evil.lab",
              BuildLab({{"../../../../../../../tmp/escaped.txt", "x"}, {"", "x"}, {"fine.txt", "f"}}));
    TRunResult lab = extractInto("evil.lab");
    EXPECT_EQ(lab.Status, 1);
    EXPECT_EQ(refusals(lab.Err), 2u) << lab.Err;
    EXPECT_EQ(ReadFile(work + "/out/fine.txt"), "f");

    // Only the target directory received files.
    for (const auto& item : fs::recursive_directory_iterator(dir.Path())) {
        // generic_string gives "/" on each platform, so the prefixes below work on Windows as
        // well. The entries let through are work itself, the target and the three evil.*
        // containers written above.
        std::string relative = fs::relative(item.path(), dir.Path()).generic_string();
        EXPECT_TRUE(relative == "work" || relative.rfind("work/out", 0) == 0 || relative.rfind("work/evil.", 0) == 0)
            << relative;
    }
}

TEST_F(CliTest, SymbolicLinksInsideTheTargetAreNotFollowed)
{
    fs::create_directories(dir.Path() / "out");
    fs::create_directories(dir.Path() / "elsewhere");
    // Two links wait in the target: one in place of a folder that an entry needs, one in place of
    // a file. Following either would write into elsewhere.
    fs::create_directory_symlink(dir.Path() / "elsewhere", dir.Path() / "out/maps");
    WriteFile(dir.File("elsewhere/target.txt"), "keep");
    fs::create_symlink(dir.Path() / "elsewhere/target.txt", dir.Path() / "out/readme.txt");
    Write("pak0.pak", BuildPak({{"maps/e1m1.bsp", "map"}, {"readme.txt", "new"}, {"progs/ok.mdl", "ok"}}));

    // With --overwrite, a refusal here cannot be put down to the rule that existing files are
    // kept: links are refused even when replacing is allowed.
    TRunResult result = Run({"extract", "pak0.pak", "-C", "out", "--overwrite"});
    EXPECT_EQ(result.Status, 1);
    EXPECT_TRUE(Contains(result.Err, LinkNotFollowed())) << result.Err;
    EXPECT_FALSE(fs::exists(dir.Path() / "elsewhere/e1m1.bsp"));
    // Had the link been followed, the entry's "new" would have replaced this text.
    EXPECT_EQ(Read("elsewhere/target.txt"), "keep");
    EXPECT_EQ(Read("out/progs/ok.mdl"), "ok");
}

// Advice to use --overwrite makes sense only where it would help. A directory or a link in the way
// gets its own message in both rounds, while a plain file gets the advice in the first.
TEST_F(CliTest, OnlyAFileInTheWayIsToldToUseOverwrite)
{
    fs::create_directories(dir.Path() / "out/DIR.TXT");
    // The link's target does not exist. Writing through it would create elsewhere.txt, which the
    // last check of the test rules out.
    fs::create_symlink(dir.Path() / "elsewhere.txt", dir.Path() / "out/LINK.TXT");
    Write("out/FILE.TXT", "mine");
    Write("out/ESC\x1B.TXT", "mine");
    Write("dark.gob", BuildGob({{"DIR.TXT", "d"}, {"LINK.TXT", "l"}, {"FILE.TXT", "f"}, {"ESC\x1B.TXT", "e"}}));
    // The order matters: the first round must leave FILE.TXT as "mine", the second turns it into
    // "f". Reversed, the round without --overwrite would find the file already replaced.
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "--overwrite" : "without --overwrite");
        std::vector<std::string> args = {"extract", "dark.gob", "-C", "out"};
        if (overwrite)
            args.emplace_back("--overwrite");
        TRunResult result = Run(args);
        // Status 1 holds in both rounds, as the directory and the link stay in the way whatever
        // the option.
        EXPECT_EQ(result.Status, 1);
        EXPECT_TRUE(Contains(result.Err, ShownPath("out/DIR.TXT") + " is a directory, not a file; it is left as it is"))
            << result.Err;
        // Wine shows a Windows program the host's link to nothing as no file at all.
        if (WindowsCliUnderTest().empty()) {
            EXPECT_TRUE(Contains(result.Err, "out/LINK.TXT " + LinkNotFollowed())) << result.Err;
        }
        EXPECT_FALSE(Contains(result.Err, "DIR.TXT exists")) << result.Err;
        EXPECT_FALSE(Contains(result.Err, "LINK.TXT exists")) << result.Err;
        // Comparing with !overwrite checks both directions at once: the advice must be there
        // without the option and must be gone with it.
        EXPECT_EQ(Contains(result.Err, ShownPath("out/FILE.TXT") + " exists; not overwritten (use --overwrite)"),
                  !overwrite);
        // Windows file names hold no control characters: that entry fails there instead.
        if (WindowsCliUnderTest().empty()) {
            EXPECT_EQ(Contains(result.Err, "out/ESC\\x1B.TXT exists; not overwritten"), !overwrite) << result.Err;
        }
        // The message shows the escape character as the four visible characters \x1B; the raw byte
        // must not reach the terminal.
        EXPECT_FALSE(Contains(result.Err, "\x1B"));
        EXPECT_EQ(Read("out/FILE.TXT"), overwrite ? "f" : "mine");
    }
    EXPECT_FALSE(fs::exists(dir.Path() / "elsewhere.txt"));
}

// A ">" in a path leads from a container file to an entry inside it. The reading commands then
// treat that entry as a container of its own, without a separate extraction first.
TEST_F(CliTest, ContainersInsideContainersAreReadInPlace)
{
    std::string inner = BuildGob2({{"cog\\door.cog", "door"}, {"jk.txt", "inner text"}});
    Write("mods.pak",
          BuildPak({{"readme.txt", "outer"}, {"level.gob", inner}, {"e1.wad", BuildWad({{"THINGS", "t"}})}}));

    TRunResult info = Run({"info", "mods.pak>level.gob"});
    EXPECT_EQ(info.Status, 0) << info.Err;
    // The size must be that of the embedded bytes and not of mods.pak, which shows that info
    // describes the inner container.
    EXPECT_TRUE(Contains(info.Out, "kind: GOB 2.0\nentries: 2\ndirs: 1\nsize: " + std::to_string(inner.size())))
        << info.Out;
    EXPECT_EQ(Run({"list", "mods.pak>e1.wad"}).Out, "1\tTHINGS\n");
    EXPECT_EQ(Run({"cat", "mods.pak>level.gob", "cog\\door.cog"}).Out, "door");
    // A nested path can also name a plain entry. cat then needs no second operand, because the
    // path already says what to print.
    EXPECT_EQ(Run({"cat", "mods.pak>readme.txt"}).Out, "outer");
    EXPECT_EQ(Run({"check", "mods.pak>level.gob"}).Status, 0);
    fs::create_directory(dir.Path() / "out");
    EXPECT_EQ(Run({"extract", "mods.pak>level.gob", "-C", "out"}).Status, 0);
    EXPECT_EQ(Read("out/cog/door.cog"), "door");

    TRunResult missing = Run({"list", "mods.pak>nothing.gob"});
    EXPECT_EQ(missing.Status, 1);
    // The message names just the part after ">" that was not found, and it is the whole of
    // standard error.
    EXPECT_EQ(missing.Err, "File not found: nothing.gob\n");
}

TEST_F(CliTest, FailuresPrintTheMessageAndExitWithOne)
{
    Write("readme.txt", "hello");
    Write("bad.gob", "ABCD and more bytes");
    Write("dark.gob", BuildGob({{"A.TXT", "a"}}));
    struct Case {
        std::vector<std::string> Args;
        const char* Err;
    };
    // bad.gob has a container's extension but the wrong first bytes and is called not a GOB file,
    // whereas readme.txt is not taken for a container at all. Index 1 fails on a container with
    // one entry because indexes start at 0.
    const Case cases[] = {
        {{"info", "missing.gob"}, "missing.gob not found"},
        {{"list", "readme.txt"}, "readme.txt is not a container"},
        {{"list", "bad.gob"}, " is not a GOB file"},
        {{"cat", "dark.gob", "NOPE.TXT"}, "File not found: NOPE.TXT"},
        {{"cat", "--index", "1", "dark.gob"}, "There is no entry 1: dark.gob holds 1 entries"},
        {{"cat", "dark.gob>NOPE.TXT"}, "File not found: NOPE.TXT"},
        {{"extract", "dark.gob", "-C", "no-such-dir"}, "The directory no-such-dir does not exist"},
        {{"check", "missing.gob"}, "missing.gob not found"},
    };
    for (const Case& c : cases) {
        TRunResult result = Run(c.Args);
        // Args[1] serves as the label, so each case needs at least two arguments.
        EXPECT_EQ(result.Status, 1) << c.Args[1];
        EXPECT_TRUE(Contains(result.Err, c.Err)) << c.Args[1] << ": " << result.Err;
        // Standard output stays empty on failure, so a script that pipes it on does not mistake a
        // message for data.
        EXPECT_EQ(result.Out, "") << c.Args[1];
    }
}

// check prints its findings on standard output, since they are its result. Status 1 means that at
// least one problem was found, and the last line gives their number.
TEST_F(CliTest, CheckReportsEveryProblemAndTheVerdict)
{
    // The zero-length B.TXT is part of a sound container and must not be reported.
    Write("sound.gob", BuildGob({{"A.TXT", "abc"}, {"B.TXT", ""}}));
    TRunResult sound = Run({"check", "sound.gob"});
    EXPECT_EQ(sound.Status, 0);
    EXPECT_EQ(sound.Out, "no problems found\n");

    // Two records point past the end of the file.
    TByteBuilder past;
    // The directory offset 11 is the 8-byte header plus the 3 bytes of data. Each record that
    // follows holds offset, size and a 13-byte name field, so the file ends at 11 + 4 + 3 * 21 =
    // 78.
    past.Str("GOB\n").LE32(11).Str("abc").LE32(3);
    past.LE32(8).LE32(3).Fixed("OK.TXT", 13);
    // Starts inside the file, but 8 + 5000 runs far past byte 78. The next record already starts
    // beyond the end, at 4000. OK.TXT, from 8 to 11, is the sound one.
    past.LE32(8).LE32(5000).Fixed("LONG.TXT", 13);
    past.LE32(4000).LE32(1).Fixed("FAR.TXT", 13);
    Write("past.gob", past.Text());
    TRunResult damaged = Run({"check", "past.gob"});
    EXPECT_EQ(damaged.Status, 1);
    EXPECT_TRUE(Contains(damaged.Out, "entry 1 \"LONG.TXT\": 5000 bytes at offset 8 run past the end of the"))
        << damaged.Out;
    EXPECT_TRUE(Contains(damaged.Out, "entry 2 \"FAR.TXT\": 1 bytes at offset 4000")) << damaged.Out;
    EXPECT_TRUE(Contains(damaged.Out, "2 problems found")) << damaged.Out;

    Write("names.pak", BuildPak({{"../up.txt", "x"}, {"fine.txt", "y"}}));
    TRunResult names = Run({"check", "names.pak"});
    EXPECT_EQ(names.Status, 1);
    // The name was stored as "../up.txt" but is reported as it is listed, with "\".
    EXPECT_TRUE(Contains(names.Out, "entry 0 \"..\\up.txt\": the name has a \"..\" component")) << names.Out;

    // A directory that lies beyond the end is the reader's to refuse.
    Write("cut.gob", BuildGob({{"A.TXT", "abc"}}).substr(0, 14));
    // The header and data take 11 bytes, so a cut at 14 leaves 3, too few even for the 4-byte
    // entry count.
    TRunResult cut = Run({"check", "cut.gob"});
    EXPECT_EQ(cut.Status, 1);
    EXPECT_TRUE(Contains(cut.Out, "1 problem found")) << cut.Out;

    // Damage that still lets the directory be read in part, or not at all.
    TByteBuilder lfd;
    // A block is a 4-byte type, an 8-byte name, a 4-byte size and then its data. The first one
    // takes 16 + 3 = 19 bytes, which is the offset named in the expected report.
    lfd.Str("TEXT").Fixed("one", 8).LE32(3).Str("abc").Str("TEXT").Fixed("two", 8).LE32(-1).Str("hidden");
    Write("chain.lfd", lfd.Text());
    Write("negative.gob", TByteBuilder().Str("GOB\n").LE32(8).LE32(-4).Text());
    const std::pair<const char*, const char*> partial[] = {
        {"chain.lfd", "chain.lfd is damaged: the block at offset 19 has the negative size -1\n1 problem found\n"},
        {"negative.gob", "negative.gob is damaged: its entry count -4 is negative\n1 problem found\n"},
    };
    for (const auto& [file, report] : partial) {
        TRunResult result = Run({"check", file});
        EXPECT_EQ(result.Status, 1) << file;
        // The output is compared whole: one damage line and the verdict, with no follow-on
        // problems for what could not be read.
        EXPECT_EQ(result.Out, report);
    }
    EXPECT_EQ(Run({"list", "chain.lfd"}).Out, "3\tone.TEXT\n") << "the blocks before the damage are still listed";
}

// A directory read in part: every reading command shows what lies before the damage,
// then reports it on standard error, once, and fails.
TEST_F(CliTest, EveryReadingCommandShowsWhatLiesBeforeTheDamageThenReportsItAndFails)
{
    const std::vector<TNamedData> blocks = {{"one.TEXT", "abc"}, {"two.TEXT", "de"}};
    // The intact container, cut short twice below. Its last block is 16 bytes of header and 2 of
    // data, so dropping 18 bytes removes exactly that block and leaves the map in front still
    // listing two.
    const std::string lfd = BuildLfd(blocks);
    TByteBuilder negativeBlock;
    negativeBlock.Str("TEXT").Fixed("one", 8).LE32(3).Str("abc").Str("TEXT").Fixed("two", 8).LE32(-1).Str("hidden");
    struct Case {
        const char* File;
        std::string Bytes;
        const char* Damage;
        // What can be read before the damage. It is empty for a negative count or length, where no
        // entry can be reached, and holds the first block for the two LFD cases.
        std::vector<TNamedData> Listed;
    };
    const Case cases[] = {
        {"count.gob", TByteBuilder().Str("GOB\n").LE32(8).LE32(-4).Text(), "its entry count -4 is negative", {}},
        {"count.wad", TByteBuilder().Str("PWAD").LE32(-1).LE32(12).Text(), "its entry count -1 is negative", {}},
        {"length.pak",
         TByteBuilder().Str("PACK").LE32(12).LE32(-64).Text(),
         "its directory length -64 is negative",
         {}},
        {"count.goo",
         TByteBuilder().Str("GOB ").LE32(20).LE32(12).LE32(-5).Text(),
         "its entry count -5 is negative",
         {}},
        {"count.lab",
         TByteBuilder().Str("LABN").LE32(0x10000).LE32(-3).LE32(0).Text(),
         "its entry count -3 is negative",
         {}},
        {"cut.lfd",
         lfd.substr(0, lfd.size() - 18),
         "its resource map lists 2 resources, but 1 block follows",
         {blocks[0]}},
        {"block.lfd", negativeBlock.Text(), "the block at offset 19 has the negative size -1", {blocks[0]}},
    };
    for (const Case& c : cases) {
        Write(c.File, c.Bytes);
        const std::string report = std::string(c.File) + " is damaged: " + c.Damage + "\n";
        std::string listing;
        for (const TNamedData& entry : c.Listed)
            listing += std::to_string(entry.Data.size()) + "\t" + entry.Name + "\n";
        const std::string out = std::string("out-") + c.File;
        fs::create_directory(dir.Path() / out);
        // cat asks for entry 0 even where Listed is empty. It fails there for want of the entry as
        // well, but the damage must be reported all the same.
        const std::vector<std::vector<std::string>> commands = {
            {"list", c.File},
            {"list", "--json", c.File},
            {"info", c.File},
            {"info", "--json", c.File},
            {"cat", "--index", "0", c.File},
            {"extract", c.File, "-C", out},
            {"export", c.File, "-C", out},
        };
        for (const std::vector<std::string>& args : commands) {
            SCOPED_TRACE(args[0] + " " + args[1] + " " + c.File);
            TRunResult result = Run(args);
            EXPECT_EQ(result.Status, 1);
            // The text is searched for rather than compared, which leaves room for other messages
            // beside it. The second search starts one past the first hit, so any repetition fails
            // the test. If there was no first hit, npos + 1 wraps to 0 and the second search
            // simply finds nothing again.
            const std::size_t at = result.Err.find(report);
            EXPECT_NE(at, std::string::npos) << result.Err;
            EXPECT_EQ(result.Err.find(report, at + 1), std::string::npos) << "reported once: " << result.Err;
        }
        EXPECT_EQ(Run({"list", c.File}).Out, listing) << c.File;
        // info counts the entries that were read and not the number the damaged header claims: 1
        // for cut.lfd, although its map lists 2.
        EXPECT_NE(Run({"info", c.File}).Out.find("entries: " + std::to_string(c.Listed.size()) + "\n"),
                  std::string::npos);
        for (const TNamedData& entry : c.Listed)
            EXPECT_EQ(Read(out + "/" + entry.Name), entry.Data) << c.File;
    }
    // The data goes out complete even though the command fails, so status 1 here does not mean
    // that the output is missing.
    EXPECT_EQ(Run({"cat", "--index", "0", "cut.lfd"}).Out, "abc");

    // Through a nested path: the damaged container inside a sound one, and a sound entry
    // of a damaged container read by its nested path.
    Write("outer.gob", BuildGob({{"CUT.LFD", lfd.substr(0, lfd.size() - 18)}}));
    // The report names the full nested path, so the user can tell which of the two containers is
    // damaged.
    const std::string inner = "outer.gob>CUT.LFD is damaged: its resource map lists 2 resources, but 1 block follows\n";
    TRunResult nested = Run({"list", "outer.gob>CUT.LFD"});
    EXPECT_EQ(nested.Status, 1);
    EXPECT_EQ(nested.Out, "3\tone.TEXT\n");
    EXPECT_EQ(nested.Err, inner);
    TRunResult entry = Run({"cat", "cut.lfd>one.TEXT"});
    EXPECT_EQ(entry.Status, 1);
    EXPECT_EQ(entry.Out, "abc");
    // Here the damage lies in the outer file, so the report names cut.lfd without the entry.
    EXPECT_EQ(entry.Err, "cut.lfd is damaged: its resource map lists 2 resources, but 1 block follows\n");
}

// extract --here and export --here, as the file managers' "Extract Here" runs them: a
// new folder beside the container each time, never one that holds files already.
TEST_F(CliTest, HereMakesANewFolderBesideTheContainerEachTime)
{
    fs::create_directories(dir.Path() / "mods" / "pack");
    WriteFile((dir.Path() / "mods" / "pack" / "a.txt").string(), "already here");
    WriteFile((dir.Path() / "mods" / "pack.gob").string(), BuildGob({{"A.TXT", "from the container"}}));
    // The two commands run one after the other on the same container. pack is taken from the
    // start, so extract gets pack~1 and export, finding that one taken too, gets pack~2.
    for (const char* command : {"extract", "export"}) {
        TRunResult result = Run({command, "--here", "mods/pack.gob"});
        EXPECT_EQ(result.Status, 0) << result.Err;
    }
    EXPECT_EQ(ReadFile((dir.Path() / "mods" / "pack" / "a.txt").string()), "already here");
    EXPECT_EQ(ReadFile((dir.Path() / "mods" / "pack~1" / "A.TXT").string()), "from the container");
    EXPECT_TRUE(fs::is_directory(dir.Path() / "mods" / "pack~2")) << "export made its own folder";
    // --here picks the folder itself and -C names one, so giving both is a usage error with status
    // 2, not a failed extraction with status 1.
    EXPECT_EQ(Run({"extract", "--here", "-C", ".", "mods/pack.gob"}).Status, 2);
}

}  // namespace
}  // namespace quiver::test
