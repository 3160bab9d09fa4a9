// Creative Voice File (.VOC), as Dark Forces keeps its sounds in GOBs and LFD VOIC
// blocks. Integers are little-endian.
//
// Header: (size=26)
//    0  char[19]  "Creative Voice File"
//   19  uint8     0x1A
//   20  uint16    where the first block starts, 26
//   22  uint16    version, 0x010A or 0x0114
//   24  uint16    ~version + 0x1234
// Block: uint8 type, then (for every type but 0) uint24 N and N bytes:
//   0  the end
//   1  sound: uint8 rate code c (rate = 1000000 / (256 - c)), uint8 codec (0: 8-bit
//      unsigned PCM), samples
//   2  more samples in the format of the sound before
//   3  silence: uint16 length - 1, uint8 rate code
//   4  marker, 5 text: no sound
//   6  repeat start (uint16 count), 7 repeat end: a loop, played once here
//   8  the format of the next block 1: uint16 time constant t (rate = 256000000 /
//      (channels * (65536 - t))), uint8 codec, uint8 channels - 1
//   9  sound: uint32 rate, uint8 bits, uint8 channels, uint16 codec (0: 8-bit unsigned,
//      4: 16-bit signed PCM), byte[4] reserved, samples
// Blocks of other types are skipped. The sound ends with the data when no block 0 does.

#include "decoders/DecodeSupport.h"
#include "decoders/Encode.h"
#include "decoders/EncodeSupport.h"
#include "decoders/Sounds.h"

#include <cstring>

namespace quiver {

namespace {

constexpr const char* Format = "VOC sound";
constexpr std::size_t HeaderSize = 26;
constexpr char Signature[] = "Creative Voice File\x1A";

// Collects the samples of consecutive blocks, which must share one format.
class TVocSound {
public:
    // Starts or continues the sound in the given format.
    void Begin(int rate, int channels, int bits, std::size_t block)
    {
        if (channels > MaxSoundChannels || rate < 1 || rate > MaxSoundRate)
            decode::Unsupported(Format, "block " + std::to_string(block) + " of " + Describe(rate, channels, bits) +
                                            " (at most " + std::to_string(MaxSoundChannels) + " channels and " +
                                            std::to_string(MaxSoundRate) + " Hz are)");
        if (FSound.Channels == 0) {
            FSound.Rate = rate;
            FSound.Channels = channels;
            FSound.Bits = bits;
        } else if (rate != FSound.Rate || channels != FSound.Channels || bits != FSound.Bits) {
            decode::Unsupported(Format, "block " + std::to_string(block) + " in another format (" +
                                            Describe(rate, channels, bits) + " after " +
                                            Describe(FSound.Rate, FSound.Channels, FSound.Bits) +
                                            "); a sound of several formats");
        }
    }

    bool Begun() const { return FSound.Channels != 0; }

    void Append(TBytes samples)
    {
        Reserve(samples.size());
        FSound.Samples.insert(FSound.Samples.end(), samples.begin(), samples.end());
    }

    void AppendSilence(std::size_t frames)
    {
        const std::size_t bytes = frames * static_cast<std::size_t>(FSound.Channels) *
                                  static_cast<std::size_t>(FSound.Bits / 8);
        Reserve(bytes);
        FSound.Samples.insert(FSound.Samples.end(), bytes, FSound.Bits == 8 ? 0x80 : 0);
    }

    TSound Take() { return std::move(FSound); }

private:
    static std::string Describe(int rate, int channels, int bits)
    {
        return std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels of " + std::to_string(bits) +
               " bits";
    }

    void Reserve(std::size_t more) const
    {
        if (more > MaxSoundBytes - FSound.Samples.size())
            decode::Unsupported(Format, "a sound of more than " + std::to_string(MaxSoundBytes) + " bytes");
    }

