// End-to-end tests of quiver-cli diff: containers of every writable kind against each
// other, against their own extraction and against folders, and two real WADs against a
// reference read from their directories here.

#include "cli/CliRunner.h"
#include "support/ContainerBytes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace quiver::test {
namespace {

namespace fs = std::filesystem;

using TBuilder = std::string (*)(const std::vector<TNamedData>&);

// Gives BuildWad the exact signature of TBuilder, so that it can stand in the Kinds table.
std::string BuildWadOf(const std::vector<TNamedData>& entries)
{
    return BuildWad(entries);
}

// The same adapter for BuildLab.
std::string BuildLabOf(const std::vector<TNamedData>& entries)
{
    return BuildLab(entries);
}

// A writable kind, with three names it stores as given and the name of a file of it.
struct TDiffKind {
    const char* Label;
    // Gives the extension of the kind. GOB and GOB 2.0 share theirs, so the extension alone does
    // not tell them apart.
    const char* FileName;
    TBuilder Build;
    // In each kind's own style: LFD names end in a type, GOB 2.0 names use "\" and PAK names "/"
    // between directories.
    const char* Names[3];
};

// Tests pick kinds by position: 0 GOB, 1 LFD, 2 LAB, 3 WAD, 4 GOB 2.0, 5 PAK. A new kind belongs
// at the end, or those tests would silently use another one.
const TDiffKind Kinds[] = {
    {"GOB", "a.gob", &BuildGob, {"ALPHA.TXT", "BETA.DAT", "GAMMA.TXT"}},
    {"LFD", "a.lfd", &BuildLfd, {"alpha.TEXT", "beta.DATA", "gamma.TEXT"}},
    {"LAB", "a.lab", &BuildLabOf, {"alpha.txt", "beta.dat", "gamma.txt"}},
    {"WAD", "a.wad", &BuildWadOf, {"ALPHA", "BETA", "GAMMA"}},
    {"GOB 2.0", "a.gob", &BuildGob2, {"cog\\alpha.cog", "mat\\beta.mat", "gamma.txt"}},
    {"PAK", "a.pak", &BuildPak, {"maps/alpha.bsp", "sound/beta.wav", "gamma.txt"}},
};

// The name as quiver-cli shows it: "\" between directories also in a PAK.
std::string Shown(const char* name)
{
    std::string shown = name;
    std::replace(shown.begin(), shown.end(), '/', '\\');
    return shown;
}

// Paths handed to the command line are relative to dir, so the expected output and messages do not
// depend on where the temporary directory lies.
class CliDiffTest : public ::testing::Test {
protected:
    TRunResult Run(const std::vector<std::string>& args) { return RunQuiverCli(args, dir.Path().string()); }
    // Writes a container of kind at name, in a folder of its own so two of one kind can
    // keep the kind's extension.
    std::string Container(const TDiffKind& kind, const std::string& folder, const std::vector<TNamedData>& entries)
    {
        // An existing folder is no error, and a second call with the same folder and kind replaces
        // the file. The loops over cases rely on that to rewrite b while a stays.
        fs::create_directories(dir.Path() / folder);
        std::string path = folder + "/" + kind.FileName;
        WriteFile(dir.File(path), kind.Build(entries));
        return path;
    }
    // Compares the whole output, so an extra line or another order fails. Status 0 means equal, 1
    // means differences and 2 means trouble; only with 2 may anything appear on the error stream.
    void ExpectDiff(const std::vector<std::string>& args, int status, const std::string& out)
    {
        TRunResult result = Run(args);
        EXPECT_EQ(result.Status, status) << result.Err;
        EXPECT_EQ(result.Out, out);
        if (status != 2) {
            EXPECT_EQ(result.Err, "");
        }
    }

