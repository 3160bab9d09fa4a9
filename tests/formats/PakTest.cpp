/*
 * Checks the PAK writer, the reader and the renaming of entries in place, largely by comparing
 * whole files with the bytes BuildPak lays out. The layout used throughout is a 12-byte header
 * holding "PACK", the directory's offset and its length, then the data, then 64-byte records of a
 * 56-byte name, an offset and a size. Names are stored with slashes but listed with backslashes,
 * so expected bytes and expected lists differ in their separators. The rename tests share a
 * fixture that opens a three-entry PAK on disk; they then check the file, the lists in memory and
 * the recorded notices.
 */
#include "formats/Pak.h"
#include "containers/Errors.h"
#include "containers/Opener.h"
#include "formats/FormatTestSupport.h"
#include "support/ContainerBytes.h"
#include "support/NoticeRecorder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace quiver {
namespace {

using test::BuildPak;
using test::DirNames;
using test::EntryNames;
using test::ErrorOf;
using test::ExpectListsOfAFreshRead;
using test::ReadEntry;
using test::ReadFile;
using test::TByteBuilder;
using test::TNoticeRecorder;
using test::TTempDir;
using test::WriteEntries;
using test::WriteFile;
using Strings = std::vector<std::string>;

// Covers both directions of the name rule: the writer folds case and turns backslashes into
// slashes, and the reader turns the slashes back into backslashes.
TEST(PakWriter, StoresLowerCaseNamesWithSlashesThroughout)
{
    TMemoryFile output("out.pak");
    TPAKCreator creator(output);
    EXPECT_EQ(creator.ValidateName("maps\\Level2.BSP"), "maps/level2.bsp");
    WriteEntries(creator, {{"maps\\Level2.BSP", "level"}, {"Sound\\Doors\\Open.WAV", "open"}, {"autoexec.cfg", "cfg"}});
    std::string bytes = output.Bytes();
    EXPECT_EQ(bytes,
              BuildPak({{"maps/level2.bsp", "level"}, {"sound/doors/open.wav", "open"}, {"autoexec.cfg", "cfg"}}));
    // None of the entry data holds a backslash, so one found here could only come from a stored
    // name.
    EXPECT_EQ(bytes.find('\\'), std::string::npos);
    auto pak = CreateContainer("out.pak", output.Bytes());
    // The parent "sound" is listed although no entry lies directly in it; the reader derives it
    // from "sound/doors/open.wav".
    EXPECT_EQ(DirNames(*pak), (Strings{"maps", "sound", "sound\\doors"}));
    EXPECT_EQ(ReadEntry(*pak, "sound\\doors\\open.wav"), "open");
}

TEST(PakWriter, ANewNameLeavesTheZeroByteOfIts56ByteField)
{
    // "maps/" and 50 letters make 55 characters, which leaves exactly one byte of the 56-byte
    // field for the zero.
    std::string longest = "maps/" + std::string(50, 'm');
    TMemoryFile output("full.pak");
    TPAKCreator creator(output);
    WriteEntries(creator, {{longest, "x"}});
    EXPECT_EQ(output.Bytes(), BuildPak({{longest, "x"}}));
    EXPECT_EQ(EntryNames(*CreateContainer("full.pak", output.Bytes())), Strings{"maps\\" + std::string(50, 'm')});

    // Quake engines cut a name that fills the field to 55 characters.
    for (std::size_t length : {std::size_t{51}, std::size_t{52}}) {
        // Lengths 51 and 52 give names of 56 and 57 characters: the first fills the field without
        // a zero byte, the second does not fit at all.
        TMemoryFile refusedOutput("long.pak");
        TPAKCreator refused(refusedOutput);
        try {
            refused.PrepareHeader({"maps\\" + std::string(length, 'M')});
            FAIL() << "a " << 5 + length << "-character name was accepted";
        } catch (const EQuiverError& error) {
            // The message quotes the name in its converted form, lower case with a slash, although
            // it was passed in with a backslash and capital letters.
            EXPECT_EQ(error.what(), "The name maps/" + std::string(length, 'm') +
                                        " is longer than the 55 characters a PAK entry name can hold");
        }
        // The refusal comes from PrepareHeader, before anything is written, so a bad name leaves
        // no partial file behind.
        EXPECT_EQ(refusedOutput.Bytes(), "");
    }
}

TEST(PakReader, APartialLastRecordIsIgnored)
{
    // The data "abc" takes bytes 12 to 14, so the directory starts at 15. Its length of 100 holds
    // one 64-byte record and 36 bytes of a second, and the filler stands for that incomplete
    // record, which must not become an entry.
    std::string bytes = TByteBuilder()
                            .Str("PACK")
                            .LE32(15)
                            .LE32(100)
                            .Str("abc")
                            .Fixed("a.txt", 56)
                            .LE32(12)
                            .LE32(3)
                            .Fill(36, 0xEE)
                            .Text();
    auto pak = CreateContainer("odd.pak", bytes);
    EXPECT_EQ(EntryNames(*pak), Strings{"a.txt"});
    EXPECT_EQ(ReadEntry(*pak, "a.txt"), "abc");
}

TEST(PakReader, ANameStartingWithASlashAddsNoEmptyDirectory)
{
    // The part before the leading slash is empty. It stays in the entry's name as a backslash but
    // must not turn into a directory without a name.
    auto pak = CreateContainer("root.pak", BuildPak({{"/a.txt", "a"}, {"b.txt", "b"}}));
    EXPECT_EQ(EntryNames(*pak), (Strings{"\\a.txt", "b.txt"}));
    EXPECT_TRUE(pak->Dirs().Empty());
}

class PakRenameTest : public test::TOpenedContainerTest {
protected:
    void SetUp() override
    {
        // The data takes 3 + 2 + 1 = 6 bytes, so the directory starts at 12 + 6 = 18 and record i
        // at 18 + 64 * i. The tests that touch single bytes rely on these positions.
        Open("pak0.pak", BuildPak({{"maps/a.bsp", "aaa"}, {"maps/b.bsp", "bb"}, {"progs/c.mdl", "c"}}));
    }

