// Doom DMX sound, the DS* lumps. Integers are little-endian.
//
// Header: (size=8)
//    0  uint16    format, 3
//    2  uint16    frames a second (11025 in Doom)
//    4  uint32    N, the sample count
//    8  uint8[N]  8-bit unsigned mono samples
// The first and last 16 samples pad the sound with copies of its edges; the game skips
// them, and so does this decoder, which leaves nothing of a sound of 32 samples or fewer.

#include "decoders/DecodeSupport.h"
#include "decoders/Encode.h"
#include "decoders/EncodeSupport.h"
#include "decoders/Sounds.h"

#include <algorithm>

namespace quiver {

TSound DecodeDmxSound(TBytes bytes)
{
    using namespace decode;
    constexpr const char* Format = "Doom sound";
    constexpr std::size_t HeaderSize = 8;
    constexpr std::uint64_t Padding = 16;
    Need(bytes, 0, HeaderSize, Format, "the 8-byte header");
    const unsigned format = U16(bytes.data());
    if (format != 3)
        Damaged(Format, "its format " + std::to_string(format) + " is not 3");
    const unsigned rate = U16(bytes.data() + 2);
    if (rate == 0)
        Damaged(Format, "its rate is 0");
    const std::uint64_t count = U32(bytes.data() + 4);
    Need(bytes, HeaderSize, count, Format, "its " + std::to_string(count) + " samples");
    const std::uint64_t first = HeaderSize + std::min(count, Padding);
    const std::uint64_t played = count > 2 * Padding ? count - 2 * Padding : 0;
    TSound sound;
    sound.Rate = static_cast<int>(rate);
    sound.Channels = 1;
    sound.Bits = 8;
    sound.Samples.assign(bytes.begin() + static_cast<std::ptrdiff_t>(first),
                         bytes.begin() + static_cast<std::ptrdiff_t>(first + played));
    return sound;
}

std::vector<std::uint8_t> EncodeDmxSound(const TSound& sound)
{
    constexpr std::size_t Padding = 16;
    if (sound.Channels != 1 || sound.Bits != 8)
        throw EDecodeError("a Doom sound holds 8-bit mono samples");
    if (sound.Rate < 1 || sound.Rate > 0xFFFF)
        throw EDecodeError("a Doom sound's rate is at most 65535 Hz, not " + std::to_string(sound.Rate));
    if (sound.Samples.empty())
        throw EDecodeError("the sound has no samples");
    if (sound.Samples.size() > 0xFFFFFFFFu - 2 * Padding)
        throw EDecodeError("the sound has too many samples for a Doom sound");
    encode::TByteWriter out;
    out.Reserve(8 + sound.Samples.size() + 2 * Padding);
    out.U16(3);
    out.U16(static_cast<std::uint32_t>(sound.Rate));
    out.U32(static_cast<std::uint32_t>(sound.Samples.size() + 2 * Padding));
    out.Fill(sound.Samples.front(), Padding);
    out.Bytes(sound.Samples);
    out.Fill(sound.Samples.back(), Padding);
    return out.Take();
}

}  // namespace quiver
