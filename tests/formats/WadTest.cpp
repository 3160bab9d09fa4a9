/*
 * Checks how Doom-style WAD files are read, written, rebuilt, edited and renamed. The first tests
 * compare hand-built bytes with what the reader lists and the writer emits. WADEditTest carries
 * the edits: Open writes the fixture's eight lumps to disk, a Make function turns an edit into a
 * rebuild list, and Rebuilt applies that list and rereads the file. The edits work on positions,
 * since lump names may repeat and their order carries meaning.
 */
#include "formats/Wad.h"
#include "containers/EditLists.h"
#include "containers/Errors.h"
#include "containers/Opener.h"
#include "containers/Paths.h"
#include "containers/Rebuild.h"
#include "formats/FormatTestSupport.h"
#include "support/ContainerBytes.h"
#include "support/NoticeRecorder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace quiver {
namespace {

using test::BuildWad;
using test::ListedEntries;
using test::ReadFile;
using test::TByteBuilder;
using test::TNamedData;
using test::TTempDir;
using test::WriteFile;

TEST(WADDirectory, SameNamedRecordsAreEachTheirOwnEntry)
{
    std::unique_ptr<TContainerFile> wad =
        CreateContainer("maps.wad", BuildWad({{"ALPHA", "first"}, {"BETA", "second"}, {"ALPHA", "third"}}, "PWAD"));
    std::vector<TNamedData> listed = {{"ALPHA", "first"}, {"BETA", "second"}, {"ALPHA", "third"}};
    EXPECT_EQ(ListedEntries(*wad), listed);
    EXPECT_EQ(wad->ListFiles().size(), 3u);
    // A lookup by name finds the first of them.
    EXPECT_EQ(wad->GetFileInfo("alpha"), wad->Files().Info(0));
    std::unique_ptr<TFile> first = wad->OpenFile("ALPHA");
    EXPECT_EQ(first->Fsize(), 5);
    EXPECT_TRUE(wad->CanRename());
    EXPECT_FALSE(wad->HasDirs());
}

TEST(WADDirectory, ReadsRecordsWhereverTheyPointWithFullAndZeroSizedNames)
{
    TTempDir dir;
    // IWAD as bytes; the directory comes before the data, which lie out of order.
    TByteBuilder bytes;
    // Four 16-byte records follow the 12-byte header, so the data start at 12 + 64 = 76.
    bytes.Bytes({0x49, 0x57, 0x41, 0x44}).LE32(4).LE32(12);
    // Points at de, the second piece of data, and its name fills all 8 bytes without a zero byte.
    bytes.LE32(76 + 3).LE32(2).Str("EIGHTCHR");
    // Its offset points into the header, which does not matter for a lump of size 0.
    bytes.LE32(0).LE32(0).Fixed("F_START", 8);
    // The name ends at the first zero byte, so the entry is listed as AB and the bytes behind it
    // are ignored.
    bytes.LE32(76).LE32(3).Str(std::string("AB\0garbag", 8));
    bytes.LE32(81).LE32(0).Fixed("F_END", 8);
    bytes.Str("abc").Str("de");
    std::unique_ptr<TContainerFile> wad = CreateContainer("doom.wad", bytes.Text());
    std::vector<TNamedData> listed = {{"EIGHTCHR", "de"}, {"F_START", ""}, {"AB", "abc"}, {"F_END", ""}};
    EXPECT_EQ(ListedEntries(*wad), listed);
    EXPECT_EQ(wad->Files().Info(1)->GetString(1), "0");

    // A zero-sized entry extracts to an empty file.
    std::unique_ptr<TFile> marker = wad->OpenFilebyFI(wad->Files().Info(1));
    {
        std::unique_ptr<TDiskFile> out = CreateDiskFile(dir.File("F_START"));
        CopyFileData(*marker, *out, marker->Fsize());
    }
    EXPECT_EQ(ReadFile(dir.File("F_START")), "");

    // The cast to a reference throws std::bad_cast if the opener chose another class. The header
    // is kept as read, IWAD signature included.
    auto& header = dynamic_cast<TWADDirectory&>(*wad).Header();
    EXPECT_EQ(std::string(header.begin(), header.end()), bytes.Text().substr(0, 12));
}

TEST(WADWriter, LaysOutHeaderDataAndDirectoryWithMarkersAtTheCurrentPosition)
{
    TMemoryFile output("new.wad");
    test::WriteEntries(
        *CreateWAD(output),
        {{"map01", ""}, {"things.lmp", "abcde"}, {"EIGHTCHR.raw", "xy"}, {"vile\\1.lmp", "z"}, {"f_end", ""}});
    // No padding: each lump's data follow the last; a zero-size lump takes the offset
    // where the next data would go; a name fills its field, or ends with zero bytes.
    TByteBuilder expected;
    // The data are 5 + 2 + 1 = 8 bytes long, which puts the directory at 20.
    expected.Str("PWAD").LE32(5).LE32(12 + 8).Str("abcde").Str("xy").Str("z");
    expected.LE32(12).LE32(0).Bytes({'M', 'A', 'P', '0', '1', 0, 0, 0});
    // Same offset as MAP01, because an empty lump does not advance the position.
    expected.LE32(12).LE32(5).Fixed("THINGS", 8);
    expected.LE32(17).LE32(2).Str("EIGHTCHR");
    // The backslash belongs to the lump name and is not taken for a folder separator, unlike in a
    // WAD2 or WAD3 name.
    expected.LE32(19).LE32(1).Fixed("VILE\\1", 8);
    expected.LE32(20).LE32(0).Fixed("F_END", 8);
    EXPECT_EQ(output.Bytes(), expected.Text());
}

TEST(WADWriter, NamesAreUpperCasedLosingTheExtensionAndRefusedWhenTheyCannotBeLumpNames)
{
    struct Case {
        const char* Given;
        const char* Stored;  // nullptr: refused
        const char* Reason;
    };
    // Eight characters is the limit after the extension is removed. Only the last extension goes,
    // so e1m1.v2.lmp keeps a dot and is refused. For a name outside ASCII the message quotes the
    // first offending byte alone, here 0xC3.
    const Case cases[] = {
        {"e1m1.txt", "E1M1", nullptr},
        {"f_start", "F_START", nullptr},
        {"EightChr.lmp", "EIGHTCHR", nullptr},
        {"vile\\1.lmp", "VILE\\1", nullptr},
        {"vile[1", "VILE[1", nullptr},
        {"a-b_c]", "A-B_C]", nullptr},
        {"ninechars", nullptr, "it is longer than the 8 characters a WAD lump name can hold"},
        {"ninechars.lmp", nullptr, "it is longer than the 8 characters a WAD lump name can hold"},
        {"e1m1.v2.lmp", nullptr, "a WAD lump name holds only A-Z, 0-9 and [ ] - _ \\, not \".\""},
        {"two word", nullptr, "a WAD lump name holds only A-Z, 0-9 and [ ] - _ \\, not \" \""},
        {"caf\xC3\xA9", nullptr, "a WAD lump name holds only A-Z, 0-9 and [ ] - _ \\, not \"\xC3\""},
        {".lmp", nullptr, "a WAD lump name cannot be empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Given);
        const std::string given = c.Given;
        if (c.Stored != nullptr) {
            EXPECT_EQ(WADLumpNameFor(given), c.Stored);
            continue;
        }
        // The message quotes the name without its extension but in the case it was given:
        // ninechars.lmp is reported as ninechars, and .lmp as an empty name.
        const std::string base = given.substr(0, given.size() - EntryExtension(given).size());
        try {
            WADLumpNameFor(given);
            ADD_FAILURE() << "accepted";
        } catch (const EQuiverError& error) {
            EXPECT_EQ(error.what(), "The name \"" + base + "\" cannot be a WAD lump name: " + c.Reason);
        }
    }
}

TEST(WADWriter, ARebuildKeepsAnIwadAndEveryKeptNameAsItWasRead)
{
    TTempDir dir;
    const std::string path = dir.File("doom.wad");
    // A marker at offset 0 as some tools write it, and a lower-case name no new lump
    // could have.
    TByteBuilder bytes;
    bytes.Str("IWAD").LE32(3).LE32(12 + 3).Str("abc");
    bytes.LE32(0).LE32(0).Fixed("MAP01", 8);
    bytes.LE32(12).LE32(3).Fixed("things", 8);
    bytes.LE32(15).LE32(0).Fixed("F_END", 8);
    WriteFile(path, bytes.Text());
    std::unique_ptr<TContainerFile> wad = CreateContainer(path);
    // A delete list with nothing to delete keeps all lumps, so this rewrites the file without an
    // edit.
    RebuildContainer(*wad, MakeDeleteRebuildList(*wad, {}));

    TByteBuilder expected;
    expected.Str("IWAD").LE32(3).LE32(12 + 3).Str("abc");
    // The rebuild lays the lumps out anew: the marker's offset changes from 0 to 12, where its
    // data would begin. The signature stays IWAD and things stays in lower case, although a new
    // WAD would get PWAD and upper-case names.
    expected.LE32(12).LE32(0).Fixed("MAP01", 8);
    expected.LE32(12).LE32(3).Fixed("things", 8);
    expected.LE32(15).LE32(0).Fixed("F_END", 8);
    EXPECT_EQ(ReadFile(path), expected.Text());
}

class WADEditTest : public ::testing::Test {
protected:
    // A map, the flats between their markers, and a second map: THINGS twice.
    const std::vector<TNamedData> Original = {
        {"MAP01", ""},  {"THINGS", "t1"}, {"LINEDEFS", "l1"}, {"F_START", ""},
        {"FLAT1", "f"}, {"F_END", ""},    {"MAP02", ""},      {"THINGS", "t2"},
    };

    // Writes the file afresh on each call, so a case never sees the edits of the one before.
    std::unique_ptr<TContainerFile> Open()
    {
        WriteFile(Path(), BuildWad(Original));
        return CreateContainer(Path());
    }
    std::string Path() const { return dir.File("edit.wad"); }
    std::string NewFile(const std::string& name, const std::string& data)
    {
        WriteFile(dir.File(name), data);
        return dir.File(name);
    }
    std::vector<TNamedData> Rebuilt(TContainerFile& wad, TRebuildList list)
    {
        // The file is opened again after the rebuild, so the result reflects what is on disk and
        // not the state of wad.
        RebuildContainer(wad, std::move(list));
        std::unique_ptr<TContainerFile> reread = CreateContainer(Path());
        return ListedEntries(*reread);
    }
    // Original with the entries at positions replaced by entries, in order.
    std::vector<TNamedData> Picked(const std::vector<std::size_t>& positions)
    {
        std::vector<TNamedData> picked;
        for (std::size_t position : positions)
            picked.push_back(Original[position]);
        return picked;
    }

    TTempDir dir;
};

TEST_F(WADEditTest, AddsInsertWhereAskedAndReplaceNoLumpOfTheSameName)
{
    const std::string things = NewFile("things.lmp", "new");
    const TNamedData added = {"THINGS", "new"};
    struct Case {
        const char* Label;
        std::function<TRebuildList(const TContainerFile&, const std::vector<TAddItem>&)> Make;
        // Index at which the new lump must turn up; 8 is behind the last of the eight entries.
        std::size_t At;
    };
    const Case cases[] = {
        {"at the end", [](const TContainerFile& wad, const auto& items) { return MakeAddRebuildList(wad, items); }, 8},
        {"at an index",
         [](const TContainerFile& wad, const auto& items) { return MakeInsertRebuildList(wad, 2, items); }, 2},
        {"at the start",
         [](const TContainerFile& wad, const auto& items) { return MakeInsertRebuildList(wad, 0, items); }, 0},
        {"after the one LINEDEFS",
         [](const TContainerFile& wad, const auto& items) {
             // LINEDEFS is held once, at index 2, so the new lump goes to 3. The lookup ignores
             // case.
             return MakeInsertRebuildList(wad, OnlyPositionOf(wad, "linedefs") + 1, items);
         },
         3},
        {"into the flats",
         [](const TContainerFile& wad, const auto& items) {
             // F_END stands at index 5. Inserting there pushes the marker to 6 and keeps the new
             // lump between F_START and F_END.
             return MakeInsertRebuildList(wad, NamespaceEndPosition(wad, "F"), items);
         },
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        std::unique_ptr<TContainerFile> wad = Open();
        std::vector<TNamedData> expected = Original;
        expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(c.At), added);
        EXPECT_EQ(Rebuilt(*wad, c.Make(*wad, ExpandAddList({things}, ckWAD))), expected);
    }
}

TEST_F(WADEditTest, PositionsThatNameNoPlaceAreRefusedBeforeAnythingIsWritten)
{
    // One container serves all cases, because each call is refused before there is a list to hand
    // to RebuildContainer.
    std::unique_ptr<TContainerFile> wad = Open();
    const std::string file = NewFile("x.lmp", "x");
    struct Case {
        const char* Label;
        std::function<void()> Edit;
        std::string Message;
    };
    // The upper bound completes the message: an insert may use 8, the place behind the last entry,
    // while a replace needs an existing one, 0 to 7.
    const std::string range = "Index 9 is out of range: " + Path() + " holds 8 entries (0 to ";
    const Case cases[] = {
        {"insert past the end", [&] { MakeInsertRebuildList(*wad, 9, {}); }, range + "8)"},
        {"replace past the end", [&] { MakeReplaceRebuildList(*wad, 9, file); }, range + "7)"},
        {"delete of a name held twice", [&] { OnlyPositionOf(*wad, "things"); },
         Path() + " holds 2 entries named things; give the one meant by its index"},
        {"after a name held by none", [&] { OnlyPositionOf(*wad, "nothing"); }, "File not found: nothing"},
        {"a namespace without markers", [&] { NamespaceEndPosition(*wad, "S"); },
         Path() + " has no S_END or SS_END marker to add before"},
        {"move past the end",
         [&] {
             // Taking out the two leaves six entries, so the block can start at 0 to 6.
             MakeMoveToRebuildList(*wad, {0, 1}, 7);
         },
         "Index 7 is out of range: after the move " + Path() +
             " holds 8 entries, and the 2 moved ones start at most at 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        try {
            c.Edit();
            ADD_FAILURE() << "accepted";
        } catch (const EQuiverError& error) {
            EXPECT_EQ(error.what(), c.Message);
        }
    }
    EXPECT_EQ(ReadFile(Path()), BuildWad(Original));
}

TEST_F(WADEditTest, DeletesReplacesAndMovesByPositionKeepingTheOrderOfEveryOtherLump)
{
    const std::string things = NewFile("things.lmp", "new");
    struct Case {
        const char* Label;
        std::function<TRebuildList(const TContainerFile&)> Make;
        std::vector<TNamedData> Expected;
    };
    // A move target is the index after the move: moving 0 to 7 puts it behind the seven others.
    const Case cases[] = {
        {"delete the second THINGS",
         [](const TContainerFile& wad) { return MakeDeleteRebuildList(wad, {wad.Files().Info(7)}); },
         Picked({0, 1, 2, 3, 4, 5, 6})},
        {"replace the second THINGS", [&](const TContainerFile& wad) { return MakeReplaceRebuildList(wad, 7, things); },
         [&] {
             auto e = Original;
             e[7].Data = "new";
             return e;
         }()},
        {"move two to index 0",
         [](const TContainerFile& wad) {
             // The moved entries keep their order in the container, not the order of the list: 7
             // and 4 arrive as 4, 7.
             return MakeMoveToRebuildList(wad, {7, 4}, 0);
         },
         Picked({4, 7, 0, 1, 2, 3, 5, 6})},
        {"move one to the last place", [](const TContainerFile& wad) { return MakeMoveToRebuildList(wad, {0}, 7); },
         Picked({1, 2, 3, 4, 5, 6, 7, 0})},
        {"move up, the first stays",
         [](const TContainerFile& wad) {
             // Entry 0 has no place above it and stays, while 4 and 5 each go up one and 3 ends up
             // behind them.
             return MakeMoveByOneRebuildList(wad, {0, 4, 5}, true);
         },
         Picked({0, 1, 2, 4, 5, 3, 6, 7})},
        {"move down, the last stays",
         [](const TContainerFile& wad) {
             // 7 is already last, and 6 is held by it, so only 1 trades places with 2.
             return MakeMoveByOneRebuildList(wad, {1, 6, 7}, false);
         },
         Picked({0, 2, 1, 3, 4, 5, 6, 7})},
        {"move down a block",
         [](const TContainerFile& wad) {
             // The two move as a block: 5 comes up in front of them, giving 5, 3, 4.
             return MakeMoveByOneRebuildList(wad, {3, 4}, false);
         },
         Picked({0, 1, 2, 5, 3, 4, 6, 7})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        std::unique_ptr<TContainerFile> wad = Open();
        EXPECT_EQ(Rebuilt(*wad, c.Make(*wad)), c.Expected);
    }
}

TEST_F(WADEditTest, AFolderOfMapLumpsIsAddedInTheOrderEnginesReadThem)
{
    // In name order the header would come between LINEDEFS and NODES.
    const std::filesystem::path folder = dir.Path() / "mymap";
    std::filesystem::create_directories(folder / "sub");
    const std::vector<std::string> files = {
        "blockmap.lmp", "linedefs.lmp", "map03.lmp",  "nodes.lmp",    "reject.lmp",   "sectors.lmp", "segs.lmp",
        "sidedefs.lmp", "ssectors.lmp", "things.lmp", "vertexes.lmp", "dehacked.txt", "THINGS.bak"};
    for (const std::string& name : files)
        WriteFile((folder / name).string(), name);
#ifndef _WIN32
    // A lump name's "\" stays in the name: extracted on Linux, VILE\1 is a file of its own.
    WriteFile((folder / "sub" / "vile\\1.lmp").string(), "frame");
#endif
    const std::string loose = NewFile("zz.lmp", "loose");
    const std::string first = NewFile("aa.lmp", "first");

    // Loose files keep the order given; a folder brings its files after it, and the
    // two files that make THINGS both come in.
    std::vector<std::string> names;
    for (const TAddItem& item : ExpandAddList({loose, folder.string(), first}, ckWAD))
        names.push_back(item.Name);
    // ZZ stays first as given. Within the folder DEHACKED and MAP03 come first, then the map's
    // lumps in the order engines look for them behind the header, THINGS to BLOCKMAP.
    std::vector<std::string> expected = {"ZZ",       "DEHACKED", "MAP03",    "THINGS",  "THINGS",
                                         "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",    "SSECTORS",
                                         "NODES",    "SECTORS",  "REJECT",   "BLOCKMAP"};
#ifndef _WIN32
    // The file from the subfolder comes after those of the folder itself.
    expected.push_back("VILE\\1");
#endif
    expected.push_back("AA");
    EXPECT_EQ(names, expected);
}

TEST_F(WADEditTest, AFileThatCannotBeALumpNameStopsTheAddBeforeAnythingIsWritten)
{
    std::unique_ptr<TContainerFile> wad = Open();
    const std::string bad = NewFile("toolongname.lmp", "x");
    try {
        // ok.lmp is valid and comes first, so the test also shows that a good file ahead of a bad
        // one is not written.
        RebuildContainer(*wad, MakeAddRebuildList(*wad, ExpandAddList({NewFile("ok.lmp", "o"), bad}, ckWAD)));
        ADD_FAILURE() << "accepted";
    } catch (const EQuiverError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The name \"toolongname\" cannot be a WAD lump name: it is longer than the 8 characters a WAD "
                  "lump name can hold");
    }
    EXPECT_EQ(ReadFile(Path()), BuildWad(Original));
}

TEST_F(WADEditTest, RenamesWriteTheFixedNameFieldInPlaceAndLetNamesRepeat)
{
    std::unique_ptr<TContainerFile> wad = Open();
    test::TNoticeRecorder notices;
    const TFileList& files = wad->Files();
    // A full 8-character name, a name another lump has, and two refused.
    EXPECT_FALSE(wad->RenameFiles({{"linedef2", files.Info(2)},
                                   {"things", files.Info(4)},
                                   {"toolong12", files.Info(0)},
                                   {"a.b", files.Info(3)}}));
    // Both refusals share one notice, a line each, with the names already upper-cased.
    ASSERT_EQ(notices.Notices.size(), 1u);
    EXPECT_EQ(notices.Notices[0].Text,
              "Can't rename to \"TOOLONG12\": it is longer than the 8 characters a WAD lump name can hold\r\n"
              "Can't rename to \"A.B\": a WAD lump name holds only A-Z, 0-9 and [ ] - _ \\, not \".\"\r\n");
    // One refusal makes RenameFiles return false, yet the two accepted renames are carried out.
    // Entries 0 and 3 keep their names.
    std::vector<TNamedData> expected = Original;
    expected[2].Name = "LINEDEF2";
    expected[4].Name = "THINGS";
    EXPECT_EQ(ListedEntries(*wad), expected);
    // Equal to a WAD built from scratch with the new names, so offsets and data have not moved.
    EXPECT_EQ(ReadFile(Path()), BuildWad(expected));
}

}  // namespace
}  // namespace quiver
