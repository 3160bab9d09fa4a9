// WAV (RIFF WAVE), PCM only. Integers are little-endian.
//
// File: "RIFF", uint32 size of the rest, "WAVE", then chunks.
// Chunk: char[4] id, uint32 N, N bytes, and a pad byte when N is odd.
// "fmt " chunk: (size=16 or more)
//    0  uint16  format: 1 PCM; 0xFFFE extensible, PCM when the sub-format at 24 is 1
//    2  uint16  channels
//    4  uint32  frames a second
//    8  uint32  bytes a second
//   12  uint16  bytes a frame
//   14  uint16  bits a sample: 8 (unsigned), 16, 24 or 32 (signed)
// "data" chunk: the frames, channels interleaved.
// Other chunks are skipped. A data chunk that claims more than the file holds (as left by
// a writer that never came back to fill in the size) is read as far as the file goes.

#include "decoders/DecodeSupport.h"
#include "decoders/Sounds.h"

#include <cstring>
#include <limits>

namespace quiver {

namespace {

constexpr const char* Format = "WAV sound";
constexpr int MaxChannels = MaxSoundChannels;
constexpr auto MaxRate = static_cast<std::uint32_t>(MaxSoundRate);

bool IsSampleSize(int bits)
{
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

TSound DecodeWav(TBytes bytes)
{
    using namespace decode;
    Need(bytes, 0, 12, Format, "the RIFF header");
    if (std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        Damaged(Format, "it does not start with \"RIFF\" and \"WAVE\"");

    TBytes format;
    TBytes data;
    bool haveData = false;
    std::uint64_t at = 12;
    while (Within(bytes.size(), at, 8)) {
        const std::uint8_t* chunk = bytes.data() + at;
        const std::uint64_t size = U32(chunk + 4);
        const std::uint64_t body = at + 8;
        const std::uint64_t available = bytes.size() - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            Need(bytes, body, size, Format, "the \"fmt \" chunk");
            format = bytes.subspan(static_cast<std::size_t>(body), static_cast<std::size_t>(size));
        } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
            data = bytes.subspan(static_cast<std::size_t>(body),
                                 static_cast<std::size_t>(size < available ? size : available));
            haveData = true;
        }
        if (size > available)
            break;
        at = body + size + (size & 1);
    }
    if (format.size() < 16)
        Damaged(Format, format.empty()
                            ? std::string("it has no \"fmt \" chunk")
                            : "its \"fmt \" chunk holds " + std::to_string(format.size()) + " bytes, fewer than 16");
    if (!haveData)
        Damaged(Format, "it has no \"data\" chunk");

    const unsigned tag = U16(format.data());
    const bool extensiblePcm = tag == 0xFFFE && format.size() >= 26 && U16(format.data() + 24) == 1;
    if (tag != 1 && !extensiblePcm)
        Unsupported(Format, "sound data of format " + std::to_string(tag) + " (only PCM is)");
    TSound sound;
    sound.Channels = U16(format.data() + 2);
    const std::uint32_t rate = U32(format.data() + 4);
    sound.Bits = U16(format.data() + 14);
    if (sound.Channels < 1 || sound.Channels > MaxChannels)
        Damaged(Format, "it has " + std::to_string(sound.Channels) + " channels");
    if (rate < 1 || rate > MaxRate)
        Damaged(Format, "its rate of " + std::to_string(rate) + " frames a second is not a sound's");
    if (!IsSampleSize(sound.Bits))
        Unsupported(Format, "samples of " + std::to_string(sound.Bits) + " bits (only 8, 16, 24 and 32 are)");
    if (data.size() > MaxSoundBytes)
        Unsupported(Format, "a sound of " + std::to_string(data.size()) + " bytes (at most " +
                                std::to_string(MaxSoundBytes) + " are)");
    sound.Rate = static_cast<int>(rate);
    const std::size_t frameBytes = static_cast<std::size_t>(sound.Channels) * static_cast<std::size_t>(sound.Bits / 8);
    sound.Samples.assign(data.begin(),
                         data.begin() + static_cast<std::ptrdiff_t>(data.size() / frameBytes * frameBytes));
    return sound;
}

std::vector<std::uint8_t> EncodeWav(const TSound& sound)
{
    if (sound.Channels < 1 || sound.Channels > MaxChannels || !IsSampleSize(sound.Bits) || sound.Rate < 1 ||
        static_cast<std::uint32_t>(sound.Rate) > MaxRate)
        throw EQuiverError("a sound of " + std::to_string(sound.Channels) + " channels of " +
                           std::to_string(sound.Bits) + " bits at " + std::to_string(sound.Rate) +
                           " Hz cannot be written as WAV");
    const std::size_t frameBytes = static_cast<std::size_t>(sound.Channels) * static_cast<std::size_t>(sound.Bits / 8);
    const std::size_t dataBytes = sound.Samples.size() / frameBytes * frameBytes;
    if (dataBytes > std::numeric_limits<std::uint32_t>::max() - 44)
        throw EQuiverError("a sound of " + std::to_string(dataBytes) + " bytes is too large for a WAV file");

    std::vector<std::uint8_t> file(44 + dataBytes + (dataBytes & 1), 0);
    auto put16 = [&](std::size_t at, unsigned value) {
        file[at] = static_cast<std::uint8_t>(value);
        file[at + 1] = static_cast<std::uint8_t>(value >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t value) {
        put16(at, value & 0xFFFF);
        put16(at + 2, value >> 16);
    };
    std::memcpy(file.data(), "RIFF", 4);
    put32(4, static_cast<std::uint32_t>(file.size() - 8));
    std::memcpy(file.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, static_cast<unsigned>(sound.Channels));
    put32(24, static_cast<std::uint32_t>(sound.Rate));
    put32(28, static_cast<std::uint32_t>(static_cast<std::size_t>(sound.Rate) * frameBytes));
    put16(32, static_cast<unsigned>(frameBytes));
    put16(34, static_cast<unsigned>(sound.Bits));
    std::memcpy(file.data() + 36, "data", 4);
    put32(40, static_cast<std::uint32_t>(dataBytes));
    // An empty sound's samples may have no storage at all to copy from.
    if (dataBytes > 0)
        std::memcpy(file.data() + 44, sound.Samples.data(), dataBytes);
    return file;
}

}  // namespace quiver
