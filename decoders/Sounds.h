#pragma once

// Decoders of the sounds the containers hold, and the WAV writer that exports them; the
// decoders fail with EDecodeError.

#include "decoders/Decoded.h"

#include <cstdint>
#include <vector>

namespace quiver {

// A PCM WAV of 8, 16, 24 or 32 bits.
TSound DecodeWav(TBytes bytes);
// A Creative Voice file: its 8-bit and 16-bit PCM blocks and silences, in order, each
// repeat played once.
TSound DecodeVoc(TBytes bytes);
// A Doom DMX sound (DS* lumps), without the padding the game skips.
TSound DecodeDmxSound(TBytes bytes);
// A Doom PC speaker sound (DP* lumps) as the square waves the speaker plays.
TSound DecodeSpeakerSound(TBytes bytes);

// The sound as a PCM WAV file.
std::vector<std::uint8_t> EncodeWav(const TSound& sound);

}  // namespace quiver
