/*
 * Builds the table of rows the format tests are run over, and the generators and hand-laid files
 * the rows point to. MakeKinds fills in a row per kind: literal expected bytes, sizes and offsets,
 * plus function pointers that make names or whole files when a test asks for them. Expected bytes
 * are spelled out field by field and not taken from the writer under test, while most damage
 * samples come from that writer through WrittenBy. FormatKinds builds the table on its first call
 * and hands out the same one afterwards; the filtered overload and WritableKinds copy rows out of
 * it.
 */
#include "formats/FormatKinds.h"

#include "containers/ContainerKinds.h"
#include "containers/NameCompare.h"
#include "formats/FormatTestSupport.h"
#include "formats/Gob.h"
#include "formats/Gob2.h"
#include "formats/Lab.h"
#include "formats/Lfd.h"
#include "formats/Pak.h"
#include "formats/Wad.h"
#include "formats/Wad2.h"

#include <iterator>

namespace quiver::test {

// The bound must be at least 1: with 0 the subtraction wraps round and the whole range of size_t
// is drawn from.
std::size_t Below(TRandom& random, std::size_t bound)
{
    // The standard leaves the distribution's algorithm open, so one seed may give other numbers
    // under another standard library. Tests should not expect particular values.
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
}

namespace {

// Both lengths are inclusive: 1 and 8 give Below a bound of 8, so 0 to 7 is added to 1. The
// alphabet must not be empty, and maxLength must not be below minLength.
std::string RandomText(TRandom& random, std::size_t minLength, std::size_t maxLength, const std::string& alphabet)
{
    std::string text(minLength + Below(random, maxLength - minLength + 1), ' ');
    for (char& c : text)
        c = alphabet[Below(random, alphabet.size())];
    return text;
}

// Holds neither a dot nor a backslash, so text drawn from it can't add an extension or a directory
// by chance. Rows that want such characters append them.
const std::string Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";

// A path of up to depth directories and a file name, within maxLength characters.
std::string RandomPath(TRandom& random, std::size_t depth, std::size_t maxLength)
{
    std::string path;
    // The bound is depth + 1 so that a path without directories comes up as well as one of the
    // full depth.
    for (std::size_t d = Below(random, depth + 1); d > 0; --d)
        path += RandomText(random, 1, 8, Letters) + "\\";
    path += RandomText(random, 1, 12, Letters) + "." + RandomText(random, 1, 3, Letters);
    // The cut is made at the front, which keeps the extension and as much of the file name as
    // fits. For "ab\cd\e.txt" and a limit of 9 the last nine characters are "\cd\e.txt".
    if (path.size() > maxLength)
        path = path.substr(path.size() - maxLength);
    // A cut may fall just before a separator and leave an empty first directory. Replacing that
    // character keeps the length: "\cd\e.txt" becomes "xcd\e.txt".
    if (path.front() == '\\')
        path[0] = 'x';
    return path;
}

// The name rule for rows whose names are listed just as they were passed in. A row needs a
// function here, since nullptr in RenamedName means that the kind does not rename in place.
std::string AsGiven(const std::string& name)
{
    return name;
}

// Works on a copy, one character at a time, so the result is as long as the name passed in.
std::string LowerCased(const std::string& name)
{
    std::string text = name;
    for (char& c : text)
        c = FoldCase(c);
    return text;
}

// The pointer form of dynamic_cast gives null on a mismatch, where the reference form would throw.
// GOB 2.0 rows share one reader class and so do WAD2 and WAD3, so this does not tell those apart.
template <class T>
bool IsA(const TContainerFile& container)
{
    return dynamic_cast<const T*>(&container) != nullptr;
}

// Data of clearly different sizes, so that mixed up entries show. These are set up when the
// program starts, and MakeKinds copies them into its rows, so the table must not be asked for
// before that.
const std::string Forty = Pattern(40, 1);
const std::string ThreeHundred = Pattern(300, 2);
const std::string SoundData = "01234567";

// The writer is given directories; the kinds without them keep the file names.
std::vector<TNamedData> DamageEntries()
{
    return {{"maps\\one.bsp", Pattern(40, 1)}, {"two.txt", "two"}, {"maps\\sub\\three.wav", "3"}};
}

// A WAD as other tools lay it out, directory at the end, with a marker of size 0 at
// offset 0.
std::string SampleWad()
{
    // After the 12 byte header come 40 and 300 bytes of data, which puts the directory at 352 and
    // THREE at 12 + 40 = 52. Three records of 16 bytes bring the file to 400 bytes.
    return TByteBuilder()
        .Str("PWAD")
        .LE32(3)
        .LE32(12 + 40 + 300)
        .Str(Forty)
        .Str(ThreeHundred)
        .LE32(12)
        .LE32(40)
        .Fixed("ONE", 8)
        .LE32(0)
        .LE32(0)
        .Fixed("MAP01", 8)
        .LE32(52)
        .LE32(300)
        .Fixed("THREE", 8)
        .Text();
}

// Header and data take 8 + 8 bytes, so the directory starts at 16 with its count. Three records of
// 21 bytes follow, and the file ends at 83, far short of the 1008 that CUT claims to reach.
std::string GobOverrun()
{
    TByteBuilder b;
    b.Str("GOB\n").LE32(8 + 8).Str(SoundData).LE32(3);
    b.LE32(8).LE32(8).Fixed("SOUND", 13);
    b.LE32(8).LE32(1000).Fixed("CUT", 13);
    b.LE32(-4).LE32(4).Fixed("BEFORE", 13);
    return b.Text();
}

// The name table sits between the records and the data, so its length counts towards each data
// offset.
std::string LabOverrun()
{
    TByteBuilder b;
    b.Str("LABN").LE32(0x10000).LE32(3).LE32(18);
    // Header, three records and names: 16 + 48 + 18 = 82, where SOUND's bytes begin. The 18 must
    // agree with the length in the header and with the string added below.
    const std::int32_t data = 16 + 3 * 16 + 18;
    // The first number of a record is where its name starts in the table: SOUND and its zero take
    // 6 bytes, CUT and its zero 4 more, hence 0, 6 and 10.
    b.LE32(0).LE32(data).LE32(8).Fill(4, 0);
    b.LE32(6).LE32(data).LE32(1000).Fill(4, 0);
    b.LE32(10).LE32(-4).LE32(4).Fill(4, 0);
    // The length has to be given, as a string made from the bare literal would stop at the first
    // zero and hold only SOUND.
    b.Str(std::string("SOUND\0CUT\0BEFORE\0\0", 18)).Str(SoundData);
    return b.Text();
}

// The directory follows the data at 12 + 8 = 20. SOUND and CUT share offset 12, so whatever CUT
// gives must begin with SOUND's bytes.
std::string WadOverrun()
{
    TByteBuilder b;
    b.Str("PWAD").LE32(3).LE32(12 + 8).Str(SoundData);
    b.LE32(12).LE32(8).Fixed("SOUND", 8);
    b.LE32(12).LE32(1000).Fixed("CUT", 8);
    b.LE32(-4).LE32(4).Fixed("BEFORE", 8);
    return b.Text();
}

// Here the directory comes before the data, so the number of records moves every data offset.
std::string Gob2Overrun()
{
    TByteBuilder b;
    // A record is two numbers and a 128 byte name, 136 bytes, so the data starts at 16 + 408 =
    // 424. Adding a record below means changing the 3 here and in the header.
    const std::int32_t data = 16 + 3 * 136;
    b.Str("GOB ").LE32(20).LE32(12).LE32(3);
    b.LE32(data).LE32(8).Fixed("sound", 128);
    b.LE32(data).LE32(1000).Fixed("cut", 128);
    b.LE32(-4).LE32(4).Fixed("before", 128);
    b.Str(SoundData);
    return b.Text();
}

// The header gives the directory's length in bytes and not a count, hence 3 * 64 = 192 at offset
// 12 + 8 = 20. The name comes first in a record, before offset and size.
std::string PakOverrun()
{
    TByteBuilder b;
    b.Str("PACK").LE32(12 + 8).LE32(3 * 64).Str(SoundData);
    b.Fixed("sound", 56).LE32(12).LE32(8);
    b.Fixed("cut", 56).LE32(12).LE32(1000);
    b.Fixed("before", 56).LE32(-4).LE32(4);
    return b.Text();
}

// A WAD2 or WAD3 record: offset, size, full size, type, compression, padding, name.
void Wad2Record(TByteBuilder& b, std::int32_t offset, std::int32_t size, unsigned char type, const std::string& name)
{
    // The size is written twice because nothing is compressed, so stored and full size agree. The
    // fields add up to 32 bytes, the figure the size limits of the WAD2 row count with.
    b.LE32(offset).LE32(size).LE32(size).Byte(type).Byte(0).Byte(0).Byte(0).Fixed(name, 16);
}

// Serves both signatures, whose layout is the same. The flag picks the case of the names, as WAD2
// rows list them in lower case and WAD3 rows in upper case.
std::string Wad2Overrun(const char* signature, bool upper)
{
    auto named = [upper](std::string name) { return upper ? UpperCaseAscii(name) : name; };
    TByteBuilder b;
    b.Str(signature).LE32(3).LE32(12 + 8).Str(SoundData);
    Wad2Record(b, 12, 8, QuakeLumpPicture, named("sound"));
    Wad2Record(b, 12, 1000, QuakeLumpPicture, named("cut"));
    Wad2Record(b, -4, 4, QuakeLumpPicture, named("before"));
    return b.Text();
}

// The largest signed 32-bit number. Each row takes its header, directory and other data off it to
// get the largest entry that fits; it is 64 bits wide so that tests can also go past it.
constexpr std::int64_t Max = 2147483647;

// Designated initialisers must follow the order of the fields in TFormatKind, so moving a field
// there means moving it in every row. Kinds that differ little are copied from a finished row and
// then changed.
std::vector<TFormatKind> MakeKinds()
{
    // The single entry's data starts after the header and one record, 16 + 136 = 152, and its
    // three bytes end the file at 155. The limits repeat that sum: a second entry costs another
    // record and the three bytes before it.
    const TFormatKind gob2 = {
        .Label = "Gob2",
        .Kind = ckGOB2,
        .Name = "GOB 2.0",
        .FileName = "jk.gob",
        .Writable = true,
        .HasDirs = true,
        .CanRename = true,
        .EmptyBytes = TByteBuilder().Str("GOB ").LE32(20).LE32(12).LE32(0).Text(),
        .OneEntry = {"A.TXT", "abc"},
        .OneEntryBytes = TByteBuilder()
                             .Str("GOB ")
                             .LE32(20)
                             .LE32(12)
                             .LE32(1)
                             .LE32(152)
                             .LE32(3)
                             .Fixed("a.txt", 128)
                             .Str("abc")
                             .Text(),
        .OneEntryFileSize = 155,
        .OneEntryListed = "a.txt",
        .OneEntryOffset = 152,
        .OneEntryLookup = "A.txt",
        .OneEntryDirs = {},
        .IsReader = &IsA<TGOB2Directory>,
        .WrittenName = &MakeGOB2Name,
        .RenamedName = &MakeGOB2Name,
        .RandomName = [](TRandom& r) { return RandomPath(r, 3, 127); },
        .ReplacesByFileName = true,
        .LargestAlone = Max - 16 - 136,
        .LargestAfterThreeBytes = Max - 16 - 2 * 136 - 3,
        .WordsAfterTheSource = false,
        .TruncationSample = {{"misc\\one.txt", Forty}, {"empty.txt", ""}, {"misc\\sub\\three.wav", ThreeHundred}},
        .LaidOutSample = nullptr,
        .DamageSample = [] { return WrittenBy(ckGOB2, DamageEntries()); },
        .DamagedMostEntries = 3,
        .Overrun = &Gob2Overrun,
        .Placed = &BuildGob2Placed,
    };
    // Whatever is not set below stays as in the Gob2 row, including the name in messages and all
    // expected bytes: the two kinds differ here in label, kind and file name.
    TFormatKind goo = gob2;
    goo.Label = "Goo";
    goo.Kind = ckGOO;
    goo.FileName = "jk.goo";
    // Has to be replaced as well, or the row would test a file made by the other kind's creator.
    // The lambda captures nothing, which is what lets it become a plain function pointer.
    goo.DamageSample = [] { return WrittenBy(ckGOO, DamageEntries()); };

    // With the directory last, the three data bytes at 12 put it at 15, and one record of 32 bytes
    // ends the file at 47. The path and extension of "gfx\ConBack.lmp" are dropped and the rest is
    // listed as "conback".
    const TFormatKind wad2 = {
        .Label = "Wad2",
        .Kind = ckWAD2,
        .Name = "WAD2",
        .FileName = "gfx.wad",
        .Writable = true,
        .HasDirs = false,
        .CanRename = true,
        .EmptyBytes = TByteBuilder().Str("WAD2").LE32(0).LE32(12).Text(),
        .OneEntry = {"gfx\\ConBack.lmp", "abc"},
        .OneEntryBytes =
            [] {
                // Built in a lambda called on the spot, because Wad2Record takes the builder by
                // reference and can't stand in a chain of calls.
                TByteBuilder b;
                b.Str("WAD2").LE32(1).LE32(15).Str("abc");
                Wad2Record(b, 12, 3, QuakeLumpPicture, "conback");
                return b.Text();
            }(),
        .OneEntryFileSize = 47,
        .OneEntryListed = "conback",
        .OneEntryOffset = 12,
        .OneEntryLookup = "CONBACK",
        .OneEntryDirs = {},
        .IsReader = &IsA<TWAD2Directory>,
        .WrittenName = &MakeWAD2Name,
        .RenamedName = &LowerCased,
        .RandomName = [](TRandom& r) { return RandomText(r, 1, 15, Letters) + ".lmp"; },
        // A lump is named without the extension of its file.
        .ReplacesByFileName = false,
        .LargestAlone = Max - 12 - 32,
        .LargestAfterThreeBytes = Max - 12 - 2 * 32 - 3,
        .WordsAfterTheSource = false,
        .TruncationSample = {{"one.lmp", Forty}, {"empty.mip", ""}, {"three.pal", ThreeHundred}},
        .LaidOutSample = nullptr,
        .DamageSample = [] { return WrittenBy(ckWAD2, DamageEntries()); },
        .DamagedMostEntries = 3,
        .Overrun = [] { return Wad2Overrun("WAD2", false); },
        // The runs' names are longer than a lump name.
        .Placed = nullptr,
    };
    // Sizes, offsets and limits carry over from WAD2, since header and record are equally long.
    // What depends on the signature, the lump type or the case of names is set anew.
    TFormatKind wad3 = wad2;
    wad3.Label = "Wad3";
    wad3.Kind = ckWAD3;
    wad3.Name = "WAD3";
    wad3.FileName = "halflife.wad";
    wad3.EmptyBytes = TByteBuilder().Str("WAD3").LE32(0).LE32(12).Text();
    wad3.OneEntry = {"{Fence.mip", "abc"};
    wad3.OneEntryBytes = [] {
        TByteBuilder b;
        b.Str("WAD3").LE32(1).LE32(15).Str("abc");
        // The entry comes from a ".mip" file here and so has another lump type than the ".lmp" of
        // the WAD2 row.
        Wad2Record(b, 12, 3, QuakeLumpWad3Miptex, "{FENCE");
        return b.Text();
    }();
    wad3.OneEntryListed = "{FENCE";
    wad3.OneEntryLookup = "{fence";
    wad3.IsReader = &IsA<TWAD2Directory>;
    wad3.WrittenName = &MakeWAD3Name;
    // Must go with the upper case of WrittenName: the rule copied from WAD2 would expect lower
    // case names after a rename.
    wad3.RenamedName = [](const std::string& name) { return UpperCaseAscii(name); };
    wad3.DamageSample = [] { return WrittenBy(ckWAD3, DamageEntries()); };
    // The copied function would lay out a file with the WAD2 signature and lower case names.
    wad3.Overrun = [] { return Wad2Overrun("WAD3", true); };

    // Offsets and sizes in these rows are sums over the literal bytes beside them. LAB, for one,
    // has 16 of header, 16 of record and 6 for "a.pcx" with its zero, so data starts at 38 and the
    // file ends at 41. Its limits also count the names: 8 for "big.dat" and 6 for "a.txt", zeros
    // included. LFD pays 16 bytes per entry in its map and 16 more in front of the data, hence 16
    // + 16 + 16 = 48.
    return {
        {
            .Label = "Gob",
            .Kind = ckGOB,
            .Name = "GOB",
            .FileName = "dark.gob",
            .Writable = true,
            .HasDirs = false,
            .CanRename = true,
            .EmptyBytes = TByteBuilder().Str("GOB\n").LE32(8).LE32(0).Text(),
            .OneEntry = {"A.TXT", "abc"},
            .OneEntryBytes =
                TByteBuilder().Str("GOB\n").LE32(11).Str("abc").LE32(1).LE32(8).LE32(3).Fixed("A.TXT", 13).Text(),
            .OneEntryFileSize = 36,
            .OneEntryListed = "A.TXT",
            .OneEntryOffset = 8,
            .OneEntryLookup = "a.txt",
            .OneEntryDirs = {},
            .IsReader = &IsA<TGOBDirectory>,
            .WrittenName = &MakeGOBName,
            .RenamedName = &MakeGOBName,
            .RandomName = [](TRandom& r) { return RandomText(r, 1, 10, Letters) + "." + RandomText(r, 0, 4, Letters); },
            .ReplacesByFileName = true,
            .LargestAlone = Max - 8 - 4 - 21,
            .LargestAfterThreeBytes = Max - 8 - 3 - 4 - 2 * 21,
            .WordsAfterTheSource = false,
            .TruncationSample = {{"one.txt", Forty}, {"empty.txt", ""}, {"three.txt", ThreeHundred}},
            .LaidOutSample = nullptr,
            .DamageSample = [] { return WrittenBy(ckGOB, DamageEntries()); },
            .DamagedMostEntries = 3,
            .Overrun = &GobOverrun,
            .Placed = &BuildGobPlaced,
        },
        gob2,
        goo,
        {
            .Label = "Pak",
            .Kind = ckPAK,
            .Name = "PAK",
            .FileName = "pak0.pak",
            .Writable = true,
            .HasDirs = true,
            .CanRename = true,
            .EmptyBytes = TByteBuilder().Str("PACK").LE32(12).LE32(0).Text(),
            .OneEntry = {"maps\\a.bsp", "abc"},
            .OneEntryBytes =
                TByteBuilder().Str("PACK").LE32(15).LE32(64).Str("abc").Fixed("maps/a.bsp", 56).LE32(12).LE32(3).Text(),
            .OneEntryFileSize = 79,
            .OneEntryListed = "maps\\a.bsp",
            .OneEntryOffset = 12,
            .OneEntryLookup = "MAPS\\A.BSP",
            .OneEntryDirs = {"maps"},
            .IsReader = &IsA<TPAKDirectory>,
            .WrittenName = &LowerCased,
            .RenamedName = &AsGiven,
            .RandomName = [](TRandom& r) { return RandomPath(r, 3, 55); },
            .ReplacesByFileName = true,
            .LargestAlone = Max - 12 - 64,
            .LargestAfterThreeBytes = Max - 12 - 3 - 2 * 64,
            .WordsAfterTheSource = false,
            .TruncationSample = {{"maps\\one.bsp", Forty}, {"empty.txt", ""}, {"sound\\three.wav", ThreeHundred}},
            .LaidOutSample = nullptr,
            .DamageSample = [] { return WrittenBy(ckPAK, DamageEntries()); },
            .DamagedMostEntries = 3,
            .Overrun = &PakOverrun,
            .Placed = &BuildPakPlaced,
        },
        {
            .Label = "Lab",
            .Kind = ckLAB,
            .Name = "LAB",
            .FileName = "olgeo.lab",
            .Writable = true,
            .HasDirs = false,
            .CanRename = false,
            .EmptyBytes = TByteBuilder()
                              .Bytes({0x4C, 0x41, 0x42, 0x4E, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0x00, 0x00, 0x00})
                              .Text(),
            .OneEntry = {"a.pcx", "abc"},
            .OneEntryBytes = TByteBuilder()
                                 .Str("LABN")
                                 .LE32(0x10000)
                                 .LE32(1)
                                 .LE32(6)
                                 .LE32(0)
                                 .LE32(38)
                                 .LE32(3)
                                 .Str("MTXT")
                                 .Str("a.pcx")
                                 .Byte(0)
                                 .Str("abc")
                                 .Text(),
            .OneEntryFileSize = 41,
            .OneEntryListed = "a.pcx",
            .OneEntryOffset = 38,
            .OneEntryLookup = "A.PCX",
            .OneEntryDirs = {},
            .IsReader = &IsA<TLABDirectory>,
            .WrittenName = &AsGiven,
            .RenamedName = nullptr,
            .RandomName = [](TRandom& r) { return RandomText(r, 1, 40, Letters + " .!#$%&'()+,;=@[]^`{}~"); },
            .ReplacesByFileName = true,
            .LargestAlone = Max - 16 - 16 - 8,
            .LargestAfterThreeBytes = Max - 16 - 2 * 16 - 6 - 8 - 3,
            .WordsAfterTheSource = true,
            .TruncationSample = {{"one.txt", Forty}, {"empty.pcx", ""}, {"three.wav", ThreeHundred}},
            .LaidOutSample = nullptr,
            .DamageSample =
                [] {
                    // The second list gives the types in the order of the entries; the empty one
                    // covers an entry without a type.
                    return BuildLab({{"Title.pcx", "abc"}, {"b", "de"}, {"INTRO.LAF", "fgh"}}, {"MTXT", "", "TNFN"});
                },
            .DamagedMostEntries = 3,
            .Overrun = &LabOverrun,
            .Placed = &BuildLabPlaced,
        },
        {
            .Label = "Lfd",
            .Kind = ckLFD,
            .Name = "LFD",
            .FileName = "menu.lfd",
            .Writable = true,
            .HasDirs = false,
            .CanRename = false,
            .EmptyBytes = TByteBuilder()
                              .Bytes({0x52, 0x4D, 0x41, 0x50, 0x72, 0x65, 0x73, 0x6F, 0x75, 0x72, 0x63, 0x65, 0x00,
                                      0x00, 0x00, 0x00})
                              .Text(),
            .OneEntry = {"Logo.anm", "xyz"},
            .OneEntryBytes = TByteBuilder()
                                 .Str("RMAP")
                                 .Str("resource")
                                 .LE32(16)
                                 .Str("ANIM")
                                 .Fixed("logo", 8)
                                 .LE32(3)
                                 .Str("ANIM")
                                 .Fixed("logo", 8)
                                 .LE32(3)
                                 .Str("xyz")
                                 .Text(),
            .OneEntryFileSize = 51,
            .OneEntryListed = "logo.ANIM",
            .OneEntryOffset = 48,
            .OneEntryLookup = "LOGO.anim",
            .OneEntryDirs = {},
            .IsReader = &IsA<TFLDDirectory>,
            .WrittenName = &MakeLFDName,
            .RenamedName = nullptr,
            .RandomName =
                [](TRandom& r) {
                    // Covers endings in either case, one shorter and one longer than the four
                    // character type field, and none at all. Base names of up to 10 characters
                    // likewise overrun the 8 byte name field.
                    static const char* const extensions[] = {".TXT", ".anm", ".DELT", ".voc", ".xy", ".LONGER", ""};
                    return RandomText(r, 1, 10, Letters) + extensions[Below(r, std::size(extensions))];
                },
            .ReplacesByFileName = false,
            .LargestAlone = Max - 16 - 16 - 16,
            .LargestAfterThreeBytes = Max - 16 - 2 * 16 - 16 - 3 - 16,
            .WordsAfterTheSource = true,
            .TruncationSample = {{"one.txt", Forty}, {"empty.anm", ""}, {"three.voc", ThreeHundred}},
            .LaidOutSample = nullptr,
            .DamageSample =
                [] {
                    // Names are given in the listed form, base and type. "longbase" fills its 8
                    // byte field completely, so no zero ends it.
                    return BuildLfd({{"logo.ANIM", "abc"}, {"credits.TEXT", "de"}, {"longbase.VOIC", "fgh"}});
                },
            .DamagedMostEntries = 4,
            .Overrun = nullptr,
            .Placed = nullptr,
        },
        {
            .Label = "Wad",
            .Kind = ckWAD,
            .Name = "WAD",
            .FileName = "doom.wad",
            .Writable = true,
            .HasDirs = false,
            .CanRename = true,
            .EmptyBytes = TByteBuilder().Str("PWAD").LE32(0).LE32(12).Text(),
            .OneEntry = {"e1m1.txt", "abc"},
            .OneEntryBytes =
                TByteBuilder().Str("PWAD").LE32(1).LE32(15).Str("abc").LE32(12).LE32(3).Fixed("E1M1", 8).Text(),
            .OneEntryFileSize = 31,
            .OneEntryListed = "E1M1",
            .OneEntryOffset = 12,
            .OneEntryLookup = "e1M1",
            .OneEntryDirs = {},
            .IsReader = &IsA<TWADDirectory>,
            .WrittenName = &WADLumpNameFor,
            .RenamedName = [](const std::string& name) { return UpperCaseAscii(name); },
            .RandomName = [](TRandom& r) { return RandomText(r, 1, 8, Letters + "[]\\"); },
            .ReplacesByFileName = false,
            .LargestAlone = Max - 12 - 16,
            .LargestAfterThreeBytes = Max - 12 - 2 * 16 - 3,
            .WordsAfterTheSource = false,
            .TruncationSample = {{"one.txt", Forty}, {"map01", ""}, {"three.wav", ThreeHundred}},
            .LaidOutSample = &SampleWad,
            .DamageSample =
                [] {
                    // Mixes an empty marker, a name that fills all 8 bytes and the IWAD signature,
                    // where the writer's own files in this row start with PWAD.
                    return BuildWad({{"MAP01", ""}, {"THINGS", "abcdefghij"}, {"LINEDEFS", "kl"}}, "IWAD");
                },
            .DamagedMostEntries = 3,
            .Overrun = &WadOverrun,
            // The runs' names are longer than a lump name: WadTest keeps runs of its own.
            .Placed = nullptr,
        },
        wad2,
        wad3,
    };
}

}  // namespace

// GoogleTest finds this through the namespace of TFormatKind, so it must stay in the same one.
// Without it a failing test would print the row as raw bytes.
void PrintTo(const TFormatKind& kind, std::ostream* out)
{
    *out << kind.Label;
}

// GoogleTest takes only letters, digits and underscores here and wants each name once per suite,
// so labels must be unique and free of spaces and dots.
std::string KindLabel(const ::testing::TestParamInfo<TFormatKind>& info)
{
    return info.param.Label;
}

// The rows live until the program ends, so references to them may be kept.
const std::vector<TFormatKind>& FormatKinds()
{
    static const std::vector<TFormatKind> kinds = MakeKinds();
    return kinds;
}

// Returns copies in table order, so the result does not depend on the table. An empty function
// throws as soon as the first row is tried.
std::vector<TFormatKind> FormatKinds(const std::function<bool(const TFormatKind&)>& keep)
{
    std::vector<TFormatKind> kept;
    for (const TFormatKind& kind : FormatKinds())
        if (keep(kind))
            kept.push_back(kind);
    return kept;
}

// Every row sets Writable at present, so this gives the whole table; a kind that is only read
// would drop out here.
std::vector<TFormatKind> WritableKinds()
{
    return FormatKinds([](const TFormatKind& kind) { return kind.Writable; });
}

// The bytes are taken only after WriteEntries has called Finish, as the file need not be complete
// before that. The kind must be one that FindContainerKind knows, because its result is used
// unchecked.
std::string WrittenBy(ContainerKind kind, const std::vector<TNamedData>& entries)
{
    TMemoryFile output("written");
    WriteEntries(*FindContainerKind(kind)->Creator(output), entries);
    return output.Bytes();
}

}  // namespace quiver::test
