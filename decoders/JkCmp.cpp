// Jedi Knight .CMP colormap.
//    0  char[4]   "CMP "
//    4  int32     version, 0x1E
//    8  int32     transparency: when not 0, transparency tables follow the light levels
//   12  byte[52]  zero
//   64  uint8[768]  the palette: 256 RGB triples, 8 bits a level
//  832  uint8[64 * 256]  light levels 0 to 63: an index for each colour
// 17216 uint8[256 * 256] transparency tables, when present
// Only the palette is read.

#include "decoders/DecodeSupport.h"
#include "decoders/Palettes.h"

#include <cstring>

namespace quiver {

TPalette DecodeJkCmp(TBytes bytes)
{
    constexpr const char* Format = "Jedi Knight colormap";
    constexpr std::size_t PaletteAt = 64;
    decode::Need(bytes, 0, 4, Format, "its signature");
    if (std::memcmp(bytes.data(), "CMP ", 4) != 0)
        decode::Damaged(Format, "it does not start with \"CMP \"");
    decode::Need(bytes, PaletteAt, 768, Format, "its palette");
    return decode::RgbTriples(bytes.data() + PaletteAt);
}

}  // namespace quiver
