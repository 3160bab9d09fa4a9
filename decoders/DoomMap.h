#pragma once

// The outline of a Doom map: its lines, from the VERTEXES and LINEDEFS lumps after the
// map's marker.

#include "containers/Container.h"
#include "decoders/Decoded.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quiver {

struct TMapLine {
    int X1 = 0;
    int Y1 = 0;
    int X2 = 0;
    int Y2 = 0;
    // With a sector on both sides: a step or a window rather than a wall.
    bool TwoSided = false;
};

// Map units, y up as in the map. Bounds are those of the lines' ends; all 0 without
// lines.
struct TMapOutline {
    std::vector<TMapLine> Lines;
    int MinX = 0;
    int MinY = 0;
    int MaxX = 0;
    int MaxY = 0;
};

// Doom's LINEDEFS records are 14 bytes; Hexen's (maps with a BEHAVIOR lump) 16.
enum TLinedefFormat { lfDoom, lfHexen };

// Where a map's lumps lie in a WAD's entry list: positions, npos when missing.
struct TMapLumps {
    std::size_t Vertexes = TFileList::npos;
    std::size_t Linedefs = TFileList::npos;
    TLinedefFormat Format = lfDoom;
};

// The lumps of the map whose marker is at position marker: those after it, up to the
// first name that belongs to no map.
TMapLumps FindMapLumps(const TFileList& files, std::size_t marker);

// Whether name is one of the lumps a map consists of (THINGS, LINEDEFS, ...).
bool IsMapLumpName(std::string_view name);

TMapOutline DecodeDoomMap(TBytes vertexes, TBytes linedefs, TLinedefFormat format = lfDoom);

// The outline drawn into a transparent width x height picture, scaled to fit with its
// proportions kept: one-sided lines in oneSided, two-sided ones in twoSided.
TImage DrawMapOutline(const TMapOutline& outline, int width, int height, TRgb oneSided = {255, 255, 255},
                      TRgb twoSided = {128, 128, 128});

}  // namespace quiver
