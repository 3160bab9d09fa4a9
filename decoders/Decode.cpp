/*
 * Maps an entry type the caller has already settled to the decoder of its format, passing on the
 * bytes and, where the decoder takes one, the caller's palette. The two Can functions list the
 * same types as the switches in DecodePicture and DecodeSound, so a type added to one has to be
 * added to the other. A type outside a switch ends in EDecodeError, not in an empty result.
 * PictureFrameCount alone looks into the bytes here, and it decodes nothing.
 */
#include "decoders/Decode.h"

#include "decoders/DecodeSupport.h"
#include "decoders/Palettes.h"
#include "decoders/Pictures.h"
#include "decoders/Sounds.h"

#include <algorithm>

namespace quiver {

bool CanDecodePicture(TEntryType type)
{
    switch (type) {
    case etDoomFlat:
    case etDoomPatch:
    case etDoomSprite:
    case etDoomGraphic:
    case etQuakePicture:
    case etQuakeConchars:
    case etQuakeMiptex:
    case etHalfLifePicture:
    case etHalfLifeMiptex:
    case etDfBm:
    case etJkMat:
    case etPcx: return true;
    default: return false;
    }
}

TImage DecodePicture(TEntryType type, TBytes bytes, const TPalette& palette)
{
    switch (type) {
    case etDoomFlat: return DecodeDoomFlat(bytes, palette);
    case etDoomPatch:
    case etDoomSprite:
    case etDoomGraphic: return DecodeDoomPatch(bytes, palette);
    case etQuakePicture: return DecodeQuakePicture(bytes, palette);
    case etQuakeConchars: return DecodeQuakeConchars(bytes, palette);
    case etQuakeMiptex: return DecodeQuakeMiptex(bytes, palette);
    // The Half-Life decoders get no palette, so the one the caller passes has no effect on these
    // two types.
    case etHalfLifePicture: return DecodeHalfLifePicture(bytes);
    case etHalfLifeMiptex: return DecodeHalfLifeMiptex(bytes);
    case etDfBm: return DecodeDfBm(bytes, palette);
    case etJkMat: return DecodeJkMat(bytes, palette);
    case etPcx: return DecodePcx(bytes, palette);
    default:
        throw EDecodeError(std::string("no picture decoder reads entries of type \"") + EntryTypeDescription(type) +
                           "\"");
    }
}

std::vector<TImage> DecodePictureFrames(TEntryType type, TBytes bytes, const TPalette& palette)
{
    if (type == etDfBm)
        return DecodeDfBmFrames(bytes, palette);
    if (type == etJkMat)
        return DecodeJkMatCels(bytes, palette);
    // A type without frames gives a vector of one, and a type DecodePicture refuses still throws
    // from here.
    std::vector<TImage> frames;
    frames.push_back(DecodePicture(type, bytes, palette));
    return frames;
}

std::size_t PictureFrameCount(TEntryType type, TBytes header, std::int64_t entrySize)
{
    using namespace decode;
    // A negative size becomes 0 before the cast; as an unsigned number it would be huge and lift
    // the bound below.
    const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>(entrySize, 0));
    std::int64_t count = 1;
    std::uint64_t most = 1;
    // A multiple BM: width 1, used width -2; its frame offsets follow at 34.
    if (type == etDfBm && header.size() >= 34 && S16(header.data() + 4) == 1 && S16(header.data() + 8) == -2) {
        count = S16(header.data() + 10);
        // Each frame offset takes 4 bytes, so a 100-byte entry has room for (100 - 34) / 4 = 16
        // frames. Without the test for 34, the unsigned subtraction would wrap around for a
        // shorter entry.
        most = size > 34 ? (size - 34) / 4 : 0;
    }
    // A texture MAT: each cel takes at least its header and one pixel.
    if (type == etJkMat && header.size() >= 76 && S32(header.data() + 8) != 0) {
        count = S32(header.data() + 16);
        most = size / 25;
    }
    // A zero or negative count turns into 1 before the cast to unsigned. Raising most to at least
    // 1 keeps clamp's upper limit from falling below its lower one, which would be undefined. A BM
    // of 100 bytes that claims 500 frames gives 16, one that claims -3 gives 1.
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(count > 0 ? static_cast<std::uint64_t>(count) : 1, 1,
                                                              std::max<std::uint64_t>(most, 1)));
}

bool CanDecodeSound(TEntryType type)
{
    return type == etDoomSound || type == etDoomSpeakerSound || type == etWav || type == etVoc;
}

TSound DecodeSound(TEntryType type, TBytes bytes)
{
    switch (type) {
    case etDoomSound: return DecodeDmxSound(bytes);
    case etDoomSpeakerSound: return DecodeSpeakerSound(bytes);
    case etWav: return DecodeWav(bytes);
    case etVoc: return DecodeVoc(bytes);
    default:
        throw EDecodeError(std::string("no sound decoder reads entries of type \"") + EntryTypeDescription(type) +
                           "\"");
    }
}

TPalette DecodePalette(TEntryType type, TBytes bytes)
{
    switch (type) {
    case etDoomPlaypal: return DecodePlaypal(bytes);
    case etQuakePalette: return DecodeQuakePalette(bytes);
    case etDfPalette: return DecodeDfPal(bytes);
    case etLfdPalette: return DecodeLfdPltt(bytes);
    case etJkColormap: return DecodeJkCmp(bytes);
    // No Can function covers palettes, so a caller with another type learns it from this error.
    default: throw EDecodeError(std::string("entries of type \"") + EntryTypeDescription(type) + "\" hold no palette");
    }
}

}  // namespace quiver
