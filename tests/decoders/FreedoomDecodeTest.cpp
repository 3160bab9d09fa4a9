// The decoders against real data: every flat, patch, sprite and screen graphic of
// Debian's freedoom2.wad, its palette, its sounds and its maps.

#include "decoders/Decode.h"
#include "decoders/DoomMap.h"
#include "decoders/EntryBytes.h"
#include "decoders/PaletteLookup.h"

#include "containers/Opener.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace quiver {
namespace {

// Runs the classifier and the decoders over a complete game WAD found on the machine. SetUp opens
// and classifies it anew for each test, and the tests then walk Types, using its index to reach
// the same entry in Wad->Files(). Pictures, maps and sounds are picked by type, read through Read
// and decoded, and minimum counts make sure that the loops really found something.
class Freedoom2 : public testing::Test {
protected:
    // Skipping here also skips the test body, so the tests can use Wad without checking that it is
    // set.
    void SetUp() override
    {
        const std::string path = test::FindFreedoomWad("freedoom2.wad");
        if (path.empty())
            GTEST_SKIP() << "freedoom2.wad not found: install Debian's freedoom package";
        Wad = CreateContainer(path);
        Types = ClassifyEntries(Wad->Files(), Wad->Kind());
    }

    // The result has to live as long as a view of it is in use: callers either pass View() within
    // the same expression or keep the object in a local.
    TEntryBytes Read(std::size_t i) { return ReadEntryBytes(*Wad, Wad->Files().Info(i)); }
    std::size_t Find(const char* name) { return Wad->Files().IndexOf(name); }

    std::unique_ptr<TContainerFile> Wad;
    std::vector<TEntryType> Types;
};

TEST_F(Freedoom2, EveryFlatPatchSpriteAndScreenGraphicDecodes)
{
    // One palette serves the whole loop, looked up from entry 0 instead of once per picture.
    const TPalette palette = PaletteFor(*Wad, Types, 0);
    std::map<TEntryType, int> decoded;
    std::vector<std::string> failures;
    for (std::size_t i = 0; i < Types.size(); ++i) {
        if (!CanDecodePicture(Types[i]))
            continue;
        // A failing entry is noted with its name and the loop goes on, so one run reports every
        // bad picture. Only EQuiverError is collected; another exception ends the test.
        try {
            const TImage image = DecodePicture(Types[i], Read(i).View(), palette);
            // Pixels take four bytes each, so a 64 x 64 flat must give 16384 bytes.
            ASSERT_EQ(image.Pixels.size(),
                      static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height) * 4);
            ++decoded[Types[i]];
        } catch (const EQuiverError& error) {
            failures.push_back(std::string(Wad->Files().Name(i)) + ": " + error.what());
        }
    }
    for (const std::string& failure : failures)
        ADD_FAILURE() << failure;
    std::cout << "freedoom2.wad: " << decoded[etDoomFlat] << " flats, " << decoded[etDoomPatch] << " patches, "
              << decoded[etDoomSprite] << " sprites and " << decoded[etDoomGraphic] << " screen graphics decoded\n";
    // The counts of Freedoom 0.12 and later, with room for the pictures it adds.
    EXPECT_GT(decoded[etDoomFlat], 150);
    EXPECT_GT(decoded[etDoomPatch], 300);
    EXPECT_GT(decoded[etDoomSprite], 1000);
    EXPECT_GT(decoded[etDoomGraphic], 200);
}

TEST_F(Freedoom2, TitlepicIsAFullScreenInThePlaypalColours)
{
    const std::size_t title = Find("TITLEPIC");
    ASSERT_NE(title, TFileList::npos);
    ASSERT_EQ(Types[title], etDoomGraphic);
    // The lookup starts from the picture's own index, as PaletteFor does below.
    const std::size_t playpal = FindPaletteEntry(Wad->Files(), Types, title);
    ASSERT_NE(playpal, TFileList::npos);
    EXPECT_EQ(Wad->Files().Name(playpal), "PLAYPAL");
    const TImage image = DecodePicture(etDoomGraphic, Read(title).View(), PaletteFor(*Wad, Types, title));
    EXPECT_EQ(image.Width, 320);
    EXPECT_EQ(image.Height, 200);
    EXPECT_FALSE(image.HasTransparency);
    // A grey palette would pass the size checks above just as well, so this shows that real
    // colours were found.
    EXPECT_NE(PaletteFor(*Wad, Types, title), TPalette::Grey());
}

TEST_F(Freedoom2, EveryMapHasAnOutlineWithBothKindsOfLine)
{
    int maps = 0;
    for (std::size_t i = 0; i < Types.size(); ++i) {
        if (Types[i] != etDoomMapMarker)
            continue;
        // i is the marker's index; the lumps come back as indices into the same file list, or npos
        // where a map lacks one.
        const TMapLumps lumps = FindMapLumps(Wad->Files(), i);
        ASSERT_NE(lumps.Vertexes, TFileList::npos) << Wad->Files().Name(i);
        ASSERT_NE(lumps.Linedefs, TFileList::npos) << Wad->Files().Name(i);
        const TMapOutline outline = DecodeDoomMap(Read(lumps.Vertexes).View(), Read(lumps.Linedefs).View(),
                                                  lumps.Format);
        EXPECT_GT(outline.Lines.size(), 50u) << Wad->Files().Name(i);
        // A side flag read from the wrong place would tend to make all lines alike, so both kinds
        // must occur.
        EXPECT_TRUE(
            std::any_of(outline.Lines.begin(), outline.Lines.end(), [](const TMapLine& l) { return l.TwoSided; }));
        EXPECT_TRUE(
            std::any_of(outline.Lines.begin(), outline.Lines.end(), [](const TMapLine& l) { return !l.TwoSided; }));
        ++maps;
    }
    // An exact count, so a marker missed or wrongly recognised by the classifier shows up here.
    EXPECT_EQ(maps, 32);
}

TEST_F(Freedoom2, DmxSoundsDecodeAtTheirRates)
{
    int sounds = 0;
    for (std::size_t i = 0; i < Types.size(); ++i) {
        if (Types[i] != etDoomSound)
            continue;
        // Kept in a local because the size is checked before the same bytes are decoded. Eight
        // bytes are the header alone: two 16-bit fields and a 32-bit sample count.
        const TEntryBytes bytes = Read(i);
        // A few lumps are 4-byte placeholders for sounds the game never plays.
        if (bytes.Bytes.size() < 8)
            continue;
        const TSound sound = DecodeSound(etDoomSound, bytes.View());
        EXPECT_GE(sound.Rate, 11025) << Wad->Files().Name(i);
        ++sounds;
    }
    // Guards against the size check above skipping nearly everything.
    EXPECT_GT(sounds, 100);
}

}  // namespace
}  // namespace quiver
