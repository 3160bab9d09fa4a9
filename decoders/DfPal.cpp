// Dark Forces .PAL: 256 RGB triples of VGA levels, 0 to 63 (size=768). A level v shows
// as v * 255 / 63; a byte above 63, which VGA hardware ignores the top bits of, is
// taken as 63.

#include "decoders/DecodeSupport.h"
#include "decoders/Palettes.h"

#include <algorithm>

namespace quiver {

TPalette DecodeDfPal(TBytes bytes)
{
    decode::Need(bytes, 0, 768, "Dark Forces palette", "its 256 colours");
    auto level = [&](std::size_t i) { return static_cast<std::uint8_t>(std::min<unsigned>(bytes[i], 63) * 255 / 63); };
    TPalette palette;
    for (std::size_t i = 0; i < 256; ++i)
        palette.Colors[i] = {level(3 * i), level(3 * i + 1), level(3 * i + 2)};
    return palette;
}

}  // namespace quiver
