// Edits of a container that another edit changed after it was read: an in-place rename
// finds its entries again in the file as it is now, or changes nothing, and a rebuild
// sees an in-place rename that left the file's size and times as they were.

#include "containers/ContainerKinds.h"
#include "containers/EditLists.h"
#include "containers/Errors.h"
#include "containers/Opener.h"
#include "containers/Rebuild.h"
#include "formats/FormatTestSupport.h"
#include "support/ContainerBytes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace quiver {
namespace {

using test::EntryNames;
using test::ErrorOf;
using test::ReadFile;
using test::TTempDir;
using test::WriteFile;
using Strings = std::vector<std::string>;

// What another program did to the container meanwhile, through a container of its own.
using TOtherEdit = std::function<void(TContainerFile& other, const TTempDir& dir)>;

TOtherEdit Deletes(const std::string& name)
{
    return [name](TContainerFile& other, const TTempDir&) {
        RebuildContainer(other, MakeDeleteRebuildList(other, {other.GetFileInfo(name)}));
    };
}

TOtherEdit Adds(const std::string& name)
{
    return [name](TContainerFile& other, const TTempDir& dir) {
        WriteFile(dir.File(name), "added");
        RebuildContainer(other, MakeAddRebuildList(other, {{name, dir.File(name)}}));
    };
}

TOtherEdit Renames(const std::string& name, const std::string& newName)
{
    return [name, newName](TContainerFile& other, const TTempDir&) {
        ASSERT_TRUE(other.RenameFiles({{newName, other.GetFileInfo(name)}}));
    };
}

struct TRenameRace {
    const char* Case;
    const char* FileName;
    std::string Bytes;
    TOtherEdit Other;
    std::string Renamed;
    std::string NewName;
    std::string Error;  // "" when the rename goes through
    Strings After;
};

const TRenameRace RenameRaces[] = {
    // Empty lumps share their offset, so offset and size alone cannot tell them apart.
    {"empty lumps moved up by a delete",
     "c.wad",
     test::BuildWad({{"A", ""}, {"B", ""}, {"C", ""}, {"D", "dddd"}}),
     Deletes("A"),
     "B",
     "NEWB",
     "",
     {"NEWB", "C", "D"}},
    {"a namespace's end marker moved up by a delete",
     "c.wad",
     test::BuildWad({{"P_START", ""},
                     {"P1_START", ""},
                     {"P1_END", ""},
                     {"P2_START", ""},
                     {"P2_END", ""},
                     {"P3_START", ""},
                     {"P3_END", ""},
                     {"P_END", ""}}),
     Deletes("P2_END"),
     "P3_END",
     "P3_FOO",
     "",
     {"P_START", "P1_START", "P1_END", "P2_START", "P3_START", "P3_FOO", "P_END"}},
    {"a name taken by an add",
     "c.pak",
     test::BuildPak({{"a.txt", "a"}, {"b.txt", "b"}}),
     Adds("x.txt"),
     "a.txt",
     "x.txt",
     "File has be changed! reload.",
     {"a.txt", "b.txt", "x.txt"}},
    {"a name taken by another rename",
     "c.gob",
     test::BuildGob2({{"a.txt", "a"}, {"b.txt", "b"}}),
     Renames("a.txt", "x.txt"),
     "b.txt",
     "x.txt",
     "File has be changed! reload.",
     {"x.txt", "b.txt"}},
    {"an entry deleted meanwhile",
     "c.gob",
     test::BuildGob({{"A.TXT", "a"}, {"B.TXT", "b"}, {"C.TXT", "c"}}),
     Deletes("B.TXT"),
     "B.TXT",
     "Z.TXT",
     "File has be changed! reload.",
     {"A.TXT", "C.TXT"}},
    {"another entry renamed meanwhile",
     "c.pak",
     test::BuildPak({{"a.txt", "a"}, {"b.txt", "b"}}),
     Renames("a.txt", "q.txt"),
     "b.txt",
     "z.txt",
     "",
     {"q.txt", "z.txt"}},
};

TEST(EditUnderChange, ARenameFindsItsEntriesInTheFileAsItIsNowOrChangesNothing)
{
    for (const TRenameRace& race : RenameRaces) {
        SCOPED_TRACE(race.Case);
        TTempDir dir;
        std::string path = dir.File(race.FileName);
        WriteFile(path, race.Bytes);
        auto container = CreateContainer(path);
        TFileInfo* info = container->GetFileInfo(race.Renamed);
        ASSERT_NE(info, nullptr);
        {
            auto other = CreateContainer(path);
            race.Other(*other, dir);
        }
        std::string before = ReadFile(path);
        if (race.Error.empty()) {
            EXPECT_TRUE(container->RenameFiles({{race.NewName, info}}));
        } else {
            EXPECT_EQ(ErrorOf([&] { container->RenameFiles({{race.NewName, info}}); }), race.Error);
            EXPECT_EQ(ReadFile(path), before) << "nothing is written";
        }
        EXPECT_EQ(EntryNames(*CreateContainer(path)), race.After);
        EXPECT_EQ(EntryNames(*container), race.After) << "the lists hold what the file holds";
    }
}

// A file system that keeps times in whole seconds shows no change for a rename in place
// made in the same second as another edit's read: a container whose change snapshot
// never moves stands for it.
std::unique_ptr<TContainerFile> OpenWithAStoppedClock(const std::string& path, ContainerKind kind)
{
    return FindContainerKind(kind)->Reader(path, [path] { return OpenFileByPath(path); });
}

TEST(EditUnderChange, ARebuildSeesARenameInPlaceTheFileClockMissed)
{
    TTempDir dir;
    std::string path = dir.File("c.pak");
    WriteFile(path, test::BuildPak({{"a.txt", "a"}, {"b.txt", "b"}}));
    auto stale = OpenWithAStoppedClock(path, ckPAK);
    ASSERT_FALSE(stale->FileChanged());
    auto other = CreateContainer(path);
    ASSERT_TRUE(other->RenameFiles({{"q.txt", other->GetFileInfo("a.txt")}}));
    ASSERT_FALSE(stale->FileChanged()) << "the clock saw nothing";

    std::string renamed = ReadFile(path);
    WriteFile(dir.File("new.txt"), "new");
    EXPECT_EQ(ErrorOf([&] {
                  RebuildContainer(*stale, MakeAddRebuildList(*stale, {{"new.txt", dir.File("new.txt")}}));
              }),
              path + " was not changed: File has be changed! reload.");
    EXPECT_EQ(ReadFile(path), renamed);
}

// The lists of a rename stay those of the file: the same container edits again at once,
// and so does another that reads it now.
TEST(EditUnderChange, AfterARenameInPlaceTheSameListsEditAgain)
{
    TTempDir dir;
    std::string path = dir.File("c.pak");
    WriteFile(path, test::BuildPak({{"a.txt", "a"}, {"b.txt", "b"}}));
    auto container = CreateContainer(path);
    ASSERT_TRUE(container->RenameFiles({{"q.txt", container->GetFileInfo("a.txt")}}));
    EXPECT_TRUE(container->MatchesFile());
    ASSERT_TRUE(container->RenameFiles({{"r.txt", container->GetFileInfo("b.txt")}}));
    WriteFile(dir.File("new.txt"), "new");
    RebuildContainer(*container, MakeAddRebuildList(*container, {{"new.txt", dir.File("new.txt")}}));
    EXPECT_EQ(EntryNames(*CreateContainer(path)), (Strings{"q.txt", "r.txt", "new.txt"}));
}

}  // namespace
}  // namespace quiver
