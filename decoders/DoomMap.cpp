// Doom map lumps, after a marker (MAP01, E1M1, ...) of size 0. Integers are
// little-endian.
//
// VERTEXES: records (size=4)
//    0  int16   x
//    2  int16   y
// LINEDEFS, Doom: records (size=14)
//    0  uint16  first vertex
//    2  uint16  second vertex
//    4  int16   flags; bit 2 (0x0004): two-sided
//    6  int16   special
//    8  int16   tag
//   10  uint16  right sidedef
//   12  uint16  left sidedef, 0xFFFF when there is none
// LINEDEFS, Hexen (maps with a BEHAVIOR lump): records (size=16)
//    0  uint16  first vertex
//    2  uint16  second vertex
//    4  int16   flags
//    6  uint8   special
//    7  uint8[5] arguments
//   12  uint16  right sidedef
//   14  uint16  left sidedef, 0xFFFF when there is none
// A line is two-sided when it has a left sidedef: it then separates two sectors.

#include "decoders/DoomMap.h"

#include "containers/NameCompare.h"
#include "decoders/DecodeSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace quiver {

namespace {

constexpr const char* Format = "Doom map";
constexpr std::size_t VertexSize = 4;
constexpr std::uint16_t NoSide = 0xFFFF;

void Plot(TImage& image, int x, int y, const std::uint8_t rgba[4])
{
    // Bounds given by hand may leave a line's ends outside the picture.
    if (x < 0 || y < 0 || x >= image.Width || y >= image.Height)
        return;
    std::memcpy(
        image.Pixels.data() +
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width) + static_cast<std::size_t>(x)) * 4,
        rgba, 4);
}

// Bresenham's line, both ends included.
void DrawLine(TImage& image, int x0, int y0, int x1, int y1, const std::uint8_t rgba[4])
{
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int stepX = x0 < x1 ? 1 : -1;
    const int stepY = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        Plot(image, x0, y0, rgba);
        if (x0 == x1 && y0 == y1)
            return;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y0 += stepY;
        }
    }
}

}  // namespace

bool IsMapLumpName(std::string_view name)
{
    static constexpr std::string_view names[] = {
        "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",    "SSECTORS", "NODES",    "SECTORS",
        "REJECT", "BLOCKMAP", "BEHAVIOR", "SCRIPTS",  "TEXTMAP", "ZNODES",   "DIALOGUE", "ENDMAP",
    };
    for (std::string_view known : names)
        if (SameText(name, known))
            return true;
    return false;
}

TMapLumps FindMapLumps(const TFileList& files, std::size_t marker)
{
    TMapLumps lumps;
    for (std::size_t i = marker + 1; i < files.Count() && IsMapLumpName(files.Name(i)); ++i) {
        const std::string_view name = files.Name(i);
        if (SameText(name, "VERTEXES"))
            lumps.Vertexes = i;
        else if (SameText(name, "LINEDEFS"))
            lumps.Linedefs = i;
        else if (SameText(name, "BEHAVIOR"))
            lumps.Format = lfHexen;
    }
    return lumps;
}

TMapOutline DecodeDoomMap(TBytes vertexes, TBytes linedefs, TLinedefFormat format)
{
    using namespace decode;
    const std::size_t recordSize = format == lfHexen ? 16 : 14;
    const std::size_t leftAt = format == lfHexen ? 14 : 12;
    if (vertexes.size() % VertexSize != 0)
        Damaged(Format, "its VERTEXES lump of " + std::to_string(vertexes.size()) +
                            " bytes is no whole number of 4-byte vertices");
    if (linedefs.size() % recordSize != 0)
        Damaged(Format, "its LINEDEFS lump of " + std::to_string(linedefs.size()) + " bytes is no whole number of " +
                            std::to_string(recordSize) + "-byte lines");
    const std::size_t vertexCount = vertexes.size() / VertexSize;
    const std::size_t lineCount = linedefs.size() / recordSize;

    TMapOutline outline;
    outline.Lines.reserve(lineCount);
    bool first = true;
    auto extend = [&](int x, int y) {
        if (first) {
            outline.MinX = outline.MaxX = x;
            outline.MinY = outline.MaxY = y;
            first = false;
        }
        outline.MinX = std::min(outline.MinX, x);
        outline.MaxX = std::max(outline.MaxX, x);
        outline.MinY = std::min(outline.MinY, y);
        outline.MaxY = std::max(outline.MaxY, y);
    };
    for (std::size_t i = 0; i < lineCount; ++i) {
        const std::uint8_t* record = linedefs.data() + i * recordSize;
        const std::size_t from = U16(record);
        const std::size_t to = U16(record + 2);
        if (from >= vertexCount || to >= vertexCount)
            Damaged(Format, "line " + std::to_string(i) + " joins vertices " + std::to_string(from) + " and " +
                                std::to_string(to) + ", but there are " + std::to_string(vertexCount));
        TMapLine line;
        line.X1 = S16(vertexes.data() + from * VertexSize);
        line.Y1 = S16(vertexes.data() + from * VertexSize + 2);
        line.X2 = S16(vertexes.data() + to * VertexSize);
        line.Y2 = S16(vertexes.data() + to * VertexSize + 2);
        line.TwoSided = U16(record + leftAt) != NoSide;
        extend(line.X1, line.Y1);
        extend(line.X2, line.Y2);
        outline.Lines.push_back(line);
    }
    return outline;
}

TImage DrawMapOutline(const TMapOutline& outline, int width, int height, TRgb oneSided, TRgb twoSided)
{
    TImage image = decode::NewImage(Format, width, height);
    const std::uint8_t wall[4] = {oneSided.R, oneSided.G, oneSided.B, 255};
    const std::uint8_t step[4] = {twoSided.R, twoSided.G, twoSided.B, 255};
    const double spanX = std::max(1, outline.MaxX - outline.MinX);
    const double spanY = std::max(1, outline.MaxY - outline.MinY);
    const double scale = std::min((width - 1) / spanX, (height - 1) / spanY);
    auto column = [&](int x) { return static_cast<int>(std::lround((x - outline.MinX) * scale)); };
    // y grows upwards in the map and downwards in the picture.
    auto row = [&](int y) { return height - 1 - static_cast<int>(std::lround((y - outline.MinY) * scale)); };
    // Two-sided lines first, so walls drawn over them stay whole.
    for (bool pass : {true, false})
        for (const TMapLine& line : outline.Lines)
            if (line.TwoSided == pass)
                DrawLine(image, column(line.X1), row(line.Y1), column(line.X2), row(line.Y2), pass ? step : wall);
    decode::NoteTransparency(image);
    return image;
}

}  // namespace quiver
