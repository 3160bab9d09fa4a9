// What every kind must hold to alike: the files its writer makes, the writer's limits
// and order of calls, the words for a damaged or foreign file, and readers that survive
// any damage with an error or a sound result. Files to read are fed from memory.

#include "containers/ContainerKinds.h"
#include "containers/Errors.h"
#include "containers/Opener.h"
#include "formats/FormatKinds.h"
#include "formats/FormatTestSupport.h"
#include "support/ContainerBytes.h"
#include "support/NoticeRecorder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace quiver {
namespace {

using test::EntryNames;
using test::TByteBuilder;
using test::TFormatKind;
using test::WriteEntries;
using Strings = std::vector<std::string>;

// Writers write to memory: the image is the stream's bytes, named as the kind's file.
class WriterTest : public ::testing::TestWithParam<TFormatKind> {
protected:
    // The writers put this name in front of their error messages, so the tests build the expected
    // words from it.
    std::string PathOf() const { return GetParam().FileName; }
    // A writer on a new, empty image.
    std::unique_ptr<TContainerCreator> NewCreator()
    {
        // Replaces the image of the previous writer, which works on it by reference. An earlier
        // writer therefore has to be destroyed before this is called again.
        FOutput = std::make_unique<TMemoryFile>(PathOf());
        return FindContainerKind(GetParam().Kind)->Creator(*FOutput);
    }
    // Needs a call of NewCreator first, as there is no image before it. The bytes can still be
    // read after the writer is gone.
    const std::string& Written() const { return FOutput->Bytes(); }

private:
    // Belongs to the fixture, so it outlives the writers that the tests hold as local variables.
    std::unique_ptr<TMemoryFile> FOutput;
};

// Runs each WriterTest once for each kind that can be written; readers without a writer are
// covered by DamagedCopiesTest below.
INSTANTIATE_TEST_SUITE_P(WritableKinds, WriterTest, ::testing::ValuesIn(test::WritableKinds()), test::KindLabel);

TEST_P(WriterTest, AnEmptyListGivesTheKindsEmptyFile)
{
    const TFormatKind& kind = GetParam();
    // The writer is a temporary that ends with this statement, so the image compared next is the
    // finished one.
    WriteEntries(*NewCreator(), {});
    EXPECT_EQ(Written(), kind.EmptyBytes);

    // Opens the expected bytes, not the written ones, so the reader is held to the same fixed
    // image as the writer.
    auto container = CreateContainer(kind.FileName, kind.EmptyBytes);
    EXPECT_TRUE(kind.IsReader(*container));
    EXPECT_EQ(container->Files().Count(), 0u);
}

TEST_P(WriterTest, OneEntryIsWrittenAndReadByteForByte)
{
    const TFormatKind& kind = GetParam();
    // Checks the table row itself first, so that a slip in the sample bytes is not blamed on the
    // writer.
    ASSERT_EQ(kind.OneEntryBytes.size(), kind.OneEntryFileSize);
    WriteEntries(*NewCreator(), {kind.OneEntry});
    EXPECT_EQ(Written(), kind.OneEntryBytes);

    auto container = CreateContainer(kind.FileName, kind.OneEntryBytes);
    // Stops here when another reader took the file, since the expectations below belong to this
    // kind's reader.
    ASSERT_TRUE(kind.IsReader(*container));
    EXPECT_EQ(EntryNames(*container), Strings{kind.OneEntryListed});
    EXPECT_EQ(container->Files().Info(0)->Offset, kind.OneEntryOffset);
    EXPECT_EQ(container->Files().Info(0)->Size, 3);
    // The name to look an entry up by has its own field in the table, apart from the name it is
    // listed under.
    EXPECT_EQ(test::ReadEntry(*container, kind.OneEntryLookup), kind.OneEntry.Data);
    EXPECT_EQ(container->HasDirs(), kind.HasDirs);
    EXPECT_EQ(container->CanRename(), kind.CanRename);
    EXPECT_EQ(test::DirNames(*container), kind.OneEntryDirs);
    // Listed in its directory under its file name.
    std::string directory(EntryDirectory(kind.OneEntryListed));
    // ListFiles shows the current directory, so the change has to succeed before the listing means
    // anything. An entry at the root gives an empty directory name.
    ASSERT_TRUE(container->ChDir(directory));
    ASSERT_EQ(container->ListFiles().size(), 1u);
    // Takes off the directory and the one separator after it: with directory "gfx", whose size is
    // 3, the file name starts at position 4.
    EXPECT_EQ(container->ListFiles()[0].Name,
              directory.empty() ? kind.OneEntryListed : kind.OneEntryListed.substr(directory.size() + 1));
}

TEST_P(WriterTest, AnEntryThatWouldCarryTheFilePast2GiBIsRefusedBeforeItIsCopied)
{
    const TFormatKind& kind = GetParam();
    struct Case {
        const char* Label;
        std::vector<std::string> Names;
        // The largest size the last entry may have in a file with these names. One byte more must
        // be refused, and this size itself must be accepted.
        std::int64_t Largest;
    };
    // The limit is lower after another entry, because its three bytes, its record and its name
    // also count towards the 2147483647 bytes.
    const Case cases[] = {
        {"alone", {"big.dat"}, kind.LargestAlone},
        {"after an entry of three bytes", {"a.txt", "big.dat"}, kind.LargestAfterThreeBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        auto creator = NewCreator();
        // The whole list of names is given before any data, so the writer can count the directory
        // into the final size when it checks the first entry.
        creator->PrepareHeader(NameViews(c.Names));
        if (c.Names.size() > 1) {
            // Brings the writer to the state the second row describes, with three bytes of data
            // already in the file.
            TMemoryFile first("a.txt", "abc");
            creator->AddFile(first);
        }
        // A read would fail with the source's own words, so the refusal came first.
        test::TClaimedSizeFile tooLarge(c.Largest + 1);
        std::string size = std::to_string(c.Largest + 1);
        // The kinds word this refusal in two ways: one gives the output file and the source's name
        // with its size, the other the entry under the name it is stored by. The table's flag says
        // which applies.
        std::string expected = kind.WordsAfterTheSource
                                   ? PathOf() + ": claimed.bin (" + size + " bytes) would make the " + kind.Name +
                                         " file larger than 2147483647 bytes, the most its 32-bit fields address"
                                   : "Cannot write " + kind.WrittenName("big.dat") + " (" + size + " bytes): the " +
                                         kind.Name +
                                         " file would grow past 2147483647 bytes, the most its 32-bit offsets can "
                                         "address";
        // ADD_FAILURE records a failure without throwing, so an accepted entry is reported and the
        // test goes on to the next check.
        try {
            creator->AddFile(tooLarge);
            ADD_FAILURE() << "accepted " << size << " bytes";
        } catch (const EQuiverError& error) {
            EXPECT_EQ(error.what(), expected);
        }
        // LAB writes its names table as soon as it has the names.
        if (c.Names.size() == 1 && kind.Kind != ckLAB) {
            EXPECT_EQ(Written(), "");
        }

        // One byte less passes the check and the copy starts (and fails, as the source is empty).
        test::TClaimedSizeFile fits(c.Largest);
        // Uses the same writer that has just refused an entry, so the refusal must not have used
        // up the entry's place or changed the running size.
        try {
            creator->AddFile(fits);
            ADD_FAILURE() << "no error";
        } catch (const EQuiverError& error) {
            // Both sides are C strings here, so the contents have to be compared with STREQ;
            // EXPECT_EQ would compare the pointers. The expected words elsewhere are std::string
            // and compare by content.
            EXPECT_STREQ(error.what(), "claimed.bin holds no data");
        }
    }
}

TEST_P(WriterTest, AWriterCalledOutOfOrderFailsInsteadOfWritingABrokenFile)
{
    const TFormatKind& kind = GetParam();
    TMemoryFile source("src.bin", "abc");

    auto unprepared = NewCreator();
    // No entry list was given yet, so the writer has no place for this entry.
    EXPECT_THROW(unprepared->AddFile(source), EQuiverError);
    // One writer at a time: Windows lets no second one open the file.
    unprepared.reset();

    auto oneTooMany = NewCreator();
    oneTooMany->PrepareHeader({"a.txt"});
    oneTooMany->AddFile(source);
    // AddFile reads its source to the end. Without going back, the second call could fail for want
    // of data and not because the list of names is used up.
    source.Fseek(0);
    EXPECT_THROW(oneTooMany->AddFile(source), EQuiverError);
    // The list can be given once: the writer has already laid out its file for "a.txt".
    EXPECT_THROW(oneTooMany->PrepareHeader({"b.txt"}), EQuiverError);
    // The two refused calls must leave the writer able to complete its file, since its one
    // announced entry was added.
    oneTooMany->Finish();
    source.Fseek(0);
    // The source is back at its start, so the refusal can only come from the file being finished,
    // and the exact message is compared to make sure of it.
    try {
        oneTooMany->AddFile(source);
        ADD_FAILURE() << "an entry was added to a finished file";
    } catch (const EQuiverError& error) {
        EXPECT_EQ(error.what(), PathOf() + ": the " + kind.Name + " file is already complete");
    }

    // The finished writer goes first, because NewCreator is about to replace the image it works
    // on.
    oneTooMany.reset();
    auto missing = NewCreator();
    missing->PrepareHeader({"a.txt", "b.txt"});
    // Earlier calls were given the same source, so its position is set again and the one entry
    // here has its three bytes.
    source.Fseek(0);
    missing->AddFile(source);
    // Two names were announced and one entry added, so completing the file would leave a directory
    // record without data.
    try {
        missing->Finish();
        ADD_FAILURE() << "an incomplete container was completed";
    } catch (const EQuiverError& error) {
        // The two families of messages differ here too, so only the part with the counts is looked
        // for.
        std::string said = kind.WordsAfterTheSource ? "1 of 2 entries were added"
                                                    : "only 1 of the 2 entries were added";
        EXPECT_NE(std::string(error.what()).find(said), std::string::npos) << error.what();
    }

    // Not even an empty file comes of a writer that was never told its entries.
    missing.reset();
    auto unannounced = NewCreator();
    // Differs from the empty container in AnEmptyListGivesTheKindsEmptyFile, where the list was
    // given and had no names in it. Here it was never given, which counts as a mistake of the
    // caller.
    try {
        unannounced->Finish();
        ADD_FAILURE() << "a file without an entry list was completed";
    } catch (const EQuiverError& error) {
        EXPECT_EQ(error.what(), PathOf() + ": the " + kind.Name + " file was never given its entry list");
    }
}

TEST_P(WriterTest, AnEntryIsTheRestOfItsSourceFromItsPosition)
{
    TMemoryFile source("src.bin", "skip-this:keep");
    // "skip-this:" is ten characters long, so the entry starts at "keep". A writer that went back
    // to the start, or took the size of the whole source, would store 14 bytes.
    source.Fseek(10);
    auto creator = NewCreator();
    creator->PrepareHeader({"k.txt"});
    creator->AddFile(source);
    creator->Finish();
    auto container = CreateContainer(GetParam().FileName, Written());
    // Some kinds store a name in another form than they are given, so the entry is looked up by
    // the name the table derives.
    EXPECT_EQ(test::ReadEntry(*container, GetParam().WrittenName("k.txt")), "keep");
}

TEST(AllKinds, ADamagedDirectoryFailsNamingTheFileAndTheDamage)
{
    struct Case {
        const char* Label;
        const char* FileName;
        std::string Bytes;
        // The expected words give offsets, sizes and counts as they follow from the bytes of the
        // row, so changing a row's bytes means working its message out again.
        const char* Damage;
    };
    // Builds the 16-byte header alone: signature, a fixed second field, entry count and size of
    // the names table. Rows append records and names, or leave them out to cause the damage.
    auto lab = [](std::int32_t count, std::int32_t namesSize) {
        return TByteBuilder().Str("LABN").LE32(0x10000).LE32(count).LE32(namesSize).Text();
    };
    // Four 32-bit fields, 16 bytes, the first being the offset of the name in the names table.
    // Header and one record therefore make the 32-byte files named below.
    const std::string labRecordAt0 = TByteBuilder().LE32(0).LE32(0).LE32(0).LE32(0).Text();
    // Offset, size and an eight-byte name make 16 bytes, so a file with its 12-byte header and
    // this record has 28.
    const std::string wadRecord = TByteBuilder().LE32(0).LE32(0).Fixed("A", 8).Text();
    // Three 32-bit fields, one more for type and flags, and a 16-byte name make 32 bytes, so the
    // files built on it have 44.
    const std::string wad2Record = TByteBuilder().LE32(0).LE32(0).LE32(0).LE32(0x42).Fixed("a", 16).Text();
    // A sound file to cut short: after the 16-byte header come two records of 136 bytes, and
    // cutting at 16 + 136 + 100 = 252 leaves the second unfinished.
    const std::string twoGob2 = test::BuildGob2({{"a", "1"}, {"b", "2"}});
    // A sound file of 12 + 3 + 64 = 79 bytes with the directory last, so dropping one byte cuts
    // the directory at offset 15.
    const std::string onePak = test::BuildPak({{"a.txt", "abc"}});
    // The rows with the largest count check that the directory's length is worked out in 64 bits:
    // 2147483647 GOB records of 21 bytes are 45097156587 bytes, which would wrap in 32. A PAK
    // stores a length, so 2147483647 / 64 gives 33554431 whole records. An offset equal to the
    // file size is reported as running past the end, a larger one as lying beyond it.
    const Case cases[] = {
        {"GOB header cut", "dark.gob", TByteBuilder().Str("GOB\n").LE32(8).Text().substr(0, 6),
         "the file ends inside its 8-byte header"},
        {"GOB offset beyond the end", "dark.gob", TByteBuilder().Str("GOB\n").LE32(4812).LE32(0).Text(),
         "its directory at offset 4812 lies beyond the end of the 12-byte file"},
        {"GOB offset negative", "dark.gob", TByteBuilder().Str("GOB\n").LE32(-12).LE32(0).Text(),
         "its directory has the negative offset -12"},
        {"GOB no room for the count", "dark.gob", TByteBuilder().Str("GOB\n").LE32(10).LE32(0).Text(),
         "its directory (4 bytes at offset 10) runs past the end of the 12-byte file"},
        {"GOB count too large", "dark.gob",
         TByteBuilder().Str("GOB\n").LE32(8).LE32(2).LE32(0).LE32(0).Fixed("A", 13).Text(),
         "its directory of 2 entries (42 bytes at offset 12) runs past the end of the 33-byte file"},
        {"GOB huge count", "dark.gob", TByteBuilder().Str("GOB\n").LE32(8).LE32(0x7FFFFFFF).Text(),
         "its directory of 2147483647 entries (45097156587 bytes at offset 12) runs past the end of the "
         "12-byte file"},

        {"GOB 2.0 header cut", "res.goo", twoGob2.substr(0, 10), "the file ends inside its 16-byte header"},
        {"GOB 2.0 count too large", "res.goo", twoGob2.substr(0, 16 + 136 + 100),
         "its directory of 2 entries (272 bytes at offset 16) runs past the end of the 252-byte file"},
        {"GOB 2.0 huge count", "res.goo", TByteBuilder().Str("GOB ").LE32(20).LE32(12).LE32(0x7FFFFFFF).Text(),
         "its directory of 2147483647 entries (292057775992 bytes at offset 16) runs past the end of the "
         "16-byte file"},

        {"PAK header cut", "id1.pak", onePak.substr(0, 8), "the file ends inside its 12-byte header"},
        {"PAK offset beyond the end", "id1.pak", TByteBuilder().Str("PACK").LE32(4096).LE32(64).Text(),
         "its directory of 1 entry at offset 4096 lies beyond the end of the 12-byte file"},
        {"PAK offset negative", "id1.pak", TByteBuilder().Str("PACK").LE32(-64).LE32(64).Text(),
         "its directory of 1 entry has the negative offset -64"},
        {"PAK directory cut", "id1.pak", onePak.substr(0, onePak.size() - 1),
         "its directory of 1 entry (64 bytes at offset 15) runs past the end of the 78-byte file"},
        {"PAK huge length", "id1.pak", TByteBuilder().Str("PACK").LE32(12).LE32(0x7FFFFFFF).Text(),
         "its directory of 33554431 entries (2147483584 bytes at offset 12) runs past the end of the 12-byte file"},

        {"LAB header cut", "bad.lab", lab(1, 6).substr(0, 10), "the file ends inside its 16-byte header"},
        {"LAB count beyond the file", "bad.lab", lab(2, 0) + labRecordAt0,
         "its directory of 2 entries (32 bytes at offset 16) runs past the end of the 32-byte file"},
        {"LAB largest count", "bad.lab", lab(2147483647, 0) + labRecordAt0,
         "its directory of 2147483647 entries (34359738352 bytes at offset 16) runs past the end of the "
         "32-byte file"},
        {"LAB names table beyond the file", "bad.lab", lab(1, 1000) + labRecordAt0 + "a.pcx" + std::string(1, '\0'),
         "its names table (1000 bytes at offset 32) runs past the end of the 38-byte file"},
        {"LAB negative names table", "bad.lab", lab(1, -1) + labRecordAt0 + "a",
         "its names table has the negative size -1"},
        {"LAB name offset past the table", "bad.lab",
         lab(1, 6) + TByteBuilder().LE32(6).LE32(0).LE32(0).LE32(0).Text() + "a.pcx" + std::string(1, '\0'),
         "record 0 places its name at offset 6, outside the 6-byte names table"},
        {"LAB negative name offset", "bad.lab",
         lab(1, 6) + TByteBuilder().LE32(-1).LE32(0).LE32(0).LE32(0).Text() + "a.pcx" + std::string(1, '\0'),
         "record 0 places its name at offset -1, outside the 6-byte names table"},
        {"LAB empty names table", "bad.lab", lab(1, 0) + labRecordAt0,
         "record 0 places its name at offset 0, outside the 0-byte names table"},
        {"LAB last name without its zero byte", "bad.lab",
         lab(2, 7) + labRecordAt0 + TByteBuilder().LE32(2).LE32(0).LE32(0).LE32(0).Text() + "a" + std::string(1, '\0') +
             "b.pcx",
         "the name at offset 2 of the names table runs to the table's end without a zero byte"},

        {"WAD header cut", "bad.wad", std::string("PWAD\1\0\0\0\14\0", 10), "the file ends inside its 12-byte header"},
        {"WAD directory offset past the end", "bad.wad", TByteBuilder().Str("PWAD").LE32(1).LE32(29).Text() + wadRecord,
         "its directory of 1 entry at offset 29 lies beyond the end of the 28-byte file"},
        {"WAD negative directory offset", "bad.wad", TByteBuilder().Str("PWAD").LE32(1).LE32(-16).Text() + wadRecord,
         "its directory of 1 entry has the negative offset -16"},
        {"WAD directory at the very end", "bad.wad", TByteBuilder().Str("PWAD").LE32(1).LE32(28).Text() + wadRecord,
         "its directory of 1 entry (16 bytes at offset 28) runs past the end of the 28-byte file"},
        {"WAD more records than fit", "bad.wad", TByteBuilder().Str("PWAD").LE32(2).LE32(12).Text() + wadRecord,
         "its directory of 2 entries (32 bytes at offset 12) runs past the end of the 28-byte file"},
        {"WAD largest count", "bad.wad", TByteBuilder().Str("IWAD").LE32(2147483647).LE32(12).Text() + wadRecord,
         "its directory of 2147483647 entries (34359738352 bytes at offset 12) runs past the end of the "
         "28-byte file"},

        {"WAD2 header cut", "gfx.wad", std::string("WAD2\1\0\0\0\14", 9), "the file ends inside its 12-byte header"},
        {"WAD2 directory offset past the end", "gfx.wad",
         TByteBuilder().Str("WAD2").LE32(1).LE32(45).Text() + wad2Record,
         "its directory of 1 entry at offset 45 lies beyond the end of the 44-byte file"},
        {"WAD3 negative directory offset", "halflife.wad",
         TByteBuilder().Str("WAD3").LE32(1).LE32(-32).Text() + wad2Record,
         "its directory of 1 entry has the negative offset -32"},
        {"WAD3 more records than fit", "halflife.wad", TByteBuilder().Str("WAD3").LE32(2).LE32(12).Text() + wad2Record,
         "its directory of 2 entries (64 bytes at offset 12) runs past the end of the 44-byte file"},
        {"WAD2 largest count", "gfx.wad", TByteBuilder().Str("WAD2").LE32(2147483647).LE32(12).Text() + wad2Record,
         "its directory of 2147483647 entries (68719476704 bytes at offset 12) runs past the end of the "
         "44-byte file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        test::ExpectDamaged(c.FileName, c.Bytes, c.Damage);
    }
}

TEST(AllKinds, AFileWithoutItsKindsSignatureIsNotOfThatKind)
{
    struct Case {
        const char* FileName;
        std::string Bytes;
        const char* Kind;
    };
    // The file name picks the reader, so "PACK" in x.lab is a bad LAB and not a PAK. The rows
    // cover wrong letters, wrong case, a signature cut short and an empty file. GOB and GOB 2.0
    // differ in their fourth byte, a line feed against a space, so one must not pass for the
    // other.
    const Case cases[] = {
        {"junk.gob", std::string("ABCD\x08\0\0\0\0\0\0\0", 12), "GOB"},
        {"junk.gob", "GOB", "GOB"},
        {"junk.gob", "", "GOB"},
        {"junk.gob", std::string("gob\n\x08\0\0\0\0\0\0\0", 12), "GOB"},
        {"res.goo", std::string("GOB\n") + std::string(12, '\0'), "GOB 2.0"},
        {"res.goo", "GOB", "GOB 2.0"},
        {"res.goo", "", "GOB 2.0"},
        {"id1.pak", std::string("PACX") + std::string(8, '\0'), "PAK"},
        {"id1.pak", "PAC", "PAK"},
        {"id1.pak", "", "PAK"},
        {"x.lab", std::string("LABX\0\0\1\0\0\0\0\0\0\0\0\0", 16), "LAB"},
        {"x.lab", "labn", "LAB"},
        {"x.lab", "LA", "LAB"},
        {"x.lab", "", "LAB"},
        {"x.lab", std::string("LAB\0", 4), "LAB"},
        {"x.lab", "PACK", "LAB"},
        {"x.wad", std::string("iwad") + std::string(8, '\0'), "WAD"},
        {"x.wad", "pwad", "WAD"},
        {"x.wad", "IWA", "WAD"},
        {"x.wad", "", "WAD"},
        {"x.wad", std::string("IWA\0\0\0\0\0\0\0\0\0", 12), "WAD"},
        {"x.wad", "GOB\n1234", "WAD"},
    };
    for (const Case& c : cases) {
        // A wrong signature makes opening fail with an exception, unlike the damaged directories
        // above, where the file is known to be of its kind.
        try {
            CreateContainer(c.FileName, c.Bytes);
            ADD_FAILURE() << c.FileName << " opened with " << c.Bytes.size() << " bytes";
        } catch (const EQuiverError& error) {
            EXPECT_EQ(error.what(), std::string(c.FileName) + " is not a " + c.Kind + " file");
        }
    }
}

TEST(AllKinds, AZeroOrNegativeCountListsNothingAndANegativeOneIsDamage)
{
    struct Case {
        const char* FileName;
        std::string Bytes;
        // Compared with what Damage() returns, which is empty when nothing is wrong.
        std::string Damage;  // "" for a sound container
    };
    std::vector<Case> cases;
    // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an
    // int, and the list needs one type for all its values.
    for (std::int32_t count : {0, -1, -2147483647 - 1}) {
        std::string damage = count < 0 ? "its entry count " + std::to_string(count) + " is negative" : "";
        // The other fields of these rows are often senseless, such as a names table of size -5 or
        // a directory at -7. With no entries to read, the count alone decides, and nothing else
        // may be reported.
        cases.push_back({"empty.gob", TByteBuilder().Str("GOB\n").LE32(8).LE32(count).Text(), damage});
        cases.push_back(
            {"empty.lab", TByteBuilder().Str("LABN").LE32(0x10000).LE32(count).LE32(-5).Str("junk").Text(), damage});
        cases.push_back({"empty.wad", TByteBuilder().Str("PWAD").LE32(count).LE32(-7).Text(), damage});
    }
    cases.push_back({"res.goo", TByteBuilder().Str("GOB ").LE32(20).LE32(12).LE32(0).Text(), ""});
    cases.push_back(
        {"res.goo", TByteBuilder().Str("GOB ").LE32(20).LE32(12).LE32(-5).Text(), "its entry count -5 is negative"});
    // A PAK's count is its directory's length in whole records.
    cases.push_back({"id1.pak", TByteBuilder().Str("PACK").LE32(99999).LE32(0).Text(), ""});
    // 63 bytes hold no whole record of 64, so the count is 0 and the container is sound, even with
    // a directory offset far beyond its 12 bytes.
    cases.push_back({"id1.pak", TByteBuilder().Str("PACK").LE32(99999).LE32(63).Text(), ""});
    cases.push_back(
        {"id1.pak", TByteBuilder().Str("PACK").LE32(99999).LE32(-64).Text(), "its directory length -64 is negative"});
    for (const Case& c : cases) {
        // Opening must not throw here: a negative count is recorded as damage on a container that
        // lists nothing.
        auto container = CreateContainer(c.FileName, c.Bytes);
        EXPECT_EQ(container->Files().Count(), 0u) << c.FileName << " " << ::testing::PrintToString(c.Bytes);
        EXPECT_EQ(container->Damage(), c.Damage) << c.FileName << " " << ::testing::PrintToString(c.Bytes);
    }
}

// Opens the bytes and uses everything in them; only the core's own errors may come out,
// and they name the file.
void UseWhateverOpens(const std::string& name, const std::string& bytes, std::size_t mostEntries)
{
    std::unique_ptr<TContainerFile> container;
    try {
        container = CreateContainer(name, bytes);
    } catch (const EQuiverError& error) {
        // rfind with position 0 looks at the start alone, so 0 means that the message begins with
        // the file's name.
        EXPECT_EQ(std::string(error.what()).rfind(name, 0), 0u) << error.what();
        // Refusing the file is a good outcome, and there is nothing left to use.
        return;
    }
    // A damaged count must not make the reader list more entries than the kind's limit for its
    // sample.
    EXPECT_LE(container->Files().Count(), mostEntries);
    container->ListFiles();
    // Walks through the directories as a user would, since listings are made for the current
    // directory.
    for (const std::string& dir : test::DirNames(*container)) {
        container->ChDir(dir);
        container->ListFiles();
        container->ListDirs();
    }
    // One sink takes the data of all entries, because only the reading matters and its contents
    // are not looked at.
    TMemoryFile sink("sink");
    for (const TFileEntry& entry : container->Files()) {
        // The catch sits inside the loop, so one unreadable entry does not keep the others from
        // being tried. Another type of exception passes through and fails the test.
        try {
            auto file = container->OpenFilebyFI(entry.Info);
            CopyFileData(*file, sink, file->Fsize());
        } catch (const EQuiverError&) {
        }
    }
    // Renames the first entry, so the list must not be empty. On damaged data this may fail, but
    // again only with EQuiverError.
    if (container->CanRename() && !container->Files().Empty()) {
        try {
            container->RenameFiles({{"renamed.txt", container->Files().Info(0)}});
        } catch (const EQuiverError&) {
        }
    }
}

class DamagedCopiesTest : public ::testing::TestWithParam<TFormatKind> {
protected:
    // Takes a fresh sound sample of the kind for each test; the tests damage copies and leave this
    // one as it is.
    void SetUp() override { Valid = GetParam().DamageSample(); }

    std::string Valid;
    test::TNoticeRecorder notices;
};

INSTANTIATE_TEST_SUITE_P(AllKinds, DamagedCopiesTest, ::testing::ValuesIn(test::FormatKinds()), test::KindLabel);

TEST_P(DamagedCopiesTest, EveryPrefixAndEveryDamageOpensSoundlyOrFailsNamingTheFile)
{
    const std::string name = GetParam().FileName;
    // Shows that the sample opens undamaged with its three entries. Otherwise damage to a file
    // that never opened would prove nothing.
    EXPECT_EQ(CreateContainer(name, Valid)->Files().Count(), 3u);
    test::ForEachDamagedCopy(
        Valid, [&](const std::string& damaged) { UseWhateverOpens(name, damaged, GetParam().DamagedMostEntries); });
}

TEST_P(DamagedCopiesTest, RandomDamageOpensSoundlyOrFails)
{
    // The fixed seed makes the same damage on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    for (int round = 0; round < 400; ++round) {
        std::string damaged = Valid;
        // The remainder is 0 to 3, so each round makes one to four changes. Two may hit the same
        // byte or write the value it already had.
        int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i)
            damaged[random() % damaged.size()] = static_cast<char>(random());
        // No limit on the entries here: a random byte can fall into a count or length field, and
        // the number listed is not what this test is about.
        UseWhateverOpens(GetParam().FileName, damaged, std::numeric_limits<std::size_t>::max());
    }
}

}  // namespace
}  // namespace quiver
