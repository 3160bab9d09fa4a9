/*
 * Checks the GOB reader, writer and in-place rename against images built from bytes. A file starts
 * with a four-byte tag and the directory's offset; the directory is a count followed by 21-byte
 * records of offset, size and a 13-byte name field. Written names are first cut to eight
 * characters and a four-character extension, dot included, and the cut name is what ends up in the
 * file. The rename tests share one three-entry image: they open it, call RenameFiles and check the
 * notices, the bytes on disk or the reloaded lists.
 */
#include "formats/Gob.h"
#include "containers/Errors.h"
#include "containers/Opener.h"
#include "formats/FormatTestSupport.h"
#include "support/ContainerBytes.h"
#include "support/NoticeRecorder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quiver {
namespace {

using test::BuildGob;
using test::EntryNames;
using test::ErrorOf;
using test::ExpectListsOfAFreshRead;
using test::ReadEntry;
using test::ReadFile;
using test::TByteBuilder;
using test::TNoticeRecorder;
using test::WriteEntries;
using test::WriteFile;
using Strings = std::vector<std::string>;

TEST(GobNames, MakeGOBNameCutsBaseToEightAndExtensionToFour)
{
    struct Case {
        const char* Name;
        const char* Expected;
    };
    // The dot counts as one of the extension's four characters: in .profile the base is empty and
    // .pro is left. Without an extension the whole text is the base, so even a path is cut at
    // eight.
    const Case cases[] = {
        {"longfilename.text", "longfile.tex"},
        {"VeryLongName.HTML", "VeryLong.HTM"},
        {"readme", "readme"},
        {"Level01.LEV", "Level01.LEV"},
        {"a.b.c", "a.b.c"},
        {"abcdefghij", "abcdefgh"},
        {".profile", ".pro"},
        {"name.", "name."},
        // A dot that a separator follows starts no extension.
        {"dir.d\\longname", "dir.d\\lo"},
        {"drive.x:longname", "drive.x:"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeGOBName(c.Name), c.Expected) << c.Name;
}

TEST(GobWriter, StoresFileNamePartsUnderTheNameRuleWithoutLookingForDuplicates)
{
    TMemoryFile output("out.gob");
    TGOBCreator creator(output);
    // Only the part after the last separator is used, so the folders don't count towards the eight
    // characters. LongName1 and LongName2 lose their digit and end up equal.
    WriteEntries(creator, {{"C:\\in\\VeryLongName.HTML", "html"},
                           {"LongName1.txt", "one"},
                           {"LongName2.txt", "two"},
                           {std::string("in\\") + std::string(300, 'x') + ".dat", "x"}});
    auto gob = CreateContainer("out.gob", output.Bytes());
    EXPECT_EQ(EntryNames(*gob), (Strings{"VeryLong.HTM", "LongName.txt", "LongName.txt", "xxxxxxxx.dat"}));
    EXPECT_EQ(ReadEntry(*gob, "verylong.htm"), "html");
    EXPECT_EQ(ReadEntry(*gob, "LongName.txt"), "one") << "a lookup finds the first of equal names";
    // Only the TFileInfo of the second LongName.txt reaches its data, because a lookup by name
    // stops at the first.
    auto second = gob->OpenFilebyFI(gob->Files().Info(2));
    EXPECT_EQ(test::ReadAll(*second), "two");
}

TEST(GobWriter, WritesLargeEntriesBackToBackAndReadsThemBack)
{
    // 98309 bytes, then none, then 17: the empty entry must not shift the offset of the one after
    // it.
    std::vector<test::TEntryData> entries = {
        {"BIG.DAT", test::Pattern(3 * 32768 + 5, 1)},
        {"EMPTY.TXT", ""},
        {"SMALL.BIN", test::Pattern(17, 2)},
    };
    TMemoryFile output("data.gob");
    TGOBCreator creator(output);
    WriteEntries(creator, entries);
    EXPECT_EQ(output.Bytes(), BuildGob(entries));
    auto gob = CreateContainer("data.gob", output.Bytes());
    for (const auto& entry : entries)
        EXPECT_EQ(ReadEntry(*gob, entry.Name), entry.Data) << entry.Name;
}

TEST(GobReader, UsesTheStoredOffsetsAndNamesAsStored)
{
    // Directory before the data, data out of order, a 13-character name without a
    // zero byte and garbage after another name's zero byte.
    std::string bytes = TByteBuilder()
                            .Str("GOB\n")
                            .LE32(8)
                            .LE32(2)
                            .LE32(60)
                            .LE32(2)
                            .Str("THIRTEENCHARS")
                            .LE32(54)
                            .LE32(6)
                            .Str("low.txt")
                            .Byte(0)
                            .Str("junk!")
                            .Str("secondZZ")
                            .Text();
    // 12 bytes of header and count, two 21-byte records, then secondZZ: 12 + 42 + 8 = 62. So
    // offset 54 gives second and offset 60 gives ZZ.
    ASSERT_EQ(bytes.size(), 62u);
    auto gob = CreateContainer("odd.gob", bytes);
    EXPECT_EQ(EntryNames(*gob), (Strings{"THIRTEENCHARS", "low.txt"}));
    EXPECT_EQ(ReadEntry(*gob, "thirteenchars"), "ZZ");
    EXPECT_EQ(ReadEntry(*gob, "LOW.TXT"), "second");
}

class GobRenameTest : public test::TOpenedContainerTest {
protected:
    // The data takes bytes 8 to 15 (3 + 3 + 2), the count is at 16 and the records start at 20,
    // which the tests below use to reach single fields.
    void SetUp() override { Open("dark.gob", BuildGob({{"a.txt", "aaa"}, {"TEXT.MSG", "msg"}, {"b.txt", "bb"}})); }

    std::unique_ptr<TContainerFile>& Gob = Container;
};

TEST_F(GobRenameTest, RenamesInPlaceUnderTheNameRuleAndReloads)
{
    ASSERT_TRUE(Gob->RenameFiles({{"LongFileName.text", Info("TEXT.MSG")}}));
    EXPECT_TRUE(notices.Notices.empty());
    EXPECT_EQ(EntryNames(*Gob), (Strings{"a.txt", "LongFile.tex", "b.txt"}));
    // Only the name field changed; the reload took a fresh snapshot.
    std::string expected = BuildGob({{"a.txt", "aaa"}, {"LongFile.tex", "msg"}, {"b.txt", "bb"}});
    EXPECT_EQ(ReadFile(Path), expected);
    auto file = Gob->OpenFilebyFI(Info("longfile.tex"));
    EXPECT_EQ(test::ReadAll(*file), "msg");
}

TEST_F(GobRenameTest, TheListsAfterARenameAreThoseOfAFreshRead)
{
    ASSERT_TRUE(
        Gob->RenameFiles({{"longername.texts", Gob->GetFileInfo("a.txt")}, {"C.TXT", Gob->GetFileInfo("b.txt")}}));
    ExpectListsOfAFreshRead(*Gob);
    EXPECT_EQ(Gob->Files().Name(0), "longerna.tex");
}

TEST_F(GobRenameTest, AShorterNameKeepsTheFieldsOtherBytes)
{
    ASSERT_TRUE(Gob->RenameFiles({{"ab", Info("TEXT.MSG")}}));
    std::string bytes = ReadFile(Path);
    std::size_t field = 8 + 8 + 4 + 21 + 8;  // data, count, first record, offset and size
    // Two letters and a zero byte replace TEX; the rest of the old name, T.MSG, stays behind the
    // zero byte. The length 13 is given because the literal holds zero bytes.
    EXPECT_EQ(bytes.substr(field, 13), std::string("ab\0T.MSG\0\0\0\0\0", 13));
}

TEST_F(GobRenameTest, ANameThatExistsIgnoringCaseIsReportedAndNothingIsWritten)
{
    std::string before = ReadFile(Path);
    // The entry's own name unchanged, and another entry's name in other letters.
    for (const char* name : {"a.txt", "text.msg"}) {
        notices.Notices.clear();
        EXPECT_FALSE(Gob->RenameFiles({{name, Info("a.txt")}})) << name;
        ASSERT_EQ(notices.Notices.size(), 1u);
        EXPECT_EQ(notices.Notices[0].Caption, "Errors");
        EXPECT_EQ(notices.Notices[0].Text, std::string(name) + " already exists in the GOB.\r\n");
        EXPECT_EQ(ReadFile(Path), before);
    }
}

TEST_F(GobRenameTest, TheEntrysOwnNameInOtherLettersIsARename)
{
    // The only name that A.TXT matches is the entry's own, in other letters, so the rename goes
    // through; the entry's exact spelling is refused, as the test above shows.
    EXPECT_TRUE(Gob->RenameFiles({{"A.TXT", Info("a.txt")}}));
    EXPECT_TRUE(notices.Notices.empty());
    EXPECT_EQ(EntryNames(*CreateContainer(Path)), (Strings{"A.TXT", "TEXT.MSG", "b.txt"}));
}

TEST_F(GobRenameTest, ARecordAlteredByAnotherProgramIsNotWritten)
{
    TFileInfo* info = Info("b.txt");
    // Another program moved b.txt's data: its record now holds another offset.
    std::string altered = BuildGob({{"a.txt", "aaa"}, {"TEXT.MSG", "msg"}, {"b.txt", "bb"}});
    // Byte 62 is the low byte of the offset in the third record. It was 14, after 8 bytes of
    // header and 6 of data.
    altered[8 + 8 + 4 + 2 * 21] = 9;
    WriteFile(Path, altered);
    EXPECT_EQ(ErrorOf([&] { Gob->RenameFiles({{"c.txt", info}}); }), "File has be changed! reload.");
    EXPECT_TRUE(notices.Notices.empty());
    EXPECT_EQ(ReadFile(Path), altered);
    EXPECT_EQ(EntryNames(*Gob), (Strings{"a.txt", "TEXT.MSG", "b.txt"}));
}

TEST_F(GobRenameTest, ADirectoryMovedOrCutByAnotherProgramCountsAsAltered)
{
    TFileInfo* info = Info("b.txt");
    // Another program dropped the last entry and cut the file inside its record.
    std::string bytes = ReadFile(Path);
    // The low byte of the count: three entries become two.
    bytes[16] = 2;
    // The third record had 21 bytes and keeps 16, so the old record can't be read whole any more.
    std::string cut = bytes.substr(0, bytes.size() - 5);
    WriteFile(Path, cut);
    EXPECT_EQ(ErrorOf([&] { Gob->RenameFiles({{"c.txt", info}}); }), "File has be changed! reload.");
    EXPECT_EQ(ReadFile(Path), cut);
    // Two names instead of three: the failed call has read the file again.
    EXPECT_EQ(EntryNames(*Gob), (Strings{"a.txt", "TEXT.MSG"}));
}

TEST_F(GobRenameTest, EveryItemIsHandledAndAllLinesComeInOneNotice)
{
    std::vector<TRenameItem> list = {
        {"one.txt", Info("a.txt")}, {"B.TXT", Info("TEXT.MSG")},
        {"two.txt", Info("b.txt")}, {"TWO.TXT", Info("TEXT.MSG")},  // given to b.txt a moment ago in this very call
        {"three.txt", nullptr},                                     // not an entry: skipped without a line
    };
    // False because two items were refused, although a.txt and b.txt were renamed.
    EXPECT_FALSE(Gob->RenameFiles(list));
    EXPECT_EQ(EntryNames(*Gob), (Strings{"one.txt", "TEXT.MSG", "two.txt"}));
    ASSERT_EQ(notices.Notices.size(), 1u);
    EXPECT_EQ(notices.Notices[0].Text, "B.TXT already exists in the GOB.\r\nTWO.TXT already exists in the GOB.\r\n");
}

TEST_F(GobRenameTest, AFileThatCannotBeOpenedForWritingFailsBeforeAnyItem)
{
    std::filesystem::remove(Path);
    EXPECT_THROW(Gob->RenameFiles({{"c.txt", Info("b.txt")}}), EInOutError);
    EXPECT_TRUE(notices.Notices.empty());
    EXPECT_EQ(EntryNames(*Gob), (Strings{"a.txt", "TEXT.MSG", "b.txt"})) << "no reload";
}

}  // namespace
}  // namespace quiver
