/*
 * Follows a path from its text to a container or a stream. GetContainerType decides the kind from
 * the extension and first bytes, CreateContainer hands the file to that kind's reader, and
 * OpenFileByPath splits a path at ">" to read an entry inside a container. Containers opened on
 * the way to an entry stay in a shared cache, so the tests that count openings start by emptying
 * it. VisitContainerEntries is held to the same listing as a full open, row by row.
 */
#include "containers/Opener.h"
#include "containers/ContainerKinds.h"
#include "containers/Errors.h"
#include "core/TestContainer.h"
#include "support/ContainerBytes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quiver {
namespace {

using test::BuildTestContainer;
using test::TTempDir;
using test::WriteFile;

TEST(GetContainerType, ExtensionAndSignatureDecide)
{
    struct Case {
        const char* Name;
        std::string Content;
        ContainerKind Kind;
    };
    // The signature overrides a .gob extension when it is recognised: "PACK" in pak.gob gives
    // ckPAK, while "ABCD" or the three bytes "PAC" fall back to ckGOB. The extensions .lab, .WAD
    // and .goo stand whatever the bytes say, so x.lab holding "PACK" is still ckLAB. With .dat,
    // .bin or no extension the signature decides alone, and an unknown or short one gives ckNone.
    const Case cases[] = {
        {"DARK.GOB", "GOB\n....", ckGOB},
        {"JK.GOB", "GOB ....", ckGOB2},
        {"pak.gob", "PACK....", ckPAK},
        {"lab.gob", "LABN....", ckLAB},
        {"lfd.gob", "RMAP....", ckLFD},
        {"iwad.gob", "IWAD....", ckWAD},
        {"pwad.gob", "PWAD....", ckWAD},
        {"junk.gob", "ABCD....", ckGOB},
        {"lower.gob", "gob\n....", ckGOB},
        {"level.dat", "RMAP....", ckLFD},
        {"level2.dat", "ABCD....", ckNone},
        {"noext", "GOB ....", ckGOB2},
        {"x.lab", "PACK....", ckLAB},
        {"x.Pak", "", ckPAK},
        {"x.WAD", "GOB\n", ckWAD},
        {"x.goo", "GOB ", ckGOO},
        {"x.lfd", "", ckLFD},
        {"short.bin", "GOB", ckNone},
        {"empty.bin", "", ckNone},
        {"short.gob", "PAC", ckGOB},
#ifndef _WIN32
        // A "\" is no separator here: the name has no extension.
        {"dir.d\\x", "PACK", ckPAK},
#endif
    };
    TTempDir dir;
    for (const Case& c : cases) {
        WriteFile(dir.File(c.Name), c.Content);
        EXPECT_EQ(GetContainerType(dir.File(c.Name)), c.Kind) << c.Name;
        EXPECT_EQ(IsContainer(dir.File(c.Name)), c.Kind != ckNone) << c.Name;
    }
}

TEST(GetContainerType, MissingPathsAndDirectoriesAreNotFound)
{
    TTempDir dir;
    // A directory named like a container must be reported as not found, not judged by its
    // extension.
    std::filesystem::create_directory(dir.Path() / "sub.gob");
    for (std::string path : {dir.File("missing.gob"), dir.File("sub.gob")}) {
        EXPECT_EQ(GetContainerType(path), ckNotFound);
        // IsContainer is true for everything but ckNone, and that includes ckNotFound. A true
        // result therefore does not show that the file exists; callers learn that from
        // CreateContainer throwing.
        EXPECT_TRUE(IsContainer(path));
        try {
            CreateContainer(path);
            FAIL();
        } catch (const EQuiverError& error) {
            EXPECT_EQ(error.what(), path + " not found");
        }
    }
}

TEST(CreateContainer, AFileOfNoKindIsNotAContainer)
{
    TTempDir dir;
    WriteFile(dir.File("readme.txt"), "hello");
    try {
        CreateContainer(dir.File("readme.txt"));
        FAIL();
    } catch (const EQuiverError& error) {
        EXPECT_EQ(error.what(), dir.File("readme.txt") + " is not a container");
    }
}

TEST(CreateContainer, UsesTheReaderOfTheKindsTable)
{
    TTempDir dir;
    // The override has to be in place before CreateContainer picks the reader for ckPAK. The file
    // holds the test format, so listing its one entry shows that the substituted reader was the
    // one used.
    test::TReaderOverride use(ckPAK, &test::OpenTestContainer);
    WriteFile(dir.File("x.pak"), BuildTestContainer({{"a.txt", "A"}}, false));
    auto container = CreateContainer(dir.File("x.pak"));
    EXPECT_EQ(container->Files().Count(), 1u);
}

TEST(ContainerKinds, TableIsInKindOrderWithConsistentLimits)
{
    // Slot i holds the kind whose enum value is i + 1, so the first row is value 1. Adding a kind
    // means keeping the enum and the table in the same order. ckNone and ckNotFound have no row,
    // and looking them up gives null, which callers must check before using the result.
    const auto& kinds = ContainerKinds();
    for (std::size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(kinds[i].Kind, static_cast<ContainerKind>(i + 1));
    EXPECT_EQ(FindContainerKind(ckNone), nullptr);
    EXPECT_EQ(FindContainerKind(ckNotFound), nullptr);
    EXPECT_TRUE(FindContainerKind(ckWAD)->OrderedEntries);
    EXPECT_TRUE(FindContainerKind(ckPAK)->HasDirs);
    EXPECT_TRUE(FindContainerKind(ckGOB)->CanRename);
}

TEST(PathParts, NameAndExtension)
{
    struct Case {
        const char* Path;
        const char* Name;
        const char* Ext;
    };
    // The first ">" counts as a separator but later ones do not: "x.gob>y.gob>z" has the name
    // "y.gob>z" and the extension ".gob>z". A backslash separates on every platform here, unlike
    // in GetContainerType above. Dots in directory names are ignored, so "C:\d.d\x" has no
    // extension, and of several dots in a name the last one counts.
    const Case cases[] = {
        {"C:\\d\\x.gob>a.txt", "a.txt", ".txt"},
        {"C:\\d\\x.goo>mat\\b.mat", "b.mat", ".mat"},
        {"C:\\d.d\\x", "x", ""},
        {"/home/u/dark.gob", "dark.gob", ".gob"},
        {"/home/u.d/noext", "noext", ""},
        {"plain", "plain", ""},
        {"x.gob>", "", ""},
        {"a.tar.gz", "a.tar.gz", ".gz"},
        {"dir\\", "", ""},
        {"x.gob>y.gob>z", "y.gob>z", ".gob>z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathName(c.Path), c.Name) << c.Path;
        EXPECT_EQ(PathExt(c.Path), c.Ext) << c.Path;
    }
}

// Gives each test an empty container cache and a ckPAK reader that counts its calls, so a test can
// tell a cached container from one opened again.
class NestedPathTest : public ::testing::Test {
protected:
    void SetUp() override { ClearOpenContainers(); }
    // TearDown runs before the members are destroyed, so cached containers are dropped while the
    // directory and the reader override still exist.
    void TearDown() override { ClearOpenContainers(); }

    // Static because CountingReader has no object to work on. The count carries over from test to
    // test, so a test that checks it sets it to 0 first.
    static int Opened;
    static std::unique_ptr<TContainerFile> CountingReader(const std::string& path, TStreamFactory source)
    {
        ++Opened;
        return test::OpenTestContainer(path, std::move(source));
    }

    TTempDir dir;
    test::TReaderOverride use{ckPAK, &CountingReader};
};

int NestedPathTest::Opened = 0;

// Expects a stream still at its start: it asks for the full Fsize() bytes from the current
// position. An empty file gives an empty string.
std::string ReadAll(TFile& file)
{
    std::string data(static_cast<std::size_t>(file.Fsize()), '\0');
    file.Fread(data.data(), file.Fsize());
    return data;
}

TEST_F(NestedPathTest, PlainPathsAreDiskFiles)
{
    WriteFile(dir.File("plain.txt"), "text");
    auto file = OpenFileByPath(dir.File("plain.txt"));
    EXPECT_EQ(ReadAll(*file), "text");
    // Only paths that lead into a container fill the cache; a plain disk file leaves it at 0.
    EXPECT_EQ(OpenContainersCount(), 0u);
    EXPECT_THROW(OpenFileByPath(dir.File("missing.txt")), EInOutError);
}

TEST_F(NestedPathTest, APathThatNamesAFileIsThatFileWhateverItsGreaterThanSigns)
{
    QUIVER_SKIP_ON_WINDOWS("a \">\" cannot be part of a file name there");
    std::filesystem::create_directory(dir.Path() / "mods>old");
    // The ">" here belongs to a directory name. Splitting at it would look for a container called
    // "mods", so an existing file with the whole name has to win over the split.
    std::string pak = dir.File("mods>old/x.pak");
    WriteFile(pak, BuildTestContainer({{"a.txt", "AAA"}}, false));
    WriteFile(dir.File("notes>1.txt"), "plain");

    EXPECT_FALSE(IsNestedPath(pak));
    EXPECT_EQ(GetContainerType(pak), ckPAK);
    EXPECT_EQ(CreateContainer(pak)->Files().Count(), 1u);
    EXPECT_EQ(ReadAll(*OpenFileByPath(dir.File("notes>1.txt"))), "plain");
    // CreateContainer gives the caller a container of its own and does not put it in the cache, so
    // the count is still 0.
    EXPECT_EQ(OpenContainersCount(), 0u);
    // An entry of such a container is still reached through the ">" after its name.
    EXPECT_TRUE(IsNestedPath(pak + ">a.txt"));
    EXPECT_EQ(ReadAll(*OpenFileByPath(pak + ">a.txt")), "AAA");
}

TEST_F(NestedPathTest, AContainerIsOpenedOnceForManyEntriesAndPathsCompareAsTheFileSystemDoes)
{
    WriteFile(dir.File("x.pak"), BuildTestContainer({{"a.txt", "AAA"}, {"b.txt", "B"}}, false));
    Opened = 0;
    EXPECT_EQ(ReadAll(*OpenFileByPath(dir.File("x.pak") + ">a.txt")), "AAA");
    // Entry names are matched without regard to case, so B.TXT finds b.txt. The container is
    // already cached from the line before, which keeps Opened at 1.
    EXPECT_EQ(ReadAll(*OpenFileByPath(dir.File("x.pak") + ">B.TXT")), "B");
    EXPECT_EQ(Opened, 1);
    EXPECT_EQ(OpenContainersCount(), 1u);

    // Here names differing in case are two files, and each is read as itself; on Windows
    // they are one file.
#ifndef _WIN32
    WriteFile(dir.File("X.PAK"), BuildTestContainer({{"a.txt", "other"}}, false));
    EXPECT_EQ(ReadAll(*OpenFileByPath(dir.File("X.PAK") + ">a.txt")), "other");
    EXPECT_EQ(ReadAll(*OpenFileByPath(dir.File("x.pak") + ">a.txt")), "AAA");
    // X.PAK adds one opening to the earlier one. Going back to x.pak adds none, because both are
    // cached under their own spelling.
    EXPECT_EQ(Opened, 2);
#endif
}

TEST_F(NestedPathTest, TheCacheKeepsElevenAndDropsTheOldest)
{
    for (int i = 0; i < 12; ++i)
        WriteFile(dir.File("c" + std::to_string(i) + ".pak"), BuildTestContainer({{"a.txt", "A"}}, false));
    Opened = 0;
    // Opening c0 to c10 fills the eleven places, and c11 then pushes out c0. Each container was
    // opened once, so Opened is 12 although 11 remain.
    for (int i = 0; i < 12; ++i)
        OpenFileByPath(dir.File("c" + std::to_string(i) + ".pak") + ">a.txt");
    EXPECT_EQ(OpenContainersCount(), 11u);
    EXPECT_EQ(Opened, 12);
    OpenFileByPath(dir.File("c11.pak") + ">a.txt");
    EXPECT_EQ(Opened, 12) << "the newest is still cached";
    // This is a miss, so c0 is read again and the count goes from 12 to 13.
    OpenFileByPath(dir.File("c0.pak") + ">a.txt");
    EXPECT_EQ(Opened, 13) << "the first was evicted";
}

TEST_F(NestedPathTest, EntriesAreLookedUpByFileNameAtTheRoot)
{
    // The directory part after ">" is dropped before the lookup, which then searches the root
    // alone. That is why mat\b.mat is not found although the container holds it, and why
    // sub\top.mat finds top.mat although there is no sub directory.
    WriteFile(dir.File("x.pak"), BuildTestContainer({{"mat\\b.mat", "in dir"}, {"top.mat", "T"}}, true));
    try {
        OpenFileByPath(dir.File("x.pak") + ">mat\\b.mat");
        FAIL();
    } catch (const EQuiverError& error) {
        EXPECT_STREQ(error.what(), "File not found: b.mat");
    }
    EXPECT_EQ(ReadAll(*OpenFileByPath(dir.File("x.pak") + ">sub\\top.mat")), "T");
}

TEST_F(NestedPathTest, StreamsOutliveTheirEvictedContainer)
{
    WriteFile(dir.File("first.pak"), BuildTestContainer({{"a.txt", "first"}}, false));
    auto stream = OpenFileByPath(dir.File("first.pak") + ">a.txt");
    // The stream is opened before the cache is emptied and read after it. It must keep alive
    // whatever it reads from, since nothing in the cache does so any more.
    ClearOpenContainers();
    EXPECT_EQ(ReadAll(*stream), "first");
}

TEST_F(NestedPathTest, AMissingContainerFailsWithItsPath)
{
    try {
        OpenFileByPath(dir.File("none.pak") + ">a.txt");
        FAIL();
    } catch (const EQuiverError& error) {
        EXPECT_EQ(error.what(), dir.File("none.pak") + " not found");
    }
    // A failed open must not take up a place in the cache.
    EXPECT_EQ(OpenContainersCount(), 0u);
}

TEST_F(NestedPathTest, ANestedEntryIsJudgedByItsNameAndFirstBytes)
{
    struct Case {
        const char* Name;
        std::string Content;
        ContainerKind Kind;
    };
    // The same rules as for disk files apply to an entry, with its bytes read through the outer
    // container: level.pak stays ckPAK with the content "TEST", other.gob becomes ckPAK through
    // "PACK", and the two bytes of tiny.gob are too short to overrule its extension.
    const Case cases[] = {
        {"level.pak", "TEST", ckPAK},   {"level.lab", "PACK", ckLAB}, {"level.gob", "GOB ", ckGOB2},
        {"other.gob", "PACK", ckPAK},   {"level.dat", "RMAP", ckLFD}, {"noext", "IWAD", ckWAD},
        {"notes.txt", "hello", ckNone}, {"tiny.gob", "GO", ckGOB},
    };
    std::vector<test::TTestEntry> entries;
    for (const Case& c : cases)
        entries.push_back({c.Name, c.Content});
    WriteFile(dir.File("mods.pak"), BuildTestContainer(entries, false));
    for (const Case& c : cases)
        EXPECT_EQ(GetContainerType(dir.File("mods.pak") + ">" + c.Name), c.Kind) << c.Name;
    // A missing entry and a missing outer container give the same answer, and neither throws as
    // opening them would.
    EXPECT_EQ(GetContainerType(dir.File("mods.pak") + ">missing.pak"), ckNotFound);
    EXPECT_EQ(GetContainerType(dir.File("none.pak") + ">level.pak"), ckNotFound);
}

TEST_F(NestedPathTest, AContainerInsideAContainerOpensInPlace)
{
    // The inner container is stored as an ordinary entry after readme, so it does not start at
    // offset 0 of the disk file. Reading b.txt, which lies behind a.txt in it, gives the right
    // bytes only if positions are taken from the start of the inner container.
    std::string inner = BuildTestContainer({{"a.txt", "first"}, {"b.txt", test::Pattern(40000)}}, false);
    WriteFile(dir.File("mods.pak"), BuildTestContainer({{"readme", "R"}, {"level.pak", inner}}, false));
    auto container = CreateContainer(dir.File("mods.pak") + ">level.pak");
    ASSERT_EQ(container->Files().Count(), 2u);
    EXPECT_EQ(ReadAll(*container->OpenFile("a.txt")), "first");
    EXPECT_EQ(ReadAll(*container->OpenFilebyFI(container->Files().Info(1))), test::Pattern(40000));
}

TEST_F(NestedPathTest, AMissingNestedEntrySaysWhatIsMissing)
{
    WriteFile(dir.File("mods.pak"), BuildTestContainer({{"level.pak", "TEST"}}, false));
    // The message names the part that failed: a missing entry gives its bare name, a missing outer
    // container its full disk path.
    const std::pair<std::string, std::string> cases[] = {
        {dir.File("mods.pak") + ">gone.pak", "File not found: gone.pak"},
        {dir.File("none.pak") + ">level.pak", dir.File("none.pak") + " not found"},
    };
    for (const auto& [path, message] : cases) {
        try {
            CreateContainer(path);
            ADD_FAILURE() << path;
        } catch (const EQuiverError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

// One row of a listing as a test compares it.
struct TVisited {
    std::string Name;
    std::int64_t Size;
    std::int64_t Offset;

    // Lets EXPECT_EQ compare whole vectors of rows, so order matters as well as name, size and
    // offset.
    friend bool operator==(const TVisited&, const TVisited&) = default;
};

// Collects the rows a visit reports. The returned container is handed over when the caller passes
// a place for it, and otherwise destroyed here.
std::vector<TVisited> Visit(const std::string& path, std::unique_ptr<TContainerFile>* container = nullptr)
{
    std::vector<TVisited> rows;
    auto visited = VisitContainerEntries(path, [&](std::string_view name, const TFileInfo& info) {
        // The name arrives as a view and is copied, so the row stays valid after the callback
        // returns.
        rows.push_back({std::string(name), info.Size, info.Offset});
    });
    if (container != nullptr)
        *container = std::move(visited);
    return rows;
}

// Builds the same rows from an opened container's own list, in list order, to be compared with
// those of Visit.
std::vector<TVisited> Listed(const TContainerFile& container)
{
    std::vector<TVisited> rows;
    for (const TFileEntry& entry : container.Files())
        rows.push_back({std::string(entry.Name), entry.Info->Size, entry.Info->Offset});
    return rows;
}

TEST(VisitContainerEntries, VisitsWhatAnOpenListsAndKeepsNothing)
{
    const std::vector<test::TNamedData> tree = {{"maps/e1m1.bsp", "bsp"}, {"a.txt", ""}, {"maps/sub/x", "xyz"}};
    // ONE.TXT appears twice with different sizes, so a visit and an open must treat repeated names
    // alike. The empty a.txt and E1M1 do the same for entries without data.
    const std::vector<test::TNamedData> flat = {{"ONE.TXT", "1"}, {"TWO.DAT", "22"}, {"ONE.TXT", "333"}};
    const std::vector<test::TNamedData> lumps = {{"THINGS", "t"}, {"E1M1", ""}, {"LINEDEFS", "ll"}};
    const std::vector<test::TNamedData> blocks = {{"one.TEXT", "1"}, {"two.DELT", "22"}};
    const std::pair<const char*, std::string> cases[] = {
        {"tree.pak", test::BuildPak(tree)},  {"jk.gob", test::BuildGob2(tree)},
        {"dark.gob", test::BuildGob(flat)},  {"outlaws.lab", test::BuildLab(flat)},
        {"doom.wad", test::BuildWad(lumps)}, {"level.lfd", test::BuildLfd(blocks)},
        {"empty.pak", test::BuildPak({})},
    };
    TTempDir dir;
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        WriteFile(dir.File(name), bytes);
        std::unique_ptr<TContainerFile> visited;
        std::vector<TVisited> rows = Visit(dir.File(name), &visited);
        std::unique_ptr<TContainerFile> opened = CreateContainer(dir.File(name));
        EXPECT_EQ(rows, Listed(*opened));
        EXPECT_EQ(visited->Kind(), opened->Kind());
        // The rows went to the callback alone: the container that comes back knows its kind but
        // holds no files or directories.
        EXPECT_TRUE(visited->Files().Empty());
        EXPECT_TRUE(visited->Dirs().Empty());
        // The container made next on this thread keeps its lists again.
        EXPECT_EQ(Listed(*CreateContainer(dir.File(name))), Listed(*opened));
    }
}

TEST(VisitContainerEntries, DamageFailuresAndNestedPathsAreAnOpensOwn)
{
    // This test has no fixture to empty the cache, and the nested visit below goes through
    // mods.pak, so it clears the cache here and again at the end.
    ClearOpenContainers();
    TTempDir dir;
    // The second block claims more bytes than the file holds.
    std::string lfd = test::BuildLfd({{"one.TEXT", "1"}, {"two.TEXT", "22"}});
    // Dropping the last byte leaves "two.TEXT" with one of its two bytes. The intact first block
    // is still listed, giving one row, and the problem is reported through Damage() instead of an
    // exception.
    WriteFile(dir.File("cut.lfd"), lfd.substr(0, lfd.size() - 1));
    std::unique_ptr<TContainerFile> visited;
    EXPECT_EQ(Visit(dir.File("cut.lfd"), &visited), Listed(*CreateContainer(dir.File("cut.lfd"))));
    EXPECT_EQ(Visit(dir.File("cut.lfd")).size(), 1u);
    EXPECT_NE(visited->Damage(), "");

    // Four bytes are enough to be recognised as a pack but too few to be read as one, so this
    // fails in the reader and not in the choice of kind.
    WriteFile(dir.File("junk.pak"), "PACK");
    EXPECT_THROW(Visit(dir.File("junk.pak")), EQuiverError);
    EXPECT_THROW(Visit(dir.File("none.pak")), EQuiverError);
    WriteFile(dir.File("ok.pak"), test::BuildPak({{"a", "1"}}));
    EXPECT_EQ(CreateContainer(dir.File("ok.pak"))->Files().Count(), 1u) << "a failed visit leaves nothing behind";

    std::string inner = test::BuildWad({{"THINGS", "t"}, {"E1M1", ""}});
    WriteFile(dir.File("mods.pak"), test::BuildPak({{"readme", "R"}, {"e1.wad", inner}}));
    const std::string nested = dir.File("mods.pak") + ">e1.wad";
    EXPECT_EQ(Visit(nested), Listed(*CreateContainer(nested)));
    // The container around it was opened for the visit and listed in full.
    EXPECT_EQ(Listed(*CreateContainer(dir.File("mods.pak"))).size(), 2u);
    ClearOpenContainers();
}

TEST(CreateDiskFile, CreatesOrTruncates)
{
    TTempDir dir;
    // The old content is 8 bytes and the new 4, so a file that was overwritten without being
    // truncated would show "ious" at its end.
    WriteFile(dir.File("out.gob"), "previous");
    {
        // The inner scope destroys the file object, and so closes it, before the content is read
        // back.
        auto file = CreateDiskFile(dir.File("out.gob"));
        file->Fwrite("GOB\n", 4);
    }
    EXPECT_EQ(test::ReadFile(dir.File("out.gob")), "GOB\n");
}

}  // namespace
}  // namespace quiver
