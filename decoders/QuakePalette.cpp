// Quake gfx/palette.lmp: 256 RGB triples, 8 bits a level (size=768).

#include "decoders/DecodeSupport.h"
#include "decoders/Palettes.h"

namespace quiver {

TPalette DecodeQuakePalette(TBytes bytes)
{
    decode::Need(bytes, 0, 768, "Quake palette", "its 256 colours");
    return decode::RgbTriples(bytes.data());
}

}  // namespace quiver
