/*
 * Checks how GOB 2.0 containers are read, written and renamed in place, often by comparing whole
 * files with images that BuildGob2 makes. The layout that the byte offsets rely on is a 16-byte
 * header with the entry count at 12, then records of 136 bytes: offset, size and a 128-byte name
 * field. Names read from a file keep their letters, while names that are written go through the
 * lower-case rule. The rename tests open a file on disk, call RenameFiles, and then look at the
 * notices, the file's bytes or the reloaded lists.
 */
#include "formats/Gob2.h"
#include "containers/Errors.h"
#include "containers/Opener.h"
#include "formats/FormatTestSupport.h"
#include "support/ContainerBytes.h"
#include "support/NoticeRecorder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace quiver {
namespace {

using test::BuildGob2;
using test::DirNames;
using test::EntryNames;
using test::ErrorOf;
using test::ReadEntry;
using test::ReadFile;
using test::TByteBuilder;
using test::TNoticeRecorder;
using test::TTempDir;
using test::WriteEntries;
using test::WriteFile;
using Strings = std::vector<std::string>;

TEST(Gob2Reader, IgnoresTheFormatWordAndDirectoryOffset)
{
    std::string bytes = BuildGob2({{"a.txt", "abc"}});
    // Replaces the first 12 bytes only; the count and the records that follow stay as BuildGob2
    // wrote them.
    std::string odd = TByteBuilder().Str("GOB ").LE32(-1).LE32(999999).Text() + bytes.substr(12);
    auto gob = CreateContainer("odd.gob", odd);
    EXPECT_EQ(EntryNames(*gob), Strings{"a.txt"});
    EXPECT_EQ(ReadEntry(*gob, "a.txt"), "abc");
}

TEST(Gob2Reader, DirectoriesComeFromTheEntryNamesInFirstSeenOrder)
{
    auto gob = CreateContainer("jk.goo", BuildGob2({{"3do\\mat\\floor.mat", "f"},
                                                    {"3do\\key\\walk.key", "w"},
                                                    {"readme.txt", "r"},
                                                    {"COG\\door.cog", "d"},
                                                    {"cog\\Lift.cog", "l"}}));
    // cog\Lift.cog adds no directory because COG, seen first, matches it when case is ignored.
    EXPECT_EQ(DirNames(*gob), (Strings{"3do", "3do\\mat", "3do\\key", "COG"}));
    EXPECT_EQ(gob->ListDirs(), (Strings{"3do", "COG"}));
    ASSERT_TRUE(gob->ChDir("cog"));
    ASSERT_EQ(gob->ListFiles().size(), 2u);
    EXPECT_EQ(gob->ListFiles()[1].Name, "Lift.cog") << "names are listed as stored";
    // The path counts from the root, although the current directory is cog at this point.
    ASSERT_TRUE(gob->ChDir("3DO\\MAT"));
    EXPECT_EQ(gob->ListFiles()[0].Name, "floor.mat");
    EXPECT_EQ(ReadEntry(*gob, "3do\\mat\\floor.mat"), "f");
}

TEST(Gob2Names, MakeGOB2NameLowersOnlyAToZAndCutsNothing)
{
    EXPECT_EQ(MakeGOB2Name("Mat\\Floor2.MAT"), "mat\\floor2.mat");
    // @ and [ are the neighbours of A and Z in ASCII, so a range that is one too wide would change
    // them; the bytes above 127 must pass through unchanged.
    EXPECT_EQ(MakeGOB2Name("\xC4\xD6Z@[`"), "\xC4\xD6z@[`");
    EXPECT_EQ(MakeGOB2Name(std::string(300, 'Q')), std::string(300, 'q'));
}

TEST(Gob2Writer, ARebuildStoresEveryNameInLowerCase)
{
    TTempDir dir;
    WriteFile(dir.File("mixed.gob"), BuildGob2({{"Mat\\Floor.MAT", "floor"}, {"README.txt", "me"}}));
    auto gob = CreateContainer(dir.File("mixed.gob"));
    EXPECT_EQ(EntryNames(*gob), (Strings{"Mat\\Floor.MAT", "README.txt"}));

    auto creator = gob->GetContainerCreator(dir.File("mixed.tmp"));
    // Only the creator lowers the names: the list given to PrepareHeader still has the capitals of
    // the source.
    creator->PrepareHeader(NameViews(EntryNames(*gob)));
    for (const TFileEntry& entry : gob->Files()) {
        auto source = gob->OpenFile(std::string(entry.Name));
        creator->AddFile(*source);
    }
    creator->Finish();
    EXPECT_EQ(ReadFile(dir.File("mixed.tmp")), BuildGob2({{"mat\\floor.mat", "floor"}, {"readme.txt", "me"}}));
}

TEST(Gob2Writer, ANewNameLeavesTheZeroByteOfIts128ByteField)
{
    // 4 characters and 123 more make 127, the longest name that leaves one zero byte in the field.
    std::string longest = "dir\\" + std::string(123, 'n');
    TMemoryFile output("full.gob");
    TGOB2Creator creator(output);
    WriteEntries(creator, {{longest, "x"}});
    std::string bytes = output.Bytes();
    // The name field of the first record starts at 24, after the 16-byte header and the record's
    // offset and size; the single record ends at 152, where the data begins.
    EXPECT_EQ(bytes.substr(24, 128), longest + std::string(1, '\0'));
    EXPECT_EQ(bytes.substr(152), "x");
    auto gob = CreateContainer("full.gob", output.Bytes());
    EXPECT_EQ(EntryNames(*gob), Strings{longest});

    // The game's reader looks for the zero byte; others cut a full field to 127.
    for (const std::string& name : {longest + "n", longest + "nn"}) {
        TMemoryFile refusedOutput("long.gob");
        TGOB2Creator refused(refusedOutput);
        try {
            refused.PrepareHeader({"a.txt", name});
            FAIL() << "a " << name.size() << "-character name was accepted";
        } catch (const EQuiverError& error) {
            EXPECT_EQ(error.what(),
                      "The name " + name + " is longer than the 127 characters a GOB 2.0 entry name can hold");
        }
        // The names are checked before the first byte goes out, even though a.txt, ahead of the
        // long one, would fit.
        EXPECT_EQ(refusedOutput.Bytes(), "");
    }
}

class Gob2RenameTest : public test::TOpenedContainerTest {
protected:
    void SetUp() override
    {
        Open("jk.gob", BuildGob2({{"mat\\floor.mat", "floor"}, {"mat\\wall.mat", "wall"}, {"cog\\door.cog", "door"}}));
    }

