// Map outlines: the first two bytes say how many of the rest are VERTEXES, the next one
// picks Doom or Hexen lines, and the rest are LINEDEFS. A decoded outline is drawn, and
// its bounds must hold every line.

#include "decoders/DoomMap.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quiver;
    if (size < 3)
        return 0;
    const std::size_t vertexBytes = std::min<std::size_t>(data[0] | (data[1] << 8), size - 3);
    const TBytes vertexes(data + 3, vertexBytes);
    const TBytes linedefs(data + 3 + vertexBytes, size - 3 - vertexBytes);
    TMapOutline outline;
    if (!fuzz::IgnoringQuiverErrors(
            [&] { outline = DecodeDoomMap(vertexes, linedefs, (data[2] & 1) != 0 ? lfHexen : lfDoom); }))
        return 0;
    for (const TMapLine& line : outline.Lines)
        if (std::min(line.X1, line.X2) < outline.MinX || std::max(line.X1, line.X2) > outline.MaxX ||
            std::min(line.Y1, line.Y2) < outline.MinY || std::max(line.Y1, line.Y2) > outline.MaxY)
            fuzz::Violated("a line lies outside the outline's bounds");
    const TImage image = DrawMapOutline(outline, 1 + data[2] % 97, 1 + data[2] % 61);
    if (image.Pixels.size() != static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height) * 4)
        fuzz::Violated("a drawing whose pixels do not match its size");
    return 0;
}
