// The classifier: WAD lumps by their place between markers, other entries by name.

#include "decoders/EntryTypes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace quiver {
namespace {

// Checks how entries get their types, mostly through tables that pair a name with the type
// expected for it. ExpectTypes turns a table into a TFileList, has ClassifyEntries type the whole
// list in one call and compares the answers by position. Row order is therefore part of a WAD
// table: a marker or map name changes what the rows after it are. The WAD2 and WAD3 test builds a
// file in memory instead, because there the answer hangs on a byte in the directory record, which
// a table row has no field for.
struct TNamed {
    std::string Name;
    TEntryType Expected;
    // Four bytes merely make an ordinary entry non-empty; the rows for markers and map names pass
    // 0.
    std::int64_t Size = 4;
};

// The comparison goes through the descriptions, so a failure prints readable words rather than
// enum numbers.
void ExpectTypes(const std::vector<TNamed>& entries, ContainerKind kind)
{
    TFileList files;
    for (const TNamed& entry : entries)
        files.Add(entry.Name, entry.Size, 0);
    const std::vector<TEntryType> types = ClassifyEntries(files, kind);
    // The loop below indexes types by the row number, so a length mismatch has to stop here.
    ASSERT_EQ(types.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(EntryTypeDescription(types[i]), std::string(EntryTypeDescription(entries[i].Expected)))
            << entries[i].Name << " at " << i;
}

TEST(EntryTypes, WadLumpsAreWhatTheirSectionMakesThem)
{
    // The place in the list outranks the name: DSPISTOL in the open is a sound, but DSFAKE between
    // S_START and S_END is a sprite. Inner markers close only their own level, so WALL00_2 after
    // P1_END is still a patch and F_SKY1 after F1_END still a flat, until P_END and F_END. The
    // flat section also shows that FF_START may be closed by F_END. E1M1 follows map lumps
    // directly and starts the next map without any end marker.
    ExpectTypes({{"PLAYPAL", etDoomPlaypal},       {"COLORMAP", etDoomColormap},  {"ENDOOM", etDoomEndScreen},
                 {"TEXTURE1", etDoomTextures},     {"PNAMES", etDoomPatchNames},  {"DSPISTOL", etDoomSound},
                 {"DPPISTOL", etDoomSpeakerSound}, {"D_RUNNIN", etDoomMusic},     {"TITLEPIC", etDoomGraphic},
                 {"M_DOOM", etDoomGraphic},        {"STBAR", etDoomGraphic},      {"END3", etDoomGraphic},
                 {"GENMIDI", etUnknown},           {"MAP01", etDoomMapMarker, 0}, {"THINGS", etDoomMapLump},
                 {"LINEDEFS", etDoomMapLump},      {"VERTEXES", etDoomMapLump},   {"E1M1", etDoomMapMarker, 0},
                 {"THINGS", etDoomMapLump},        {"S_START", etDoomMarker, 0},  {"TROOA1", etDoomSprite},
                 {"DSFAKE", etDoomSprite},         {"S_END", etDoomMarker, 0},    {"P_START", etDoomMarker, 0},
                 {"P1_START", etDoomMarker, 0},    {"WALL00_1", etDoomPatch},     {"P1_END", etDoomMarker, 0},
                 {"WALL00_2", etDoomPatch},        {"P_END", etDoomMarker, 0},    {"FF_START", etDoomMarker, 0},
                 {"F1_START", etDoomMarker, 0},    {"FLOOR0_1", etDoomFlat},      {"F1_END", etDoomMarker, 0},
                 {"F_SKY1", etDoomFlat},           {"F_END", etDoomMarker, 0},    {"AFTER", etUnknown}},
                ckWAD);
}

TEST(EntryTypes, AStrayEndMarkerOpensNothing)
{
    // F_END with no section open is still typed as a marker, but FLOOR after it stays unknown.
    // HI_START and HI_END are markers too, yet their section gives the lump inside no type.
    ExpectTypes({{"F_END", etDoomMarker, 0},
                 {"FLOOR", etUnknown},
                 {"HI_START", etDoomMarker, 0},
                 {"TEXTURE", etUnknown},
                 {"HI_END", etDoomMarker, 0}},
                ckWAD);
}

TEST(EntryTypes, OtherKindsGoByExtension)
{
    // The same extension can mean different things by container kind: .cmp is unknown in this GOB
    // but a colormap in the GOB2 table below, and .bm is a picture here but unknown there.
    ExpectTypes({{"SECBASE.PAL", etDfPalette},
                 {"WALL.BM", etDfBm},
                 {"DOOR.VOC", etVoc},
                 {"SECBASE.LEV", etText},
                 {"DARK.CMP", etUnknown},
                 {"OTHER.GOB", etContainer},
                 {"NOEXT", etUnknown}},
                ckGOB);
    ExpectTypes({{"mat\\wall.mat", etJkMat},
                 {"misc\\dflt.cmp", etJkColormap},
                 {"ui\\bk.bm", etUnknown},
                 {"jkl\\01narshadda.jkl", etText},
                 {"sound\\hit.wav", etWav}},
                ckGOB2);
    // A .lmp is taken for a picture unless its name says otherwise: palette.lmp is a palette and
    // colormap.lmp stays unknown. conchars has no extension and is known by its name alone.
    ExpectTypes({{"gfx\\palette.lmp", etQuakePalette},
                 {"gfx\\colormap.lmp", etUnknown},
                 {"gfx\\conback.lmp", etQuakePicture},
                 {"gfx\\conchars", etQuakeConchars},
                 {"textures\\brick1.mip", etQuakeMiptex},
                 {"pics\\skin.pcx", etPcx},
                 {"maps\\e1m1.bsp", etUnknown},
                 {"nested.pak", etContainer}},
                ckPAK);
    ExpectTypes({{"brief.PLTT", etLfdPalette},
                 {"hello.VOIC", etVoc},
                 {"brief.DELT", etLfdDelt},
                 {"intro.ANIM", etLfdAnim},
                 {"credits.TEXT", etText}},
                ckLFD);
    // WAV in capitals gives the same type as the lower-case wav in the GOB2 table.
    ExpectTypes({{"wall.pcx", etPcx}, {"shot.WAV", etWav}, {"level.lvt", etText}}, ckLAB);
}

TEST(EntryTypes, QuakeAndHalfLifeWadLumpsGoByTheTypeTheirRecordStores)
{
    // One row serves both signatures, since the same type byte reads differently in each: 0x40
    // with 768 bytes is a palette in WAD2 and a miptex in WAD3.
    struct Lump {
        const char* Name;
        std::uint8_t Type;
        std::size_t Size;
        TEntryType Wad2;
        TEntryType Wad3;
        std::uint8_t Compression = 0;
    };
    const Lump lumps[] = {
        {"conback", 0x42, 8, etQuakePicture, etHalfLifePicture},
        {"palette", 0x40, 768, etQuakePalette, etHalfLifeMiptex},
        {"colormap", 0x40, 16385, etUnknown, etHalfLifeMiptex},
        {"+0button", 0x44, 40, etQuakeMiptex, etUnknown},
        {"{fence", 0x43, 40, etUnknown, etHalfLifeMiptex},
        // Quake's console font is stored as a texture but holds raw pixels.
        {"conchars", 0x44, 16384, etQuakeConchars, etUnknown},
        {"sound.wav", 0x00, 4, etUnknown, etUnknown},
        // Compressed data are no picture, whatever the type says.
        {"packed", 0x42, 8, etUnknown, etUnknown, 1},
    };
    for (const char* signature : {"WAD2", "WAD3"}) {
        SCOPED_TRACE(signature);
        // The header comes before the data but must hold the directory's offset, so the sizes are
        // summed first. They come to 33637 bytes, which puts the directory at 12 + 33637 = 33649.
        std::size_t data = 0;
        for (const Lump& lump : lumps)
            data += lump.Size;
        test::TByteBuilder b;
        b.Str(signature).LE32(static_cast<std::int32_t>(std::size(lumps))).LE32(static_cast<std::int32_t>(12 + data));
        // The lump data are all zeros, so nothing in the contents can hint at a type.
        b.Fill(data, 0);
        // Lump data start right after the 12-byte header and follow one another without gaps: the
        // first lump is at 12, the second at 20, the third at 788. The order must match the sizes
        // summed above.
        std::int32_t offset = 12;
        for (const Lump& lump : lumps) {
            const auto size = static_cast<std::int32_t>(lump.Size);
            // A record is 32 bytes: offset, two sizes, type, compression, two padding bytes and a
            // 16-byte name. Both sizes are equal even for the packed row, so only its compression
            // byte sets it apart.
            b.LE32(offset)
                .LE32(size)
                .LE32(size)
                .Byte(lump.Type)
                .Byte(lump.Compression)
                .Byte(0)
                .Byte(0)
                .Fixed(lump.Name, 16);
            offset += size;
        }
        // The file name is the same in both rounds, so the kind has to come from the signature.
        auto container = CreateContainer("any.wad", b.Text());
        const std::vector<TEntryType> types = ClassifyEntries(container->Files(), container->Kind());
        ASSERT_EQ(types.size(), std::size(lumps));
        // The fourth character of the signature, 2 or 3, picks the column of expected types.
        for (std::size_t i = 0; i < types.size(); ++i)
            EXPECT_EQ(types[i], signature[3] == '2' ? lumps[i].Wad2 : lumps[i].Wad3) << lumps[i].Name;
    }
}

TEST(EntryTypes, TheTypeTextNamesAnUnknownTypeByItsExtension)
{
    struct TCase {
        const char* Name;
        TEntryType Type;
        const char* Text;
    };
    // An extension is shown in capitals, and only for an unknown type: THINGS is described by its
    // type. The dot in dir.x belongs to the directory, and TRAILING. has nothing after its dot, so
    // both fall back to plain File.
    const TCase cases[] = {
        {"WALL.BM", etDfBm, "Dark Forces BM"},     {"intro.FILM", etUnknown, "FILM file"},
        {"maps\\e1m1.bsp", etUnknown, "BSP file"}, {"dir.x\\NOEXT", etUnknown, "File"},
        {"TRAILING.", etUnknown, "File"},          {"THINGS", etDoomMapLump, "Doom map lump"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(EntryTypeText(c.Name, c.Type), c.Text) << c.Name;
}

TEST(EntryTypes, AMillionLumpsAreClassifiedInOnePass)
{
    // Flats, sprites and maps in turn: every lump's type depends on what came before.
    TFileList files;
    // Filled in step with files, ten rows a block, so 100000 blocks give the million entries
    // asserted below.
    std::vector<TEntryType> expected;
    for (int block = 0; block < 100000; ++block) {
        // Numbers repeat after 1000 blocks, so the list is full of duplicate names that must be
        // typed by their place.
        const std::string n = std::to_string(block % 1000);
        files.Add("F_START", 0, 0);
        files.Add("FL" + n, 4096, 0);
        files.Add("F_END", 0, 0);
        files.Add("MAP" + n, 0, 0);
        files.Add("THINGS", 10, 0);
        files.Add("VERTEXES", 8, 0);
        files.Add("S_START", 0, 0);
        files.Add("SP" + n, 100, 0);
        files.Add("S_END", 0, 0);
        files.Add("DS" + n, 100, 0);
        expected.insert(expected.end(), {etDoomMarker, etDoomFlat, etDoomMarker, etDoomMapMarker, etDoomMapLump,
                                         etDoomMapLump, etDoomMarker, etDoomSprite, etDoomMarker, etDoomSound});
    }
    ASSERT_EQ(files.Count(), 1000000u);
    // EXPECT_TRUE on the whole comparison keeps a failure from printing the vectors.
    EXPECT_TRUE(ClassifyEntries(files, ckWAD) == expected);
}

TEST(EntryTypes, EveryTypeHasADescriptionAndCategory)
{
    // Walks the enum by number, so its values must run without gaps from 0 up to etEntryTypeCount.
    // A new type without a description fails here.
    for (int type = 0; type < etEntryTypeCount; ++type)
        EXPECT_NE(std::string(EntryTypeDescription(static_cast<TEntryType>(type))), "") << type;
    EXPECT_EQ(EntryCategory(etDoomFlat), ecPicture);
    EXPECT_EQ(EntryCategory(etDoomMapMarker), ecMap);
    EXPECT_EQ(EntryCategory(etJkColormap), ecPalette);
    EXPECT_EQ(EntryCategory(etDoomSound), ecSound);
    EXPECT_EQ(std::string(EntryTypeDescription(etDoomFlat)), "Doom flat");
    EXPECT_EQ(std::string(EntryTypeDescription(etDoomSound)), "Sound (DMX)");
}

}  // namespace
}  // namespace quiver
