// The sound decoders: the first byte picks WAV, VOC or DMX, the rest is the sound. A
// decoded sound must be a format the WAV writer takes, and read back the same from it.

#include "decoders/Sounds.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace {

using TSoundDecoder = quiver::TSound (*)(quiver::TBytes);

constexpr TSoundDecoder Decoders[] = {quiver::DecodeWav, quiver::DecodeVoc, quiver::DecodeDmxSound};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quiver;
    if (size == 0)
        return 0;
    TSound sound;
    if (!fuzz::IgnoringQuiverErrors(
            [&] { sound = Decoders[data[0] % std::size(Decoders)](TBytes(data + 1, size - 1)); }))
        return 0;
    if (sound.Samples.size() > MaxSoundBytes)
        fuzz::Violated("a sound of " + std::to_string(sound.Samples.size()) + " bytes");
    std::vector<std::uint8_t> wav;
    try {
        wav = EncodeWav(sound);
    } catch (const std::exception& error) {
        fuzz::Violated(std::string("a decoded sound cannot be written as WAV: ") + error.what());
    }
    const TSound back = DecodeWav(wav);
    const std::size_t frameBytes = static_cast<std::size_t>(sound.Channels) * static_cast<std::size_t>(sound.Bits / 8);
    if (back.Rate != sound.Rate || back.Channels != sound.Channels || back.Bits != sound.Bits ||
        back.Samples.size() != sound.Samples.size() / frameBytes * frameBytes)
        fuzz::Violated("a sound written as WAV reads back otherwise");
    return 0;
}
