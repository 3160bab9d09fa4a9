// Doom PC speaker sound, the DP* lumps. Integers are little-endian.
//
// Header: (size=4)
//    0  uint16    format, 0
//    2  uint16    N, the tick count
//    4  uint8[N]  one tone a tick, 140 ticks a second: 0 silence, else a tone index
// The tones run up a scale of 24 steps an octave, tone 33 at 440 Hz (A4), from about
// 175 Hz at tone 1 to about 6.7 kHz at tone 127: the table of timer divisors the
// game's sound library programs the speaker with follows this scale to within the
// timer's rounding. The speaker plays square waves; so does the decoded sound.

#include "decoders/DecodeSupport.h"
#include "decoders/Sounds.h"

#include <cmath>

namespace quiver {

namespace {

constexpr const char* Format = "Doom PC speaker sound";
constexpr std::size_t HeaderSize = 4;
constexpr int TicksPerSecond = 140;
constexpr int HighestTone = 127;
// Twice the highest tone's frequency, so every tone keeps its pitch.
constexpr int Rate = 22050;
constexpr std::uint8_t Silence = 128;
constexpr std::uint8_t Swing = 64;

double ToneFrequency(int tone)
{
    return 440.0 * std::pow(2.0, (tone - 33) / 24.0);
}

}  // namespace

TSound DecodeSpeakerSound(TBytes bytes)
{
    using namespace decode;
    Need(bytes, 0, HeaderSize, Format, "the 4-byte header");
    const unsigned format = U16(bytes.data());
    if (format != 0)
        Damaged(Format, "its format " + std::to_string(format) + " is not 0");
    const std::uint64_t ticks = U16(bytes.data() + 2);
    Need(bytes, HeaderSize, ticks, Format, "its " + std::to_string(ticks) + " ticks");

    TSound sound;
    sound.Rate = Rate;
    sound.Channels = 1;
    sound.Bits = 8;
    // At most 65535 ticks: under 8 minutes, about 10 MB.
    sound.Samples.reserve(static_cast<std::size_t>(ticks * Rate / TicksPerSecond + 1));
    double phase = 0;
    for (std::uint64_t tick = 0; tick < ticks; ++tick) {
        const int tone = bytes[HeaderSize + tick];
        if (tone > HighestTone)
            Damaged(Format, "tick " + std::to_string(tick) + " plays tone " + std::to_string(tone) +
                                ", beyond the highest, " + std::to_string(HighestTone));
        // Each tick ends where 1/140 s ends, so the ticks do not drift.
        const auto end = static_cast<std::size_t>((tick + 1) * Rate / TicksPerSecond);
        const double step = tone == 0 ? 0 : ToneFrequency(tone) / Rate;
        if (tone == 0)
            phase = 0;
        while (sound.Samples.size() < end) {
            sound.Samples.push_back(tone == 0     ? Silence
                                    : phase < 0.5 ? static_cast<std::uint8_t>(Silence + Swing)
                                                  : static_cast<std::uint8_t>(Silence - Swing));
            phase += step;
            phase -= std::floor(phase);
        }
    }
    return sound;
}

}  // namespace quiver
