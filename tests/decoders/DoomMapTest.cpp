// Map outlines from VERTEXES and LINEDEFS, and their drawing.

#include "decoders/DoomMap.h"
#include "decoders/DecoderTestSupport.h"

#include <gtest/gtest.h>

namespace quiver {
namespace {

using test::ExpectDecodeError;

// A square room 0..64 with one line across it that has a sector on both sides.
test::TByteBuilder SquareVertexes()
{
    test::TByteBuilder b;
    b.LE16(0).LE16(0).LE16(64).LE16(0).LE16(64).LE16(64).LE16(0).LE16(64);
    return b;
}

test::TByteBuilder& DoomLine(test::TByteBuilder& b, int from, int to, bool twoSided)
{
    b.LE16(static_cast<std::int16_t>(from)).LE16(static_cast<std::int16_t>(to));
    b.LE16(twoSided ? 4 : 1).LE16(0).LE16(0).LE16(0).LE16(twoSided ? 1 : -1);
    return b;
}

TEST(DoomMap, LinesJoinTheirVerticesAndKnowTheirSides)
{
    test::TByteBuilder lines;
    DoomLine(lines, 0, 1, false);
    DoomLine(lines, 1, 2, false);
    DoomLine(lines, 0, 2, true);
    const TMapOutline outline = DecodeDoomMap(SquareVertexes().Data(), lines.Data());
    ASSERT_EQ(outline.Lines.size(), 3u);
    EXPECT_EQ(outline.Lines[1].X1, 64);
    EXPECT_EQ(outline.Lines[1].Y2, 64);
    EXPECT_FALSE(outline.Lines[0].TwoSided);
    EXPECT_TRUE(outline.Lines[2].TwoSided);
    EXPECT_EQ(outline.MinX, 0);
    EXPECT_EQ(outline.MaxX, 64);
    EXPECT_EQ(outline.MaxY, 64);
}

TEST(DoomMap, HexenLinesAreSixteenBytes)
{
    test::TByteBuilder lines;
    lines.LE16(3).LE16(2).LE16(0).Byte(0).Fill(5, 0).LE16(0).LE16(-1);
    const TMapOutline outline = DecodeDoomMap(SquareVertexes().Data(), lines.Data(), lfHexen);
    ASSERT_EQ(outline.Lines.size(), 1u);
    EXPECT_EQ(outline.Lines[0].X1, 0);
    EXPECT_EQ(outline.Lines[0].Y1, 64);
    EXPECT_FALSE(outline.Lines[0].TwoSided);
}

TEST(DoomMap, DamageIsNamedWithItsValues)
{
    test::TByteBuilder lines;
    DoomLine(lines, 0, 9, false);
    ExpectDecodeError([&] { DecodeDoomMap(SquareVertexes().Data(), lines.Data()); },
                      {"line 0", "vertices 0 and 9", "there are 4"});
    test::TByteBuilder ragged;
    ragged.Fill(15, 0);
    ExpectDecodeError([&] { DecodeDoomMap(SquareVertexes().Data(), ragged.Data()); }, {"15 bytes", "14-byte"});
}

TEST(DoomMap, TheDrawingFitsTheMapAndColoursTheTwoKindsOfLine)
{
    test::TByteBuilder lines;
    DoomLine(lines, 0, 1, false);  // the bottom edge
    DoomLine(lines, 3, 2, true);   // the top edge
    const TMapOutline outline = DecodeDoomMap(SquareVertexes().Data(), lines.Data());
    const TImage image = DrawMapOutline(outline, 33, 17, {255, 0, 0}, {0, 0, 255});
    // 64 map units fit into 16 rows; x is scaled alike, so the square is 17 wide.
    EXPECT_EQ(image.At(0, 16)[0], 255);  // bottom left: y grows upwards in the map
    EXPECT_EQ(image.At(16, 16)[0], 255);
    EXPECT_EQ(image.At(8, 0)[2], 255);  // top: two-sided
    EXPECT_EQ(image.At(8, 8)[3], 0);    // inside the room
    EXPECT_EQ(image.At(20, 16)[3], 0);  // right of the square
}

TEST(DoomMap, TheMapLumpsAreThoseAfterTheMarker)
{
    TFileList files;
    for (const char* name : {"MAP01", "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "BEHAVIOR", "MAP02", "THINGS"})
        files.Add(name, 0, 0);
    const TMapLumps lumps = FindMapLumps(files, 0);
    EXPECT_EQ(lumps.Linedefs, 2u);
    EXPECT_EQ(lumps.Vertexes, 4u);
    EXPECT_EQ(lumps.Format, lfHexen);
    const TMapLumps next = FindMapLumps(files, 6);
    EXPECT_EQ(next.Vertexes, TFileList::npos);
    EXPECT_EQ(next.Format, lfDoom);
}

}  // namespace
}  // namespace quiver
