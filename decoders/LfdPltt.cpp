// LFD PLTT block: part of a palette, for the DELT and ANIM pictures of the same LFD.
//    0  uint8    F, the first index given
//    1  uint8    L, the last index given
//    2  uint8[3 * (L - F + 1)]  RGB triples, 8 bits a level
//  end  uint8    0
// Indices outside F..L keep the colours of the palette the block is laid over.

#include "decoders/DecodeSupport.h"
#include "decoders/Palettes.h"

namespace quiver {

TPalette DecodeLfdPltt(TBytes bytes, const TPalette& base)
{
    constexpr const char* Format = "LFD palette";
    decode::Need(bytes, 0, 2, Format, "its first and last index");
    const unsigned first = bytes[0];
    const unsigned last = bytes[1];
    if (last < first)
        decode::Damaged(Format,
                        "its last index " + std::to_string(last) + " lies before its first " + std::to_string(first));
    const std::size_t count = last - first + 1;
    decode::Need(bytes, 2, 3 * count, Format, "its " + std::to_string(count) + " colours");
    TPalette palette = base;
    for (std::size_t i = 0; i < count; ++i)
        palette.Colors[first + i] = {bytes[2 + 3 * i], bytes[3 + 3 * i], bytes[4 + 3 * i]};
    return palette;
}

}  // namespace quiver