    // GoogleTest builds a new fixture for each test, so files do not carry over from one test to
    // another, only between the cases within one.
    TTempDir dir;
};

// Runs the same five cases on every kind in the table. Container a holds the first two names, and
// each case gives another b.
TEST_F(CliDiffTest, EveryWritableKindTellsWhatIsOnlyOnOneSideAndWhatChanged)
{
    for (const TDiffKind& kind : Kinds) {
        SCOPED_TRACE(kind.Label);
        const auto [first, second, third] = kind.Names;
        const std::string a = Container(kind, "a", {{first, "one"}, {second, "two"}});
        struct Case {
            const char* Label;
            std::vector<TNamedData> B;
            int Status;
            std::string Out;
        };
        // A line holds the change, the name and the size or sizes in bytes: "one" and "two" are 3
        // long, "three" 5 and "twelve" 6. "two" against "twO" keeps size 3, so only a comparison
        // of the bytes can find it. An empty b is a valid container, and both entries of a are
        // then missing from it.
        const Case cases[] = {
            {"equal", {{first, "one"}, {second, "two"}}, 0, ""},
            {"only in each",
             {{first, "one"}, {third, "three"}},
             1,
             "only-in-a\t" + Shown(second) + "\t3\nonly-in-b\t" + Shown(third) + "\t5\n"},
            {"another size", {{first, "one"}, {second, "twelve"}}, 1, "changed\t" + Shown(second) + "\t3\t6\n"},
            {"the same size, other bytes",
             {{first, "one"}, {second, "twO"}},
             1,
             "changed\t" + Shown(second) + "\t3\t3\n"},
            {"nothing in b", {}, 1, "only-in-a\t" + Shown(first) + "\t3\nonly-in-a\t" + Shown(second) + "\t3\n"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Label);
            const std::string b = Container(kind, "b", c.B);
            ExpectDiff({"diff", a, b}, c.Status, c.Out);
        }
    }
}

// With --content a changed entry also carries one hash per side, as two more columns in text or
// two more keys in JSON. SAME.TXT is equal and gets no line even then.
TEST_F(CliDiffTest, ContentGivesTheHashesOfEachSide)
{
    const std::string a = Container(Kinds[0], "a", {{"E.TXT", ""}, {"SAME.TXT", "abc"}});
    const std::string b = Container(Kinds[0], "b", {{"E.TXT", "abc"}, {"SAME.TXT", "abc"}});
    // The expected hashes are written out, so the check does not lean on the program's own
    // hashing.
    const std::string empty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    ExpectDiff({"diff", "--content", a, b}, 1, "changed\tE.TXT\t0\t3\t" + empty + "\t" + abc + "\n");
    // index_a and index_b are positions in each container, counted from 0; E.TXT comes first in
    // both.
    ExpectDiff({"diff", "--content", "--json", a, b}, 1,
               "[\n{\"change\": \"changed\", \"name\": \"E.TXT\", \"index_a\": 0, \"index_b\": 0, \"size_a\": 0, "
               "\"size_b\": 3, \"sha256_a\": \"" +
                   empty + "\", \"sha256_b\": \"" + abc + "\"}\n]\n");
}

TEST_F(CliDiffTest, JsonGivesOneObjectPerDifferenceAndAnEmptyArrayWhenEqual)
{
    const std::string a = Container(Kinds[0], "a", {{"A.TXT", "1"}, {"B\xe9.TXT", "2"}});
    const std::string b = Container(Kinds[0], "b", {{"A.TXT", "1"}, {"C.TXT", "3"}});
    // Even with no difference the output is a complete JSON array, so a reader can parse it
    // without a special case.
    ExpectDiff({"diff", "--json", a, a}, 0, "[]\n");
    // An entry on one side only has null for the index and size of the other. Both entries here
    // are at index 1 of their own container.
    ExpectDiff({"diff", "--json", a, b}, 1,
               "[\n{\"change\": \"only-in-a\", \"name\": \"B\\u00e9.TXT\", \"index_a\": 1, \"index_b\": null, "
               "\"size_a\": 1, \"size_b\": null},\n"
               "{\"change\": \"only-in-b\", \"name\": \"C.TXT\", \"index_a\": null, \"index_b\": 1, \"size_a\": "
               "null, \"size_b\": 1}\n]\n");
}

// Names repeat in a WAD, so the k-th lump of a name in a is compared with the k-th of that name in
// b. A move is reported as name, index in a and index in b.
TEST_F(CliDiffTest, WadLumpsThatMovedAndRepeatedNamesMatchByRank)
{
    const TDiffKind& wad = Kinds[3];
    // Two maps with the same lump names: THINGS stands at 1 and 4, LINEDEFS at 2 and 5. The bytes
    // tell which map a lump came from.
    const std::vector<TNamedData> maps = {{"E1M1", ""}, {"THINGS", "1111"}, {"LINEDEFS", "11"},
                                          {"E1M2", ""}, {"THINGS", "2222"}, {"LINEDEFS", "22"}};
    const std::string a = Container(wad, "a", maps);
    struct Case {
        const char* Label;
        std::vector<TNamedData> B;
        std::string Out;
    };
    // In the move case, the first LINEDEFS goes from 2 to 0 and the lumps before it shift by one.
    // Those keep their order among themselves, so only LINEDEFS is reported.
    const Case cases[] = {
        // Only the second map's THINGS differs: it is not matched with the first one's.
        {"the second of a name changed",
         {{"E1M1", ""}, {"THINGS", "1111"}, {"LINEDEFS", "11"}, {"E1M2", ""}, {"THINGS", "2229"}, {"LINEDEFS", "22"}},
         "changed\tTHINGS\t4\t4\n"},
        {"a lump moved to the front",
         {{"LINEDEFS", "11"}, {"E1M1", ""}, {"THINGS", "1111"}, {"E1M2", ""}, {"THINGS", "2222"}, {"LINEDEFS", "22"}},
         "moved\tLINEDEFS\t2\t0\n"},
        // The second THINGS is now the first of its name, so both THINGS change places and bytes.
        {"two lumps of a name swapped",
         {{"E1M1", ""}, {"THINGS", "2222"}, {"LINEDEFS", "11"}, {"E1M2", ""}, {"THINGS", "1111"}, {"LINEDEFS", "22"}},
         "changed\tTHINGS\t4\t4\nchanged\tTHINGS\t4\t4\n"},
        {"a map's lumps gone",
         {{"E1M1", ""}, {"THINGS", "1111"}, {"LINEDEFS", "11"}, {"E1M2", ""}},
         "only-in-a\tTHINGS\t4\nonly-in-a\tLINEDEFS\t2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        const std::string b = Container(wad, "b", c.B);
        ExpectDiff({"diff", a, b}, 1, c.Out);
    }
    // An LFD keeps an order too; a GOB has none to speak of.
    const std::string lfdA = Container(Kinds[1], "la", {{"a.TEXT", "1"}, {"b.TEXT", "2"}, {"c.TEXT", "3"}});
    const std::string lfdB = Container(Kinds[1], "lb", {{"b.TEXT", "2"}, {"c.TEXT", "3"}, {"a.TEXT", "1"}});
    // b and c keep their order, so the shortest account is that a.TEXT went from 0 to 2; one line,
    // not three.
    ExpectDiff({"diff", lfdA, lfdB}, 1, "moved\ta.TEXT\t0\t2\n");
    const std::string x = Container(Kinds[0], "x", {{"A.TXT", "1"}, {"B.TXT", "2"}});
    const std::string y = Container(Kinds[0], "y", {{"B.TXT", "2"}, {"A.TXT", "1"}});
    // The same kind of swap in two GOBs counts as equal, with status 0.
    ExpectDiff({"diff", x, y}, 0, "");
}

// Extracting can rename entries whose names clash on disk. The diff has to match each file with
// its entry under that new name, or a fresh extraction would already look different.
TEST_F(CliDiffTest, AContainerEqualsItsOwnExtractionAndShowsWhatChangedInIt)
{
    struct Case {
        const TDiffKind& Kind;
        std::vector<TNamedData> Entries;
        const char* Changed;  // a file of the extraction, "/" between directories
        // Set for the case whose directories differ only in case; that case is left out when the
        // Windows program is tested.
        bool CaseOnlyDirectories = false;
    };
    // In the WAD the second THINGS cannot become THINGS~1, since an entry has that name already,
    // so its file is THINGS~2. In the GOB, A.TXT and a.txt clash although their case differs,
    // which gives a~1.txt. Each changed entry holds 2 bytes, as the expected lines below assume.
    const Case cases[] = {
        {Kinds[3], {{"E1M1", ""}, {"THINGS", "11"}, {"E1M2", ""}, {"THINGS", "22"}, {"THINGS~1", "33"}}, "THINGS~2"},
        {Kinds[4], {{"cog\\door.cog", "dd"}, {"Cog\\lift.cog", "ll"}, {"COG\\DOOR.COG", "DD"}}, "COG/DOOR~1.COG", true},
        {Kinds[5], {{"maps/e1m1.bsp", "mm"}, {"sound/a.wav", "ww"}, {"top.txt", "tt"}}, "sound/a.wav"},
        {Kinds[0], {{"A.TXT", "11"}, {"a.txt", "22"}}, "a~1.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind.Label);
        // Directories that differ in case only are one on a Windows disk, spelt there as
        // that system chose: the changed file's path below is this system's spelling.
        if (c.CaseOnlyDirectories && !WindowsCliUnderTest().empty())
            continue;
        // Files left by the case before would otherwise be reported as only in the folder.
        fs::remove_all(dir.Path() / "out");
        fs::create_directories(dir.Path() / "out");
        const std::string container = Container(c.Kind, "c", c.Entries);
        // An ASSERT, because the comparisons below mean nothing without the extracted files.
        ASSERT_EQ(Run({"extract", container, "-C", "out"}).Status, 0);
        // Checked in both directions: a folder may stand on either side.
        ExpectDiff({"diff", container, "out"}, 0, "");
        ExpectDiff({"diff", "out", container}, 0, "");

        std::string shown = c.Changed;
        std::replace(shown.begin(), shown.end(), '/', '\\');
        // "changed" is 7 bytes long, so the line reads 2 against 7; the empty extra.txt gives size
        // 0.
        WriteFile(dir.File(std::string("out/") + c.Changed), "changed");
        WriteFile(dir.File("out/extra.txt"), "");
        ExpectDiff({"diff", container, "out"}, 1, "changed\t" + shown + "\t2\t7\nonly-in-b\textra.txt\t0\n");
        fs::remove(dir.Path() / "out" / c.Changed);
        // With the sides exchanged, extra.txt is only in a and the removed file's entry only in b.
        // Lines for a come before those for b.
        ExpectDiff({"diff", "out", container}, 1, "only-in-a\textra.txt\t0\nonly-in-b\t" + shown + "\t2\n");
    }
}

// Across kinds only names, sizes and bytes count. The gob and the lab differ in order and in the
// case of their names, yet compare equal.
TEST_F(CliDiffTest, ContainersOfTwoKindsAndFoldersCompareByName)
{
    const std::string gob = Container(Kinds[0], "g", {{"A.TXT", "1"}, {"B.TXT", "2"}});
    const std::string lab = Container(Kinds[2], "l", {{"b.txt", "2"}, {"a.txt", "1"}});
    const std::string pak = Container(Kinds[5], "p", {{"maps/x.bsp", "x"}, {"A.TXT", "1"}});
    const std::string pakB = Container(Kinds[5], "q", {{"A.TXT", "1"}, {"B", "x"}});
    const std::string wad = Container(Kinds[3], "w", {{"B", "y"}, {"A.TXT", "1"}});
    // "Maps" on disk has to meet "maps" in the PAK, and a.txt has to meet A.TXT.
    fs::create_directories(dir.Path() / "f" / "Maps");
    WriteFile(dir.File("f/a.txt"), "1");
    WriteFile(dir.File("f/Maps/x.bsp"), "x");
    ExpectDiff({"diff", gob, lab}, 0, "");
    ExpectDiff({"diff", pak, "f"}, 0, "");
    ExpectDiff({"diff", "f", "f"}, 0, "");
    // Order is compared only where both sides keep one.
    ExpectDiff({"diff", pakB, wad}, 1, "changed\tB\t1\t1\n");
    ExpectDiff({"diff", gob, pak}, 1, "only-in-a\tB.TXT\t1\nonly-in-b\tmaps\\x.bsp\t1\n");
}

// Masks ignore case, use "\" between directories even for a PAK, and can be joined with ";". An
// entry that no mask selects is not reported, even if it differs: "A.TXT" alone gives status 0
// here.
TEST_F(CliDiffTest, MasksSelectTheEntriesComparedOnBothSides)
{
    const std::string a = Container(Kinds[5], "a", {{"maps/e1m1.bsp", "1"}, {"a.txt", "1"}, {"b.txt", "2"}});
    const std::string b = Container(Kinds[5], "b", {{"maps/e1m1.bsp", "2"}, {"a.txt", "1"}, {"c.txt", "3"}});
    ExpectDiff({"diff", a, b, "maps\\*"}, 1, "changed\tmaps\\e1m1.bsp\t1\t1\n");
    ExpectDiff({"diff", a, b, "A.TXT"}, 0, "");
    ExpectDiff({"diff", a, b, "*.txt"}, 1, "only-in-a\tb.txt\t1\nonly-in-b\tc.txt\t1\n");
    ExpectDiff({"diff", a, b, "A.TXT;c.*"}, 1, "only-in-b\tc.txt\t1\n");
    // One mask without a match is trouble, although the other mask matches. A match on one side is
    // enough, as c.* shows above.
    TRunResult unmatched = Run({"diff", a, b, "A.TXT", "*.wav"});
    EXPECT_EQ(unmatched.Status, 2);
    EXPECT_NE(unmatched.Err.find("No entry matches *.wav"), std::string::npos) << unmatched.Err;
}

// Status 2 keeps "could not compare" apart from "they differ", which is 1, so a script can tell
// them apart.
TEST_F(CliDiffTest, TroubleExitsWithTwo)
{
    const std::string a = Container(Kinds[0], "a", {{"A.TXT", "1"}});
    WriteFile(dir.File("notes.txt"), "not a container");
    // A GOB whose directory lies past its end, and an LFD cut short, read in part.
    WriteFile(dir.File("bad.gob"), TByteBuilder().Str("GOB\n").LE32(4096).Text());
    std::string lfd = BuildLfd({{"a.TEXT", "1"}, {"b.TEXT", "2"}});
    // The cut removes more than the single data byte of the last entry. Part of the container can
    // still be read, but it must not pass for equal, not even against itself.
    WriteFile(dir.File("short.lfd"), lfd.substr(0, lfd.size() - 18));
    struct Case {
        std::vector<std::string> Args;
        // A fragment that the error text must contain; the rest of the wording is left free.
        const char* Err;
    };
    const Case cases[] = {
        {{"diff", a, "missing.gob"}, "missing.gob"},
        {{"diff", "missing", a}, "missing"},
        {{"diff", a, "notes.txt"}, "notes.txt"},
        {{"diff", a, "bad.gob"}, "bad.gob"},
        {{"diff", "short.lfd", "short.lfd"}, "short.lfd is damaged"},
        {{"diff", a}, "missing operand"},
        {{"diff", "--bogus", a, a}, "unknown option --bogus"},
    };
    for (const Case& c : cases) {
        TRunResult result = Run(c.Args);
        // Args[1] labels a failure, so every case needs at least two arguments.
        EXPECT_EQ(result.Status, 2) << c.Args[1] << ": " << result.Err;
        EXPECT_NE(result.Err.find(c.Err), std::string::npos) << result.Err;
    }
    // Other commands keep 1 for their failures.
    EXPECT_EQ(Run({"list", "missing.gob"}).Status, 1);
}

// In "outer>inner" the part after ">" names an entry of the container before it, and that entry is
// compared as a container itself.
TEST_F(CliDiffTest, NestedContainersAreComparedInPlace)
{
    // The same bytes serve as the loose file and as the entry in the GOB, so the first diff must
    // find nothing.
    const std::string inner = BuildWad({{"E1M1", ""}, {"THINGS", "12"}});
    WriteFile(dir.File("level.wad"), inner);
    WriteFile(dir.File("other.wad"), BuildWad({{"E1M1", ""}, {"THINGS", "13"}}));
    WriteFile(dir.File("mods.gob"), BuildGob({{"LEVEL.WAD", inner}}));
    // The entry is stored as LEVEL.WAD and found as level.wad too; the next diff uses the stored
    // spelling and puts the nested side second.
    ExpectDiff({"diff", "mods.gob>level.wad", "level.wad"}, 0, "");
    ExpectDiff({"diff", "other.wad", "mods.gob>LEVEL.WAD"}, 1, "changed\tTHINGS\t2\t2\n");
}

// Tabs separate the columns and line ends the entries. Each such character in a name is shown as
// "?", so one difference stays one line with its columns in place.
TEST_F(CliDiffTest, ControlCharactersInNamesCannotForgeLines)
{
    const std::string a = Container(Kinds[0], "a", {{"A\tB\nC", "1"}});
    const std::string b = Container(Kinds[0], "b", {});
    ExpectDiff({"diff", a, b}, 1, "only-in-a\tA?B?C\t1\n");
}

// A WAD's directory as the file holds it: 12-byte header, 16-byte records.
struct TLump {
    std::string Name;
    std::uint32_t Offset;
    std::uint32_t Size;
};

// Reads four bytes, lowest first: 10 01 00 00 in hex gives 16 + 256 = 272. The caller must make
// sure that four bytes are there. Unsigned chars keep bytes from 128 up from turning negative, and
// the cast of the last byte keeps its shift out of the sign bit of an int.
std::uint32_t Field(const std::string& bytes, std::size_t at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// std::toupper is undefined for negative values, hence the cast to unsigned char first.
std::string UpperCase(std::string name)
{
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Reads the directory without the program's own reader, so the reference stays independent of it.
// The header has the number of lumps at 4 and the directory's offset at 8; a record has offset,
// size and then the name at 8.
std::vector<TLump> LumpsOf(const std::string& bytes)
{
    std::vector<TLump> lumps;
    for (std::size_t i = 0; i < Field(bytes, 4); ++i) {
        const std::size_t record = Field(bytes, 8) + 16 * i;
        std::string name = bytes.substr(record + 8, 8);
        // Shorter names are padded with zero bytes. A name that fills all 8 has none; find then
        // gives npos and substr keeps the whole name.
        name = name.substr(0, name.find('\0'));
        lumps.push_back({name, Field(bytes, record), Field(bytes, record + 4)});
    }
    return lumps;
}

// Builds the expected lines from the two directories, runs the diff on the same files and
// compares. Moves are checked apart, by a property of the result, since more than one choice of
// moved lumps can be the shortest.
TEST(CliDiffFreedoom, Freedoom1AgainstFreedoom2MatchesTheirDirectories)
{
    const std::string first = FindFreedoomWad("freedoom1.wad");
    const std::string second = FindFreedoomWad("freedoom2.wad");
    if (first.empty() || second.empty())
        GTEST_SKIP() << "freedoom1.wad or freedoom2.wad not found: install Debian's freedoom package";
    const std::string bytesA = ReadFile(first);
    const std::string bytesB = ReadFile(second);
    const std::vector<TLump> a = LumpsOf(bytesA);
    const std::vector<TLump> b = LumpsOf(bytesB);

    // The reference: the k-th lump of a name meets the k-th of that name.
    std::map<std::string, std::vector<std::size_t>> ofNameB;
    for (std::size_t j = 0; j < b.size(); ++j)
        ofNameB[UpperCase(b[j].Name)].push_back(j);
    // How many lumps of each name in a have been seen so far, which is the rank of the next one.
    std::map<std::string, std::size_t> taken;
    // A set, as is got below: the order of lines is not checked, and equal lines, such as two
    // lumps with the same name and sizes, count once.
    std::set<std::string> expected;
    std::vector<bool> matchedB(b.size(), false);
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::size_t rank = taken[UpperCase(a[i].Name)]++;
        // A name that b lacks gets an empty list here, so rank 0 already counts as missing from b.
        const std::vector<std::size_t>& ofName = ofNameB[UpperCase(a[i].Name)];
        if (rank >= ofName.size()) {
            expected.insert("only-in-a\t" + a[i].Name + "\t" + std::to_string(a[i].Size));
            continue;
        }
        std::size_t j = ofName[rank];
        matchedB[j] = true;
        pairs.emplace_back(i, j);
        // Bytes are compared only when the sizes agree; a difference in either makes the lump
        // changed.
        if (a[i].Size != b[j].Size || bytesA.compare(a[i].Offset, a[i].Size, bytesB, b[j].Offset, b[j].Size) != 0)
            expected.insert("changed\t" + a[i].Name + "\t" + std::to_string(a[i].Size) + "\t" +
                            std::to_string(b[j].Size));
    }
    // Whatever no lump of a claimed is only in b.
    for (std::size_t j = 0; j < b.size(); ++j)
        if (!matchedB[j])
            expected.insert("only-in-b\t" + b[j].Name + "\t" + std::to_string(b[j].Size));

    TTempDir dir;
    TRunResult result = RunQuiverCli({"diff", first, second}, dir.Path().string());
    ASSERT_EQ(result.Status, 1) << result.Err;
    std::set<std::string> got;
    std::set<std::size_t> moved;
    std::istringstream lines(result.Out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("moved\t", 0) == 0) {
            // Finds the tab before the last one, where the index in a begins. In
            // "moved\tLINEDEFS\t2\t0" the rest is "2\t0", and stoul stops at the tab and gives 2.
            std::size_t at = line.rfind('\t', line.rfind('\t') - 1);
            moved.insert(std::stoul(line.substr(at + 1)));
        } else {
            got.insert(line);
        }
    }
    EXPECT_EQ(got, expected);

    // What did not move keeps b's order, and no fewer lumps could: the longest run of
    // pairs in b's order, by the plain quadratic count.
    std::vector<std::size_t> kept;
    // pairs was filled in a's order, so kept lists the positions in b of the lumps not reported as
    // moved. It is sorted only if these keep their order.
    for (const auto& [i, j] : pairs)
        if (moved.count(i) == 0)
            kept.push_back(j);
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
    // longest[k] is the length of the longest rising run of positions in b that ends at pair k.
    // For positions 1, 2, 0, 3, 4, 5 it becomes 1, 2, 1, 3, 4, 5; best is 5, and 6 - 5 = 1 lump
    // has to move.
    std::vector<std::size_t> longest(pairs.size(), 1);
    std::size_t best = 0;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        for (std::size_t m = 0; m < k; ++m)
            if (pairs[m].second < pairs[k].second)
                longest[k] = std::max(longest[k], longest[m] + 1);
        best = std::max(best, longest[k]);
    }
    // Together with the sorted check this pins the result down: enough lumps moved to explain the
    // order, and not one more.
    EXPECT_EQ(moved.size(), pairs.size() - best);
    std::cout << "freedoom1.wad against freedoom2.wad: " << got.size() << " lines, " << moved.size()
              << " lumps moved\n";
}

}  // namespace
}  // namespace quiver::test
