// The edits every writable kind goes through: a new empty container, an add, a
// replacement, a delete, each ending in a container that lists the right bytes and a
// backup that holds the previous ones.

#include "containers/ContainerKinds.h"
#include "containers/EditLists.h"
#include "containers/Errors.h"
#include "containers/NameCompare.h"
#include "containers/Opener.h"
#include "containers/Rebuild.h"
#include "formats/FormatKinds.h"
#include "formats/FormatTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace quiver {
namespace {

using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

// Fixture for the tests that run once per writable kind. GetParam() supplies the kind, its file
// name and how it treats names, so a test body branches on those fields instead of on the kind
// itself.
class EditAllKindsTest : public ::testing::TestWithParam<test::TFormatKind> {
protected:
    // Makes a container with no entries by handing PrepareHeader an empty list and then calling
    // Finish. The creator is destroyed on return, so a test opens the path only after the creator
    // is gone.
    std::string NewEmptyContainer()
    {
        std::string path = dir.File(GetParam().FileName);
        auto creator = FindContainerKind(GetParam().Kind)->Creator(path);
        creator->PrepareHeader({});
        creator->Finish();
        return path;
    }

    // Reads the entries in listing order, one string for each. Comparing the result with an
    // expected vector therefore checks the number and order of entries as well as their bytes; an
    // empty entry shows up as "".
    std::vector<std::string> Contents(TContainerFile& container)
    {
        std::vector<std::string> data;
        for (const TFileEntry& entry : container.Files())
            data.push_back(test::ReadAll(*container.OpenFilebyFI(entry.Info)));
        return data;
    }