    // A reference to the base's Container, so it follows the pointer when Open assigns it.
    std::unique_ptr<TContainerFile>& Gob = Container;
};

TEST_F(Gob2RenameTest, StoresTheNewNameInLowerCase)
{
    ASSERT_TRUE(Gob->RenameFiles({{"mat\\Floor2.MAT", Info("mat\\floor.mat")}}));
    EXPECT_TRUE(notices.Notices.empty());
    EXPECT_EQ(ReadFile(Path),
              BuildGob2({{"mat\\floor2.mat", "floor"}, {"mat\\wall.mat", "wall"}, {"cog\\door.cog", "door"}}));
    EXPECT_EQ(ReadEntry(*Gob, "mat\\floor2.mat"), "floor");
}

TEST_F(Gob2RenameTest, TheLowerCaseFormOfItsOwnNameAlreadyExists)
{
    std::string before = ReadFile(Path);
    // The new name is lowered before the lookup, so it equals the stored name exactly and counts
    // as taken.
    EXPECT_FALSE(Gob->RenameFiles({{"MAT\\WALL.MAT", Info("mat\\wall.mat")}}));
    ASSERT_EQ(notices.Notices.size(), 1u);
    EXPECT_EQ(notices.Notices[0].Caption, "Errors");
    EXPECT_EQ(notices.Notices[0].Text, "mat\\wall.mat already exists in the GOB.\r\n");
    EXPECT_EQ(ReadFile(Path), before);
}

TEST_F(Gob2RenameTest, MovingEntriesMakesAndDropsDirectories)
{
    ASSERT_TRUE(Gob->RenameFiles(
        {{"3do\\mat\\floor.mat", Info("mat\\floor.mat")}, {"3do\\mat\\wall.mat", Info("mat\\wall.mat")}}));
    EXPECT_EQ(EntryNames(*Gob), (Strings{"3do\\mat\\floor.mat", "3do\\mat\\wall.mat", "cog\\door.cog"}));
    EXPECT_EQ(DirNames(*Gob), (Strings{"3do", "3do\\mat", "cog"}));
    // door.cog was the last entry in cog, so moving it to the root drops that directory.
    ASSERT_TRUE(Gob->RenameFiles({{"door.cog", Info("cog\\door.cog")}}));
    EXPECT_EQ(DirNames(*Gob), (Strings{"3do", "3do\\mat"}));
    EXPECT_EQ(ReadEntry(*Gob, "door.cog"), "door");
}

TEST_F(Gob2RenameTest, ANameThatLeavesNoZeroByteIsRefusedAndTheLongestOtherIsWritten)
{
    std::string longest = "mat\\" + std::string(123, 'f');
    std::string before = ReadFile(Path);
    // The X makes 128 characters, which would fill the field; the notice quotes the name after
    // lowering.
    EXPECT_FALSE(Gob->RenameFiles({{longest + "X", Info("mat\\floor.mat")}}));
    ASSERT_EQ(notices.Notices.size(), 1u);
    EXPECT_EQ(notices.Notices[0].Text, "Can't rename to " + longest + "x: the name is longer than 127 characters\r\n");
    EXPECT_EQ(ReadFile(Path), before);

    ASSERT_TRUE(Gob->RenameFiles({{longest, Info("mat\\floor.mat")}}));
    EXPECT_EQ(ReadFile(Path).substr(24, 128), longest + std::string(1, '\0'));
    EXPECT_EQ(ReadEntry(*Gob, longest), "floor");
}

TEST_F(Gob2RenameTest, ARecordAlteredByAnotherProgramIsNotWritten)
{
    TFileInfo* info = Info("cog\\door.cog");
    std::string altered = ReadFile(Path);
    // Byte 292: the header, two records and the 4-byte offset come first. The size goes from 4 to
    // 3, so the record no longer matches what was read.
    altered[16 + 2 * 136 + 4] = 3;  // door.cog's size
    WriteFile(Path, altered);
    EXPECT_EQ(ErrorOf([&] { Gob->RenameFiles({{"cog\\gate.cog", info}}); }), "File has be changed! reload.");
    EXPECT_TRUE(notices.Notices.empty());
    EXPECT_EQ(ReadFile(Path), altered);
}

}  // namespace
}  // namespace quiver