    TSound FSound;
};

}  // namespace

TSound DecodeVoc(TBytes bytes)
{
    using namespace decode;
    Need(bytes, 0, HeaderSize, Format, "the 26-byte header");
    if (std::memcmp(bytes.data(), Signature, sizeof Signature - 1) != 0)
        Damaged(Format, "it does not start with \"Creative Voice File\"");
    std::uint64_t at = U16(bytes.data() + 20);
    if (at < HeaderSize)
        Damaged(Format, "its blocks start at offset " + std::to_string(at) + ", inside the header");

    TVocSound sound;
    // The format a block 8 gives the block 1 after it: channels, rate.
    int extendedChannels = 0;
    int extendedRate = 0;
    for (std::size_t block = 0; at < bytes.size(); ++block) {
        const std::uint8_t type = bytes[at];
        if (type == 0)
            break;
        const std::string name = "block " + std::to_string(block) + " (type " + std::to_string(type) + ")";
        Need(bytes, at, 4, Format, "the header of " + name);
        const std::uint64_t size = U32(bytes.data() + at) >> 8;
        Need(bytes, at + 4, size, Format, name);
        const TBytes body = bytes.subspan(static_cast<std::size_t>(at + 4), static_cast<std::size_t>(size));
        at += 4 + size;
        switch (type) {
        case 1: {
            Need(body, 0, 2, Format, "the format of " + name);
            if (body[1] != 0)
                Unsupported(Format, name + " of codec " + std::to_string(body[1]) + " (only 8-bit PCM is)");
            const int channels = extendedChannels != 0 ? extendedChannels : 1;
            const int rate = extendedRate != 0 ? extendedRate : 1000000 / (256 - body[0]);
            extendedChannels = extendedRate = 0;
            sound.Begin(rate, channels, 8, block);
            sound.Append(body.subspan(2));
            break;
        }
        case 2:
            if (!sound.Begun())
                Damaged(Format, name + " continues a sound that never began");
            sound.Append(body);
            break;
        case 3: {
            Need(body, 0, 3, Format, name);
            if (!sound.Begun())
                sound.Begin(1000000 / (256 - body[2]), 1, 8, block);
            sound.AppendSilence(static_cast<std::size_t>(U16(body.data())) + 1);
            break;
        }
        case 8: {
            Need(body, 0, 4, Format, name);
            if (body[2] != 0)
                Unsupported(Format, name + " of codec " + std::to_string(body[2]) + " (only 8-bit PCM is)");
            extendedChannels = body[3] + 1;
            extendedRate = static_cast<int>(256000000 / (extendedChannels * (65536 - U16(body.data()))));
            break;
        }
        case 9: {
            Need(body, 0, 12, Format, "the format of " + name);
            const std::uint32_t rate = U32(body.data());
            const int bits = body[4];
            const int channels = body[5];
            const unsigned codec = U16(body.data() + 6);
            if (!((codec == 0 && bits == 8) || (codec == 4 && bits == 16)))
                Unsupported(Format, name + " of codec " + std::to_string(codec) + " with " + std::to_string(bits) +
                                        "-bit samples (only 8-bit and 16-bit PCM are)");
            if (channels < 1 || rate < 1 || rate > 1000000)
                Damaged(Format,
                        name + " holds " + std::to_string(channels) + " channels at " + std::to_string(rate) + " Hz");
            sound.Begin(static_cast<int>(rate), channels, bits, block);
            sound.Append(body.subspan(12));
            break;
        }
        default: break;
        }
    }
    if (!sound.Begun())
        Damaged(Format, "it holds no sound");
    return sound.Take();
}

std::vector<std::uint8_t> EncodeVoc(const TSound& sound)
{
    // The most bytes of samples one block's 24-bit length leaves room for.
    constexpr std::size_t MostInBlock = 0xFFFFFF - 2;
    if (sound.Channels != 1 || sound.Bits != 8)
        throw EDecodeError("a VOC sound of Dark Forces holds 8-bit mono samples");
    // The rate code c stands for 1000000 / (256 - c) Hz: 3,922 Hz to 1 MHz.
    const int code = 256 - static_cast<int>((1000000 + sound.Rate / 2) / std::max(sound.Rate, 1));
    if (sound.Rate < 3922 || code > 255 || code < 0)
        throw EDecodeError("a VOC sound block plays 3922 to 1000000 Hz, not " + std::to_string(sound.Rate));
    encode::TByteWriter out;
    out.Bytes({reinterpret_cast<const std::uint8_t*>(Signature), HeaderSize - 6});
    out.U16(HeaderSize);
    out.U16(0x010A);
    out.U16(static_cast<std::uint16_t>(~0x010Au + 0x1234u));
    std::size_t at = 0;
    do {
        const std::size_t count = std::min(sound.Samples.size() - at, at == 0 ? MostInBlock : MostInBlock + 2);
        if (at == 0) {
            out.U8(1);
            out.U24(static_cast<std::uint32_t>(count + 2));
            out.U8(static_cast<std::uint32_t>(code));
            out.U8(0);
        } else {
            out.U8(2);
            out.U24(static_cast<std::uint32_t>(count));
        }
        out.Bytes({sound.Samples.data() + at, count});
        at += count;
    } while (at < sound.Samples.size());
    out.U8(0);
    return out.Take();
}

}  // namespace quiver
