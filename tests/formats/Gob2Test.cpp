#include "containers/Errors.h"
#include "containers/Opener.h"
#include "formats/FormatTestSupport.h"
#include "formats/Gob2.h"
#include "support/ContainerBytes.h"
#include "support/NoticeRecorder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace quiver {
namespace {

using test::BuildGob2;
using test::DirNames;
using test::EntryNames;
using test::ExpectDamaged;
using test::ReadEntry;
using test::ReadFile;
using test::TByteBuilder;
using test::TNoticeRecorder;
using test::TTempDir;
using test::WriteEntries;
using test::WriteFile;
using Strings = std::vector<std::string>;

TEST(Gob2Layout, ANewEmptyGobOrGooIsSixteenBytes)
{
    TTempDir dir;
    for (const char* name : {"new.gob", "new.goo"}) {
        TGOB2Creator creator(dir.File(name));
        WriteEntries(creator, {});
        EXPECT_EQ(ReadFile(dir.File(name)), TByteBuilder().Str("GOB ").LE32(20).LE32(12).LE32(0).Text()) << name;
        auto gob = CreateContainer(dir.File(name));
        ASSERT_NE(dynamic_cast<TGOB2Directory*>(gob.get()), nullptr) << name;
        EXPECT_EQ(gob->Files().Count(), 0u);
    }
}

TEST(Gob2Layout, OneEntryIsWrittenAndReadByteForByte)
{
    std::string expected =
        TByteBuilder().Str("GOB ").LE32(20).LE32(12).LE32(1).LE32(152).LE32(3).Fixed("a.txt", 128).Str("abc").Text();
    ASSERT_EQ(expected.size(), 155u);

    TTempDir dir;
    TGOB2Creator creator(dir.File("one.goo"));
    WriteEntries(creator, {{"A.TXT", "abc"}});
    EXPECT_EQ(ReadFile(dir.File("one.goo")), expected);

    WriteFile(dir.File("built.gob"), expected);
    auto gob = CreateContainer(dir.File("built.gob"));
    ASSERT_NE(dynamic_cast<TGOB2Directory*>(gob.get()), nullptr);
    EXPECT_EQ(EntryNames(*gob), Strings{"a.txt"});
    EXPECT_EQ(gob->Files().Info(0)->Offset, 152);
    EXPECT_EQ(ReadEntry(*gob, "A.txt"), "abc");
    EXPECT_TRUE(gob->HasDirs());
    EXPECT_TRUE(gob->CanRename());
}

TEST(Gob2Reader, IgnoresTheFormatWordAndDirectoryOffset)
{
    TTempDir dir;
    std::string bytes = BuildGob2({{"a.txt", "abc"}});
    std::string odd = TByteBuilder().Str("GOB ").LE32(-1).LE32(999999).Text() + bytes.substr(12);
    WriteFile(dir.File("odd.gob"), odd);
    auto gob = CreateContainer(dir.File("odd.gob"));
    EXPECT_EQ(EntryNames(*gob), Strings{"a.txt"});
    EXPECT_EQ(ReadEntry(*gob, "a.txt"), "abc");
}

TEST(Gob2Reader, DirectoriesComeFromTheEntryNamesInFirstSeenOrder)
{
    TTempDir dir;
    WriteFile(dir.File("jk.goo"), BuildGob2({{"3do\\mat\\floor.mat", "f"},
                                             {"3do\\key\\walk.key", "w"},
                                             {"readme.txt", "r"},
                                             {"COG\\door.cog", "d"},
                                             {"cog\\Lift.cog", "l"}}));
    auto gob = CreateContainer(dir.File("jk.goo"));
    EXPECT_EQ(DirNames(*gob), (Strings{"3do", "3do\\mat", "3do\\key", "COG"}));
    EXPECT_EQ(gob->ListDirs(), (Strings{"3do", "COG"}));
    ASSERT_TRUE(gob->ChDir("cog"));
    ASSERT_EQ(gob->ListFiles().size(), 2u);
    EXPECT_EQ(gob->ListFiles()[1].Name, "Lift.cog") << "names are listed as stored";
    ASSERT_TRUE(gob->ChDir("3DO\\MAT"));
    EXPECT_EQ(gob->ListFiles()[0].Name, "floor.mat");
    EXPECT_EQ(ReadEntry(*gob, "3do\\mat\\floor.mat"), "f");
}

TEST(Gob2Names, MakeGOB2NameLowersOnlyAToZAndCutsNothing)
{
    EXPECT_EQ(MakeGOB2Name("Mat\\Floor2.MAT"), "mat\\floor2.mat");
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
    creator->PrepareHeader(EntryNames(*gob));
    for (const TFileEntry& entry : gob->Files()) {
        auto source = gob->OpenFile(std::string(entry.Name));
        creator->AddFile(*source);
    }
    creator->Finish();
    EXPECT_EQ(ReadFile(dir.File("mixed.tmp")), BuildGob2({{"mat\\floor.mat", "floor"}, {"readme.txt", "me"}}));
}

TEST(Gob2Writer, ANameFillsAtMostTheWhole128ByteField)
{
    TTempDir dir;
    std::string full = "dir\\" + std::string(124, 'n');
    TGOB2Creator creator(dir.File("full.gob"));
    WriteEntries(creator, {{full, "x"}});
    std::string bytes = ReadFile(dir.File("full.gob"));
    EXPECT_EQ(bytes.substr(24, 128), full);
    EXPECT_EQ(bytes.substr(152), "x") << "no zero byte after a name that fills the field";
    auto gob = CreateContainer(dir.File("full.gob"));
    EXPECT_EQ(EntryNames(*gob), Strings{full});

    TGOB2Creator refused(dir.File("long.gob"));
    try {
        refused.PrepareHeader({"a.txt", full + "n"});
        FAIL() << "a 129-character name was accepted";
    } catch (const EQuiverError& error) {
        EXPECT_EQ(error.what(),
                  "The name " + full + "n is longer than the 128 characters a GOB 2.0 entry name can hold");
    }
    EXPECT_EQ(ReadFile(dir.File("long.gob")), "");
}

TEST(Gob2Reader, AWrongSignatureIsNotAGob2File)
{
    TTempDir dir;
    for (std::string content : {std::string("GOB\n") + std::string(12, '\0'), std::string("GOB"), std::string()}) {
        std::string path = dir.File("res.goo");
        WriteFile(path, content);
        try {
            CreateContainer(path);
            FAIL() << content.size() << " bytes opened";
        } catch (const EQuiverError& error) {
            EXPECT_EQ(error.what(), path + " is not a GOB 2.0 file");
        }
    }
}

TEST(Gob2Reader, ZeroOrNegativeCountIsEmptyAndTooLargeACountIsDamage)
{
    TTempDir dir;
    std::string path = dir.File("res.goo");
    for (std::int32_t count : {0, -5}) {
        WriteFile(path, TByteBuilder().Str("GOB ").LE32(20).LE32(12).LE32(count).Text());
        EXPECT_EQ(CreateContainer(path)->Files().Count(), 0u) << count;
    }

    struct Case {
        std::string Bytes;
        std::string Damage;
    };
    std::string two = BuildGob2({{"a", "1"}, {"b", "2"}});
    const Case cases[] = {
        {two.substr(0, 10), "the file ends inside its 16-byte header"},
        {two.substr(0, 16 + 136 + 100),
         "its directory of 2 entries (272 bytes at offset 16) runs past the end of the 252-byte file"},
        {TByteBuilder().Str("GOB ").LE32(20).LE32(12).LE32(0x7FFFFFFF).Text(),
         "its directory of 2147483647 entries (292057775992 bytes at offset 16) runs past the end of the "
         "16-byte file"},
    };
    for (const Case& c : cases)
        ExpectDamaged(path, c.Bytes, c.Damage);
}

class Gob2RenameTest : public test::TOpenedContainerTest {
protected:
    void SetUp() override
    {
        Open("jk.gob",
             BuildGob2({{"mat\\floor.mat", "floor"}, {"mat\\wall.mat", "wall"}, {"cog\\door.cog", "door"}}));
    }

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
    EXPECT_FALSE(Gob->RenameFiles({{"MAT\\WALL.MAT", Info("mat\\wall.mat")}}));
    ASSERT_EQ(notices.Notices.size(), 1u);
    EXPECT_EQ(notices.Notices[0].Caption, "Errors");
    EXPECT_EQ(notices.Notices[0].Text, "mat\\wall.mat already exists in the GOB.\r\n");
    EXPECT_EQ(ReadFile(Path), before);
}

TEST_F(Gob2RenameTest, MovingEntriesMakesAndDropsDirectories)
{
    ASSERT_TRUE(Gob->RenameFiles({{"3do\\mat\\floor.mat", Info("mat\\floor.mat")},
                                  {"3do\\mat\\wall.mat", Info("mat\\wall.mat")}}));
    EXPECT_EQ(EntryNames(*Gob), (Strings{"3do\\mat\\floor.mat", "3do\\mat\\wall.mat", "cog\\door.cog"}));
    EXPECT_EQ(DirNames(*Gob), (Strings{"3do", "3do\\mat", "cog"}));
    ASSERT_TRUE(Gob->RenameFiles({{"door.cog", Info("cog\\door.cog")}}));
    EXPECT_EQ(DirNames(*Gob), (Strings{"3do", "3do\\mat"}));
    EXPECT_EQ(ReadEntry(*Gob, "door.cog"), "door");
}

TEST_F(Gob2RenameTest, ANameLongerThanTheFieldIsRefusedAndOneThatFillsItIsWritten)
{
    std::string fills = "mat\\" + std::string(124, 'f');
    std::string before = ReadFile(Path);
    EXPECT_FALSE(Gob->RenameFiles({{fills + "X", Info("mat\\floor.mat")}}));
    ASSERT_EQ(notices.Notices.size(), 1u);
    EXPECT_EQ(notices.Notices[0].Text, "Can't rename to " + fills + "x: the name is longer than 128 characters\r\n");
    EXPECT_EQ(ReadFile(Path), before);

    ASSERT_TRUE(Gob->RenameFiles({{fills, Info("mat\\floor.mat")}}));
    EXPECT_EQ(ReadFile(Path).substr(24, 128), fills);
    EXPECT_EQ(ReadEntry(*Gob, fills), "floor");
}

TEST_F(Gob2RenameTest, ARecordAlteredByAnotherProgramIsNotWritten)
{
    TFileInfo* info = Info("cog\\door.cog");
    std::string altered = ReadFile(Path);
    altered[16 + 2 * 136 + 4] = 3;  // door.cog's size
    WriteFile(Path, altered);
    EXPECT_FALSE(Gob->RenameFiles({{"cog\\gate.cog", info}}));
    ASSERT_EQ(notices.Notices.size(), 1u);
    EXPECT_EQ(notices.Notices[0].Text, "Can't rename to cog\\gate.cog: the file appears to have been altered\r\n");
    EXPECT_EQ(ReadFile(Path), altered);
}

}  // namespace
}  // namespace quiver
