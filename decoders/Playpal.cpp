// Doom PLAYPAL: 14 palettes of 256 RGB triples, 8 bits a level (size=10752). The first
// is the normal one; the others tint the screen for pain, pick-ups and the radiation
// suit. Only the first 768 bytes are needed.

#include "decoders/DecodeSupport.h"
#include "decoders/Palettes.h"

namespace quiver {

TPalette DecodePlaypal(TBytes bytes)
{
    decode::Need(bytes, 0, 768, "Doom PLAYPAL", "its first palette");
    return decode::RgbTriples(bytes.data());
}

}  // namespace quiver