    // A reference and not a second pointer: the base fixture keeps ownership, and Pak follows
    // whatever Container holds.
    std::unique_ptr<TContainerFile>& Pak = Container;
};

TEST_F(PakRenameTest, KeepsTheTypedCaseAndStoresSlashes)
{
    // Unlike the writer, a rename keeps capital letters. Comparing the whole file also shows that
    // the data and the other records stay as they were.
    ASSERT_TRUE(Pak->RenameFiles({{"maps\\B2.bsp", Info("maps\\b.bsp")}}));
    EXPECT_TRUE(notices.Notices.empty());
    EXPECT_EQ(ReadFile(Path), BuildPak({{"maps/a.bsp", "aaa"}, {"maps/B2.bsp", "bb"}, {"progs/c.mdl", "c"}}));
    EXPECT_EQ(EntryNames(*Pak), (Strings{"maps\\a.bsp", "maps\\B2.bsp", "progs\\c.mdl"}));

    // The next rebuild writes every name through the writer's rule again.
    auto creator = Pak->GetContainerCreator(dir.File("pak0.tmp"));
    creator->PrepareHeader(NameViews(EntryNames(*Pak)));
    // AddFile takes no name, so the entries must be added in the order in which PrepareHeader
    // received their names.
    for (const TFileEntry& entry : Pak->Files()) {
        auto source = Pak->OpenFile(std::string(entry.Name));
        creator->AddFile(*source);
    }
    creator->Finish();
    EXPECT_EQ(ReadFile(dir.File("pak0.tmp")),
              BuildPak({{"maps/a.bsp", "aaa"}, {"maps/b2.bsp", "bb"}, {"progs/c.mdl", "c"}}));
}

TEST_F(PakRenameTest, TheListsAfterARenameAreThoseOfAFreshRead)
{
    // A directory emptied, new ones made, a name that uncovers a second entry of its
    // name, and the longest name the field takes.
    WriteFile(Path, BuildPak({{"maps/a.bsp", "aaa"},
                              {"progs/c.mdl", "c"},
                              {"MAPS/A.BSP", "dup"},
                              {"sound/x/y.wav", "y"},
                              {"maps/b.bsp", "bb"}}));
    // The file was replaced beneath the open container, so the lists must be read again before the
    // entries' Info pointers are taken from them.
    Pak->Reload();
    std::string fills = "maps\\" + std::string(50, 'Q');
    // The first a.bsp is picked by index because two entries share its name when case is ignored.
    ASSERT_TRUE(Pak->RenameFiles({{"new/deep\\c.mdl", Info("progs\\c.mdl")},
                                  {"maps\\z.bsp", Pak->Files().Info(0)},
                                  {fills, Info("maps\\b.bsp")}}));
    ExpectListsOfAFreshRead(*Pak);
    // With entry 0 now called maps\z.bsp, the lookup reaches the former duplicate "MAPS/A.BSP",
    // the third record.
    EXPECT_EQ(Pak->Files().IndexOf("maps\\a.bsp"), 2u);
    EXPECT_EQ(ReadEntry(*Pak, "new\\deep\\c.mdl"), "c");
}

TEST_F(PakRenameTest, MovingSeveralEntriesRenamesEachOfThem)
{
    ASSERT_TRUE(
        Pak->RenameFiles({{"id1\\maps\\a.bsp", Info("maps\\a.bsp")}, {"id1\\maps\\b.bsp", Info("maps\\b.bsp")}}));
    EXPECT_EQ(ReadFile(Path), BuildPak({{"id1/maps/a.bsp", "aaa"}, {"id1/maps/b.bsp", "bb"}, {"progs/c.mdl", "c"}}));
    // "maps" is gone from the top level since both of its files moved, and "id1" appears although
    // it holds only a directory.
    EXPECT_EQ(DirNames(*Pak), (Strings{"id1", "id1\\maps", "progs"}));
    EXPECT_EQ(ReadEntry(*Pak, "id1\\maps\\b.bsp"), "bb");
}

TEST_F(PakRenameTest, ANameThatExistsIsReportedWhicheverSeparatorWasTyped)
{
    std::string before = ReadFile(Path);
    // Both names collide with existing entries once case is ignored. The collisions are gathered
    // into one notice, which shows the second name with a backslash although it was typed with a
    // slash.
    EXPECT_FALSE(Pak->RenameFiles({{"MAPS\\A.BSP", Info("maps\\b.bsp")}, {"progs/C.mdl", Info("maps\\b.bsp")}}));
    ASSERT_EQ(notices.Notices.size(), 1u);
    EXPECT_EQ(notices.Notices[0].Caption, "Errors");
    EXPECT_EQ(notices.Notices[0].Text,
              "MAPS\\A.BSP already exists in the PAK.\r\nprogs\\C.mdl already exists in the PAK.\r\n");
    EXPECT_EQ(ReadFile(Path), before);
}

TEST_F(PakRenameTest, ANameWithoutAFileNameOrWithADotDirectoryIsRefused)
{
    std::string before = ReadFile(Path);
    // Each item breaks the name rule in its own way, and one notice reports all four in the order
    // given. The last name is quoted after its slashes became backslashes, hence the doubled
    // backslash in the text.
    EXPECT_FALSE(Pak->RenameFiles({{"", Info("maps\\a.bsp")},
                                   {"maps\\", Info("maps\\a.bsp")},
                                   {"..\\x.bsp", Info("maps\\b.bsp")},
                                   {"maps//b.bsp", Info("maps\\b.bsp")}}));
    ASSERT_EQ(notices.Notices.size(), 1u);
    EXPECT_EQ(notices.Notices[0].Text, "Can't rename to \"\": the name is empty\r\n"
                                       "Can't rename to \"maps\\\": the name has an empty component\r\n"
                                       "Can't rename to \"..\\x.bsp\": the name has a \"..\" component\r\n"
                                       "Can't rename to \"maps\\\\b.bsp\": the name has an empty component\r\n");
    EXPECT_EQ(ReadFile(Path), before);
}

TEST_F(PakRenameTest, ANameOf55CharactersKeepsItsZeroByteAndTheOffset)
{
    std::string longest = "maps\\" + std::string(50, 'Q');
    std::string before = ReadFile(Path);
    // One letter more makes 56 characters, which would leave no room for the zero byte.
    EXPECT_FALSE(Pak->RenameFiles({{longest + "Q", Info("maps\\a.bsp")}}));
    ASSERT_EQ(notices.Notices.size(), 1u);
    EXPECT_EQ(notices.Notices[0].Text, "Can't rename to " + longest + "Q: the name is longer than 55 characters\r\n");
    EXPECT_EQ(ReadFile(Path), before);

    ASSERT_TRUE(Pak->RenameFiles({{longest, Info("maps\\a.bsp")}}));
    std::string bytes = ReadFile(Path);
    // The first record follows the 12-byte header and 6 bytes of data, at 18. Its name field ends
    // at 74, where the entry's offset begins.
    std::size_t record = 12 + 6;
    EXPECT_EQ(bytes.substr(record, 56), "maps/" + std::string(50, 'Q') + std::string(1, '\0'));
    // From byte 74 on, the offset, the size and the two other records must be untouched; a name
    // written one byte too long would change the offset.
    EXPECT_EQ(bytes.substr(record + 56), before.substr(record + 56));
    EXPECT_EQ(ReadEntry(*Pak, longest), "aaa");
}

TEST_F(PakRenameTest, ARecordAlteredByAnotherProgramIsNotWritten)
{
    // The Info pointer is taken before the file changes, so the container still remembers the old
    // record when the rename compares it with the disk.
    TFileInfo* info = Info("progs\\c.mdl");
    std::string altered = ReadFile(Path);
    // This is the low byte of the third record's offset, at 18 + 128 + 56 = 202. It changes from
    // 17 to 13, so the record on disk no longer matches the one that was read.
    altered[12 + 6 + 2 * 64 + 56] = 13;  // c.mdl's offset
    WriteFile(Path, altered);
    EXPECT_EQ(ErrorOf([&] { Pak->RenameFiles({{"progs\\d.mdl", info}}); }), "File has be changed! reload.");
    // A changed file raises an error, whereas a refused name gives a notice and a false result.
    EXPECT_TRUE(notices.Notices.empty());
    EXPECT_EQ(ReadFile(Path), altered);
}

TEST(PakRename, ADirectoryOverlappingTheHeaderIsNeverWrittenInto)
{
    // The directory starts at 0: the one record's name field is the header itself, and
    // renaming it would overwrite the signature and the directory offset.
    TTempDir dir;
    std::string path = dir.File("pak0.pak");
    // The 12 header bytes and 44 zeros form the 56-byte name field, and the last two numbers are
    // the entry's offset 0 and size 4. The zero bytes of the directory offset end the name after
    // "PACK".
    std::string bytes = TByteBuilder().Str("PACK").LE32(0).LE32(64).Fill(44, 0).LE32(0).LE32(4).Text();
    WriteFile(path, bytes);
    auto pak = CreateContainer(path);
    ASSERT_EQ(pak->Files().Count(), 1u);
    ASSERT_EQ(pak->Files().Name(0), "PACK");
    TNoticeRecorder notices;
    EXPECT_FALSE(pak->RenameFiles({{"x", pak->Files().Info(0)}}));
    ASSERT_EQ(notices.Notices.size(), 1u);
    EXPECT_EQ(notices.Notices[0].Text,
              "Can't rename to x: its directory record overlaps the 12-byte header; the file is damaged\r\n");
    EXPECT_EQ(ReadFile(path), bytes);
    // The refusal must leave the list in memory unchanged as well as the file.
    EXPECT_EQ(pak->Files().Name(0), "PACK");
}

}  // namespace
}  // namespace quiver