    // GoogleTest constructs a new fixture object for each test and parameter, so each run starts
    // in a directory of its own.
    TTempDir dir;
};

TEST_P(EditAllKindsTest, AddReplaceAndDeleteKeepEveryOtherByte)
{
    std::string path = NewEmptyContainer();
    auto container = CreateContainer(path);
    ASSERT_EQ(container->Files().Count(), 0u);

    std::filesystem::create_directory(dir.Path() / "in");
    // The replacement is 32768 bytes where the old content has 5, so a replaced entry cannot
    // simply be overwritten where it lies. The empty file checks that an entry without data still
    // keeps its place in the list.
    std::string big = test::Pattern(70000, 1), small = "small", other = test::Pattern(32768, 2);
    WriteFile(dir.File("in/first.txt"), big);
    WriteFile(dir.File("in/second.txt"), small);
    WriteFile(dir.File("in/empty.txt"), "");
    // The same container object is read straight after the add, without reopening, so AddFiles has
    // to leave its lists and offsets matching the new file.
    container->AddFiles({dir.File("in/first.txt"), dir.File("in/second.txt"), dir.File("in/empty.txt")});
    EXPECT_EQ(Contents(*container), (std::vector<std::string>{big, small, ""}));

    // Taken between the two adds: the backup must hold the state just before the latest edit, not
    // the empty container that the first add started from.
    std::string beforeReplace = ReadFile(path);
    WriteFile(dir.File("in/second.txt"), other);
    container->AddFiles({dir.File("in/second.txt")});
    // A kind that replaces by file name keeps second.txt in its old position. In the others the
    // new file goes to the end and the old entry stays, giving four entries instead of three.
    if (GetParam().ReplacesByFileName)
        EXPECT_EQ(Contents(*container), (std::vector<std::string>{big, other, ""}));
    else
        EXPECT_EQ(Contents(*container), (std::vector<std::string>{big, small, "", other}));
    EXPECT_EQ(ReadFile(BackupName(path)), beforeReplace);

    std::string beforeDelete = ReadFile(path);
    // Deletes the first entry, big. What remains is {other, ""} for kinds that replace, or {small,
    // "", other} for the rest, which gives the first content and the count of 2 or 3 expected
    // below.
    RebuildContainer(*container, MakeDeleteRebuildList(*container, {container->Files().Info(0)}));
    container = CreateContainer(path);
    EXPECT_EQ(Contents(*container).front(), GetParam().ReplacesByFileName ? other : small);
    EXPECT_EQ(container->Files().Count(), GetParam().ReplacesByFileName ? 2u : 3u);
    EXPECT_EQ(ReadFile(BackupName(path)), beforeDelete);

    // No temporary may be left beside the container once the edits are done. The iterator does not
    // descend, so this looks at the container's own directory and not inside "in".
    for (const auto& file : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_NE(file.path().extension(), ".tmp") << file.path();
}

// The container already has an entry when the add fails, so the test can tell an untouched file
// from one that was emptied or rewritten. missing.txt is never created, which is what makes the
// add throw.
TEST_P(EditAllKindsTest, AFailedAddLeavesTheContainerAsItWas)
{
    std::string path = NewEmptyContainer();
    auto container = CreateContainer(path);
    WriteFile(dir.File("keep.txt"), "keep");
    container->AddFiles({dir.File("keep.txt")});
    std::string before = ReadFile(path);
    EXPECT_THROW(container->AddFiles({dir.File("missing.txt")}), EQuiverError);
    EXPECT_EQ(ReadFile(path), before);
    // Opened anew from the path, so the check rests on what the file holds and not on lists kept
    // by the container whose add failed.
    EXPECT_EQ(Contents(*CreateContainer(path)), std::vector<std::string>{"keep"});
}

// A stream over shared bytes in memory that counts the writes made through it.
class TCountingFile final : public TFile {
public:
    TCountingFile(std::unique_ptr<TMemoryFile> file, int& writes) : FFile(std::move(file)), FWrites(writes) {}
    std::string GetFullName() const override { return FFile->GetFullName(); }
    std::string GetShortName() const override { return FFile->GetShortName(); }
    std::int64_t Fread(void* buffer, std::int64_t count) override { return FFile->Fread(buffer, count); }
    std::int64_t Fwrite(const void* buffer, std::int64_t count) override
    {
        // Counts calls, not bytes, and does so before forwarding, so a write that throws is
        // counted too.
        ++FWrites;
        return FFile->Fwrite(buffer, count);
    }
    std::int64_t Fsize() override { return FFile->Fsize(); }
    std::int64_t Fpos() override { return FFile->Fpos(); }
    void Fseek(std::int64_t position) override { FFile->Fseek(position); }

private:
    std::unique_ptr<TMemoryFile> FFile;
    // A reference, because the opener may be called more than once: all streams it makes add to
    // the same counter. The counter must outlive them.
    int& FWrites;
};

TEST_P(EditAllKindsTest, RenamesInPlaceGoToTheFileInOneWrite)
{
    // A kill between two writes would leave some of the names given and not others.
    if (!GetParam().CanRename)
        GTEST_SKIP() << GetParam().Name << " containers are not renamed in place";
    std::string path = dir.File(GetParam().FileName);
    {
        // The inner block destroys the creator before ReadFile below takes the finished bytes.
        auto creator = FindContainerKind(GetParam().Kind)->Creator(path);
        test::WriteEntries(*creator, {{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}, {"d.txt", "d"}});
    }
    // The renames work on this copy in memory. It and the counter are declared before the
    // container, so they are destroyed after it; the opener lambda holds both by reference.
    TMemoryFile bytes(path, ReadFile(path));
    int writes = 0;
    auto container = FindContainerKind(GetParam().Kind)->Reader(path, [&]() -> std::unique_ptr<TFile> {
        return std::make_unique<TCountingFile>(bytes.Reopen(), writes);
    });
    // Entry 2 is left out on purpose of the rename list: a, b and d change, so the single write
    // has to leave the name of c.txt, which lies between them, as it was.
    const TFileList& files = container->Files();
    // Names without an extension, which a WAD lump name cannot hold.
    ASSERT_TRUE(container->RenameFiles({{"x", files.Info(0)}, {"y", files.Info(1)}, {"z", files.Info(3)}}));
    EXPECT_EQ(writes, 1);
    // Parsed again from the memory bytes, since the renames went there and not to the file at
    // path.
    auto reread = CreateContainer(GetParam().FileName, bytes.Bytes());
    EXPECT_EQ(test::EntryNames(*reread),
              (std::vector<std::string>{GetParam().RenamedName("x"), GetParam().RenamedName("y"),
                                        GetParam().WrittenName("c.txt"), GetParam().RenamedName("z")}));
}

// Runs the three TEST_P bodies above for each kind in WritableKinds(), so a kind added to that
// list is covered without a change here. KindLabel makes the test name suffixes, which GoogleTest
// requires to be unique.
INSTANTIATE_TEST_SUITE_P(WritableKinds, EditAllKindsTest, ::testing::ValuesIn(test::WritableKinds()), test::KindLabel);

// A damaged directory that still opens lists only what lies before the damage; a
// rebuild from that list would silently drop the rest.
TEST(EditDamagedContainer, EveryEditRefusesItAndTheFileStaysAsItWas)
{
    // Appends just the 16-byte block header: type (4), name (8), size (4). The caller adds the
    // data, so the size can be made to disagree with it. The auto& return type matters: a plain
    // auto would return a copy, and a chained Str would miss the real builder.
    auto lfdBlock = [](test::TByteBuilder & bytes, const char* type, const char* name, std::int32_t size) -> auto&
    {
        return bytes.Fixed(type, 4).Fixed(name, 8).LE32(size);
    };
    // Offsets: RMAP takes 0 to 16, "one" 16 to 35, "two" 35 to 55. "huge" starts at 55 and claims
    // 5000 bytes, though the file ends at 55 + 16 + 20 + 22 = 113. "hidden" lies inside the
    // claimed range, so it is not listed.
    test::TByteBuilder pastEnd;
    lfdBlock(pastEnd, "RMAP", "resource", 0);
    lfdBlock(pastEnd, "TEXT", "one", 3).Str("abc");
    lfdBlock(pastEnd, "TEXT", "two", 4).Str("defg");
    lfdBlock(pastEnd, "TEXT", "huge", 5000).Str("the rest of the file");
    lfdBlock(pastEnd, "TEXT", "hidden", 6).Str("hidden");
    // "one" ends at 16 + 3 = 19, where "bad" starts. Taken at face value, its size of -16 would
    // cancel its own 16-byte header and lead back to offset 19.
    test::TByteBuilder negative;
    lfdBlock(negative, "TEXT", "one", 3).Str("abc");
    lfdBlock(negative, "TEXT", "bad", -16).Str("hidden data");

    struct Case {
        const char* FileName;
        std::string Bytes;
        // The names still listed, those before the damage; empty where the count or length of the
        // directory is itself bad.
        std::vector<std::string> Listed;
        std::string Damage;
    };
    // In the GOB and GOO cases the offset field (8 and 12) points right at the negative count, so
    // the headers are sound up to that value. Each damage text is compared whole, numbers
    // included.
    const Case cases[] = {
        {"past.lfd",
         pastEnd.Text(),
         {"one.TEXT", "two.TEXT"},
         "the block at offset 55 (5000 bytes of data) runs past the end of the 113-byte file"},
        {"negative.lfd", negative.Text(), {"one.TEXT"}, "the block at offset 19 has the negative size -16"},
        {"dark.gob",
         test::TByteBuilder().Str("GOB\n").LE32(8).LE32(-3).Str("data").Text(),
         {},
         "its entry count -3 is negative"},
        {"jk.goo",
         test::TByteBuilder().Str("GOB ").LE32(20).LE32(12).LE32(-1).Str("data").Text(),
         {},
         "its entry count -1 is negative"},
        {"olwest.lab",
         test::TByteBuilder().Str("LABN").LE32(0x10000).LE32(-2).LE32(0).Str("data").Text(),
         {},
         "its entry count -2 is negative"},
        {"pak0.pak",
         test::TByteBuilder().Str("PACK").LE32(12).LE32(-128).Str("data").Text(),
         {},
         "its directory length -128 is negative"},
    };
    for (const Case& c : cases) {
        TTempDir dir;
        std::string path = dir.File(c.FileName);
        WriteFile(path, c.Bytes);
        WriteFile(dir.File("new.txt"), "new");
        auto container = CreateContainer(path);
        std::vector<std::string> listed;
        for (const TFileEntry& entry : container->Files())
            listed.emplace_back(entry.Name);
        EXPECT_EQ(listed, c.Listed) << c.FileName;
        EXPECT_EQ(container->Damage(), c.Damage) << c.FileName;

        const std::string refusal = path + " is damaged: " + c.Damage;
        // Passes only if the edit throws EQuiverError with exactly this message. An edit that
        // returns normally is recorded as a failure, and the loop carries on with the next one.
        auto expectRefused = [&](const char* edit, const std::function<void()>& run) {
            try {
                run();
                ADD_FAILURE() << c.FileName << ": " << edit << " went ahead";
            } catch (const EQuiverError& error) {
                EXPECT_EQ(error.what(), refusal) << c.FileName << ": " << edit;
            }
        };
        expectRefused("add", [&] { container->AddFiles({dir.File("new.txt")}); });
        // The same add through an explicit rebuild list instead of AddFiles. Building the list is
        // inside the lambda too, so the refusal may come from either step.
        expectRefused("add of the window", [&] {
            RebuildContainer(*container,
                             MakeAddRebuildList(*container, ExpandAddList({dir.File("new.txt")}, container->Kind())));
        });
        // The delete list is empty, as is the rename list below: the refusal must depend on the
        // damage and not on there being something to change.
        expectRefused("delete", [&] { RebuildContainer(*container, MakeDeleteRebuildList(*container, {})); });
        if (container->CanRename())
            expectRefused("rename", [&] { container->RenameFiles({}); });
        EXPECT_EQ(ReadFile(path), c.Bytes) << c.FileName;
        // Just the two files written above: a refused edit leaves neither a backup nor a
        // temporary. Sorted because the container's name may come before or after new.txt.
        std::vector<std::string> files = {c.FileName, "new.txt"};
        std::sort(files.begin(), files.end());
        EXPECT_EQ(test::PathsBelow(dir.Path()), files) << c.FileName;
    }
}

// Each container gets an add and then a delete of the added entry. Both rebuild the file, so the
// kept names are written out twice and must survive both times, including slashes, mixed case and
// names that fill their field.
TEST(EditKeptNames, KeptEntriesKeepTheirStoredNamesByteForByte)
{
    test::TByteBuilder lfd;
    // Built by hand to get a two-letter type and names with separators in them. "eightchr" fills
    // all 8 bytes of its field, leaving no room for a terminating zero.
    lfd.Fixed("TX", 4).Fixed("a/b", 8).LE32(1).Str("1");
    lfd.Str("TEXT").Fixed("VILE\\1", 8).LE32(1).Str("2");
    lfd.Str("TEXT").Fixed("eightchr", 8).LE32(1).Str("3");
    const std::string thirteen = "THIRTEENCHARS";
    // 5 + 123 = 128 characters here, and 5 + 51 = 56 for the PAK name below. Both are full length,
    // so a writer that kept back a byte for a terminator would cut them.
    const std::string fullGob2 = "VILE\\" + std::string(123, 'X');
    const std::string fullPak = "Maps/" + std::string(51, 'X');
    struct Case {
        const char* FileName;
        std::string Bytes;
        std::vector<std::string> Kept;  // as listed
        const char* Added;              // the listed name of new.txt
    };
    const Case cases[] = {
        {"dark.gob",
         test::BuildGob({{"a/b.txt", "1"}, {"VILE\\1.BM", "2"}, {thirteen, "3"}}),
         {"a/b.txt", "VILE\\1.BM", thirteen},
         "new.txt"},
        {"olwest.lab",
         test::BuildLab({{"a/b.txt", "1"}, {"VILE\\1.BM", "2"}, {"Mixed.Case", "3"}}),
         {"a/b.txt", "VILE\\1.BM", "Mixed.Case"},
         "new.txt"},
        {"res.lfd", lfd.Text(), {"a/b.TX", "VILE\\1.TEXT", "eightchr.TEXT"}, "new.TEXT"},
        {"jk.goo", test::BuildGob2({{"VILE\\1.BM", "1"}, {fullGob2, "2"}}), {"VILE\\1.BM", fullGob2}, "new.txt"},
        {"pak0.pak",
         test::BuildPak({{"Maps/E1M1.bsp", "1"}, {fullPak, "2"}}),
         {"Maps\\E1M1.bsp", "Maps\\" + std::string(51, 'X')},
         "new.txt"},
    };
    for (const Case& c : cases) {
        TTempDir dir;
        std::string path = dir.File(c.FileName);
        WriteFile(path, c.Bytes);
        WriteFile(dir.File("new.txt"), "new");
        // Reopens the path on each call, so the names come from the rebuilt file and not from the
        // container that was edited.
        auto names = [&] {
            std::vector<std::string> listed;
            auto reread = CreateContainer(path);
            for (const TFileEntry& entry : reread->Files())
                listed.emplace_back(entry.Name);
            return listed;
        };
        auto container = CreateContainer(path);
        RebuildContainer(*container,
                         MakeAddRebuildList(*container, ExpandAddList({dir.File("new.txt")}, container->Kind())));
        std::vector<std::string> expected = c.Kept;
        expected.emplace_back(c.Added);
        EXPECT_EQ(names(), expected) << c.FileName;

        container = CreateContainer(path);
        // The added entry is last: with three kept names, expected has four and the index is 3.
        // The info comes from the container reopened just above, whose list includes that entry.
        RebuildContainer(*container, MakeDeleteRebuildList(*container, {container->Files().Info(expected.size() - 1)}));
        EXPECT_EQ(names(), c.Kept) << c.FileName;
    }
}

// Two new files whose names become equal once stored must stop the whole add, including files that
// clash with nothing, such as b.txt in the first case.
TEST(EditNewNames, NewFilesThatWouldBeStoredAlikeAreRefusedTogether)
{
    struct Case {
        const char* FileName;
        std::vector<std::string> Files;  // below the added folder "mod"
        // First and Second follow the order in which the error names them, not the order in Files:
        // in the last case a.text comes before a.txt although it is listed after it.
        const char* First;
        const char* Second;
        const char* Stored;
        ContainerKind Kind;
        const char* KindName;
    };
    // Names clash in three ways here: the folder is dropped (sub/a.txt), the stem is cut to eight
    // characters (longname1 and longname2 both become longname), or two extensions map to one type
    // (txt and text both become TEXT).
    const Case cases[] = {
        {"dark.gob", {"a.txt", "sub/a.txt", "b.txt"}, "a.txt", "sub/a.txt", "a.txt", ckGOB, "GOB"},
        {"dark.gob",
         {"longname1.txt", "longname2.txt"},
         "longname1.txt",
         "longname2.txt",
         "longname.txt",
         ckGOB,
         "GOB"},
        {"olwest.lab", {"a.txt", "sub/a.txt"}, "a.txt", "sub/a.txt", "a.txt", ckLAB, "LAB"},
        {"res.lfd", {"a.txt", "sub/a.txt"}, "a.txt", "sub/a.txt", "a.TEXT", ckLFD, "LFD"},
        {"res.lfd", {"a.txt", "a.text"}, "a.text", "a.txt", "a.TEXT", ckLFD, "LFD"},
    };
    for (const Case& c : cases) {
        TTempDir dir;
        std::string path = dir.File(c.FileName);
        WriteFile(dir.File("kept.txt"), "kept");
        std::filesystem::create_directories(dir.Path() / "mod/sub");
        for (const std::string& file : c.Files)
            WriteFile(dir.File("mod/" + file), file);
        // The message shows native paths, so the forward slashes from the case table are converted
        // to the platform's separator before comparing.
        std::string first = std::filesystem::path(dir.File(std::string("mod/") + c.First)).make_preferred().string();
        std::string second = std::filesystem::path(dir.File(std::string("mod/") + c.Second)).make_preferred().string();
        auto empty = FindContainerKind(c.Kind)->Creator(path);
        empty->PrepareHeader({});
        empty->Finish();
        auto container = CreateContainer(path);
        // An accepted add comes first so that a backup exists. The refused add must leave that
        // backup alone as well, or the last good previous state would be lost.
        container->AddFiles({dir.File("kept.txt")});
        std::string before = ReadFile(path);
        std::string backup = ReadFile(BackupName(path));
        try {
            RebuildContainer(*container,
                             MakeAddRebuildList(*container, ExpandAddList({dir.File("mod")}, container->Kind())));
            ADD_FAILURE() << c.FileName << ": " << c.First << " and " << c.Second << " were both added";
        } catch (const EQuiverError& error) {
            EXPECT_EQ(error.what(), path + " was not changed: " + first + " and " + second +
                                        " would both be stored as " + c.Stored + " in the " + c.KindName + " file")
                << c.FileName;
        }
        EXPECT_EQ(ReadFile(path), before) << c.FileName;
        EXPECT_EQ(ReadFile(BackupName(path)), backup) << c.FileName;
    }
}

// The added file lies directly in the temporary directory, so the subdirectory in the stored name
// can come only from the add itself: grunt.mdl must end up as progs\grunt.mdl.
TEST(EditDirectoryKinds, AddedFilesGoToTheirKindsSubdirectory)
{
    struct Case {
        ContainerKind Kind;
        const char* FileName;
        const char* Expected;
    };
    for (const Case& c : {Case{ckPAK, "pak0.pak", "progs\\grunt.mdl"}, Case{ckGOO, "jk.goo", "cog\\door.cog"}}) {
        TTempDir dir;
        std::string path = dir.File(c.FileName);
        auto creator = FindContainerKind(c.Kind)->Creator(path);
        creator->PrepareHeader({});
        creator->Finish();
        auto container = CreateContainer(path);
        // Takes what follows the backslash, so "cog\door.cog" gives door.cog as the file to
        // create.
        std::string file = dir.File(std::string(c.Expected).substr(std::string(c.Expected).find('\\') + 1));
        WriteFile(file, "data");
        RebuildContainer(*container, MakeAddRebuildList(*container, ExpandAddList({file}, container->Kind())));
        container = CreateContainer(path);
        // Stops the test here if the count is wrong, since the next check reads entry 0.
        ASSERT_EQ(container->Files().Count(), 1u);
        EXPECT_TRUE(SameText(container->Files().Name(0), c.Expected)) << container->Files().Name(0);
        EXPECT_EQ(container->Dirs().Count(), 1u);
    }
}

TEST(EditOrderedKind, AddFilesPutsAFileAtTheEndOfAWadReplacingNoLumpOfItsName)
{
    // In a WAD every map has its THINGS: taking the first one's place would break a map.
    TTempDir dir;
    std::string path = dir.File("doom.wad");
    std::string bytes = test::BuildWad({{"MAP01", ""}, {"THINGS", "abcd"}});
    WriteFile(path, bytes);
    auto container = CreateContainer(path);
    // The lump name comes from the file name without its extension, in capitals: things.lmp is
    // stored as THINGS, the name of a lump already there.
    WriteFile(dir.File("things.lmp"), "new");
    container->AddFiles({dir.File("things.lmp")});
    // Compares the whole file with a freshly built WAD, so the order of the lumps, their offsets
    // and the old THINGS data are all checked at once.
    EXPECT_EQ(ReadFile(path), test::BuildWad({{"MAP01", ""}, {"THINGS", "abcd"}, {"THINGS", "new"}}));
    EXPECT_EQ(ReadFile(BackupName(path)), bytes);
    EXPECT_EQ(container->Files().Count(), 3u);
}

}  // namespace
}  // namespace quiver
