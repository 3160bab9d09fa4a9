// The sound and palette decoders against data laid out byte by byte.

#include "decoders/DecoderSamples.h"
#include "decoders/DecoderTestSupport.h"
#include "decoders/Palettes.h"
#include "decoders/Sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace quiver {
namespace {

using test::ExpectDecodeError;
using Samples = std::vector<std::uint8_t>;

TEST(DmxSound, TheSixteenPaddingSamplesAtEachEndAreSkipped)
{
    // Of 40 samples 16 are dropped at each end, which leaves 40 - 32 = 8. Those kept start at the
    // value 16, the first one after the leading padding.
    const TSound sound = DecodeDmxSound(test::DmxSound(40).Data());
    EXPECT_EQ(sound.Rate, 11025);
    EXPECT_EQ(sound.Channels, 1);
    EXPECT_EQ(sound.Bits, 8);
    EXPECT_EQ(sound.Samples, (Samples{16, 17, 18, 19, 20, 21, 22, 23}));
}

// Short sounds lose their padding as long ones do: what lies inside 16 samples of either
// end is never played.
TEST(DmxSound, ASoundNoLongerThanItsPaddingKeepsNothing)
{
    const struct {
        std::uint32_t Count;
        // The counts sit on both sides of the limit of 32: at 32 the two paddings meet and nothing
        // is left, at 33 just sample 16 lies between them. Counts below 32 must not wrap round to
        // a huge length when the padding is subtracted.
        Samples Played;
    } cases[] = {{0, {}}, {3, {}}, {16, {}}, {32, {}}, {33, {16}}, {34, {16, 17}}};
    for (const auto& c : cases)
        EXPECT_EQ(DecodeDmxSound(test::DmxSound(c.Count).Data()).Samples, c.Played) << c.Count << " samples";
}

// 140 ticks a second, each a square wave of its tone: tone 33 is A at 440 Hz and each
// 24 tones up double it; 0 is silence.
TEST(SpeakerSound, EachTickPlaysItsToneFor1Of140Seconds)
{
    test::TByteBuilder b;
    // A format word of 0, a count of 4, then one tone byte for each tick. Tone 57 is 33 + 24, so
    // 880 Hz, and tone 9 is 33 - 24, so 220 Hz.
    b.LE16(0).LE16(4).Bytes({33, 0, 57, 9});
    const TSound sound = DecodeSpeakerSound(b.Data());
    EXPECT_EQ(sound.Channels, 1);
    EXPECT_EQ(sound.Bits, 8);
    // Stops the test on a wrong length, because the slices taken below reach up to exactly this
    // many samples.
    ASSERT_EQ(sound.FrameCount(), static_cast<std::size_t>(4 * sound.Rate / 140));
    // Multiplies before dividing, so the rounding does not add up from tick to tick. Each slice
    // ends where the next begins, and tick 3 ends at the last sample.
    const auto tick = [&](int t) {
        return Samples(sound.Samples.begin() + t * sound.Rate / 140,
                       sound.Samples.begin() + (t + 1) * sound.Rate / 140);
    };
    // Half periods: a run of equal samples lasts rate / (2 f).
    const auto longestRun = [](const Samples& samples) {
        std::size_t longest = 0;
        for (std::size_t i = 0, run = 0; i < samples.size(); ++i) {
            // The run starts again at 1 on the first sample and wherever the value changes, so {5,
            // 5, 7} gives 2.
            run = i > 0 && samples[i] == samples[i - 1] ? run + 1 : 1;
            longest = std::max(longest, run);
        }
        return longest;
    };
    const struct {
        int Tick;
        double Frequency;  // 0 for silence
    } cases[] = {{0, 440}, {1, 0}, {2, 880}, {3, 220}};
    for (const auto& c : cases) {
        const Samples samples = tick(c.Tick);
        // Silence is the middle level 128 of unsigned 8-bit samples. It has to be handled before
        // the division by the frequency below.
        if (c.Frequency == 0) {
            EXPECT_EQ(samples, Samples(samples.size(), 128)) << "tick " << c.Tick;
            continue;
        }
        // At 11025 Hz, for example, a 440 Hz tone would have a half period of 11025 / 880 = 12.5
        // samples. Real runs are whole samples long, hence the tolerance of 1.5.
        const double halfPeriod = sound.Rate / (2 * c.Frequency);
        EXPECT_NEAR(static_cast<double>(longestRun(samples)), halfPeriod, 1.5) << "tick " << c.Tick;
        EXPECT_EQ(std::set<std::uint8_t>(samples.begin(), samples.end()).size(), 2u) << "a square wave";
    }
}

TEST(SpeakerSound, DamageIsNamed)
{
    test::TByteBuilder format;
    format.LE16(3).LE16(1).Byte(10);
    test::TByteBuilder tone;
    tone.LE16(0).LE16(2).Bytes({10, 200});
    test::TByteBuilder past;
    // Claims nine ticks but carries two tone bytes. In the tone case above, the bad value stands
    // second and is reported as tick 1, so ticks are counted from 0.
    past.LE16(0).LE16(9).Bytes({10, 10});
    ExpectDecodeError([&] { DecodeSpeakerSound(format.Data()); }, {"PC speaker", "format 3"});
    ExpectDecodeError([&] { DecodeSpeakerSound(tone.Data()); }, {"tick 1", "tone 200"});
    ExpectDecodeError([&] { DecodeSpeakerSound(past.Data()); }, {"9 ticks"});
}

TEST(DmxSound, ACountPastTheLumpIsDamaged)
{
    test::TByteBuilder claims;
    // The header promises 1000 samples and ten bytes follow.
    claims.LE16(3).LE16(11025).LE32(1000).Fill(10, 0);
    ExpectDecodeError([&] { DecodeDmxSound(claims.Data()); }, {"Doom sound", "1000 samples"});
}

TEST(Voc, TwoBlocksMakeOneSound)
{
    const TSound sound = DecodeVoc(test::VocTwoBlocks().Data());
    EXPECT_EQ(sound.Rate, 11111);
    EXPECT_EQ(sound.Channels, 1);
    EXPECT_EQ(sound.Bits, 8);
    // The samples of both blocks are joined in file order into one run.
    EXPECT_EQ(sound.Samples, (Samples{1, 2, 3, 4, 5, 6, 7}));
}

TEST(Voc, SilenceRepeatsAndMarkersAddNothingButSilentSamples)
{
    test::TByteBuilder b;
    test::VocHeader(b);
    test::VocBlock(b, 6, 2).LE16(-1);                          // repeat forever: played once
    test::VocBlock(b, 1, 4).Byte(0x9C).Byte(0).Bytes({9, 8});  // 10000 Hz
    // The length is stored less one, so 2 stands for three samples, which come out as the middle
    // level 0x80.
    test::VocBlock(b, 3, 3).LE16(2).Byte(0x9C);                // three samples of silence
    test::VocBlock(b, 4, 2).LE16(1);
    test::VocBlock(b, 7, 0);
    const TSound sound = DecodeVoc(b.Data());
    EXPECT_EQ(sound.Rate, 10000);
    EXPECT_EQ(sound.Samples, (Samples{9, 8, 0x80, 0x80, 0x80}));
}

TEST(Voc, ExtendedAndNewFormatBlocksGiveChannelsAndWiderSamples)
{
    test::TByteBuilder stereo;
    test::VocHeader(stereo);
    // Time constant for 2 channels at 22050 Hz: 65536 - 256000000 / (2 * 22050).
    test::VocBlock(stereo, 8, 4).LE16(static_cast<std::int16_t>(65536 - 256000000 / (2 * 22050))).Byte(0).Byte(1);
    // The block of type 8 before this one supplies the rate and channels. Its own time constant of
    // 0 would otherwise mean 1000000 / 256 = 3906 Hz in mono.
    test::VocBlock(stereo, 1, 6).Byte(0).Byte(0).Bytes({1, 2, 3, 4});
    const TSound fromExtended = DecodeVoc(stereo.Data());
    EXPECT_EQ(fromExtended.Channels, 2);
    // The time constant is a whole number: 256000000 / 44100 is cut to 5804, which reads back as
    // 256000000 / (2 * 5804) = 22053 Hz. So an exact match cannot be asked for.
    EXPECT_NEAR(fromExtended.Rate, 22050, 5);

    test::TByteBuilder wide;
    test::VocHeader(wide);
    // The 16 bytes of the block are 12 of header (rate, bits, channels, format, four reserved) and
    // two 16-bit samples, which make two mono frames.
    test::VocBlock(wide, 9, 16).LE32(44100).Byte(16).Byte(1).LE16(4).LE32(0).LE16(-2).LE16(2);
    const TSound sixteen = DecodeVoc(wide.Data());
    EXPECT_EQ(sixteen.Rate, 44100);
    EXPECT_EQ(sixteen.Bits, 16);
    EXPECT_EQ(sixteen.FrameCount(), 2u);
}

TEST(Voc, RefusesWhatItCannotPlayByName)
{
    test::TByteBuilder adpcm;
    test::VocHeader(adpcm);
    test::VocBlock(adpcm, 1, 3).Byte(0xA6).Byte(1).Byte(0);
    ExpectDecodeError([&] { DecodeVoc(adpcm.Data()); }, {"codec 1", "not decoded"});

    test::TByteBuilder mixed;
    test::VocHeader(mixed);
    // The rate is 1000000 / (256 - time constant): 0xA6 is 166 and gives 11111 Hz, and 0x9C in the
    // next block is 156 and gives 10000 Hz. One sound has one rate, so the second block, number 1
    // counting from 0, is refused.
    test::VocBlock(mixed, 1, 3).Byte(0xA6).Byte(0).Byte(1);
    test::VocBlock(mixed, 1, 3).Byte(0x9C).Byte(0).Byte(1);
    ExpectDecodeError([&] { DecodeVoc(mixed.Data()); }, {"block 1", "11111 Hz", "10000 Hz"});

    test::TByteBuilder empty;
    // The zero byte is the block type that ends the file, so the header is followed by no sound at
    // all.
    test::VocHeader(empty).Byte(0);
    ExpectDecodeError([&] { DecodeVoc(empty.Data()); }, {"no sound"});
}

TEST(Wav, ChunksBeforeTheDataAreSkippedWithTheirPadByte)
{
    const TSound sound = DecodeWav(test::WavStereo().Data());
    EXPECT_EQ(sound.Rate, 22050);
    EXPECT_EQ(sound.Channels, 2);
    EXPECT_EQ(sound.Bits, 16);
    EXPECT_EQ(sound.FrameCount(), 2u);
    // Samples are kept as bytes, so index 2 is the low byte of the second channel in the first
    // frame. An unskipped pad byte would shift it.
    EXPECT_EQ(sound.Samples[2], 0xFF);
}

TEST(Wav, WrittenSoundsReadBack)
{
    TSound sound;
    sound.Rate = 11025;
    sound.Channels = 1;
    sound.Bits = 8;
    sound.Samples = {0x80, 0x90, 0x70};
    const std::vector<std::uint8_t> file = EncodeWav(sound);
    // 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header make 44; three
    // samples and a pad byte make the other 4. The pad must not come back as a sample, which the
    // comparison at the end checks.
    EXPECT_EQ(file.size(), 44u + 4u);  // odd data is padded
    const TSound back = DecodeWav(file);
    EXPECT_EQ(back.Rate, sound.Rate);
    EXPECT_EQ(back.Channels, sound.Channels);
    EXPECT_EQ(back.Bits, sound.Bits);
    EXPECT_EQ(back.Samples, sound.Samples);
}

TEST(Wav, ASoundWithoutSamplesIsWrittenAsAHeaderAlone)
{
    // Found by fuzz_decode_sound: a DMX lump of 0 samples decodes to a sound whose sample
    // vector never allocated, and the writer copied from its null pointer.
    const TSound empty = DecodeDmxSound(test::DmxSound(0).Data());
    ASSERT_TRUE(empty.Samples.empty());
    const std::vector<std::uint8_t> file = EncodeWav(empty);
    EXPECT_EQ(file.size(), 44u);
    EXPECT_TRUE(DecodeWav(file).Samples.empty());
}

TEST(Wav, ADataChunkClaimingMoreThanTheFileIsReadAsFarAsItGoes)
{
    test::TByteBuilder b;
    b.Str("RIFF").LE32(-1).Str("WAVE");
    b.Str("fmt ").LE32(16).LE16(1).LE16(1).LE32(8000).LE32(8000).LE16(1).LE16(8);
    // Written as 32 bits, -1 is 0xFFFFFFFF, the length a writer leaves when it could not know the
    // size. Three bytes are there and three are returned.
    b.Str("data").LE32(-1).Bytes({1, 2, 3});
    EXPECT_EQ(DecodeWav(b.Data()).Samples, (Samples{1, 2, 3}));
}

TEST(Wav, CompressedFormatsAreRefusedByNumber)
{
    test::TByteBuilder b;
    b.Str("RIFF").LE32(0).Str("WAVE");
    // The first 16-bit field of this chunk is the format number, 2 here, where 1 is plain PCM.
    b.Str("fmt ").LE32(16).LE16(2).LE16(1).LE32(8000).LE32(4000).LE16(1).LE16(4);
    b.Str("data").LE32(0);
    ExpectDecodeError([&] { DecodeWav(b.Data()); }, {"format 2", "not decoded"});
}

TEST(Palettes, EightBitTriplesAreTakenAsTheyAre)
{
    test::TByteBuilder b;
    for (int i = 0; i < 14 * 256; ++i)
        b.Byte(static_cast<std::uint8_t>(i < 256 ? i : 0)).Byte(1).Byte(2);
    const TPalette playpal = DecodePlaypal(b.Data());
    EXPECT_EQ(playpal.Colors[200], (TRgb{200, 1, 2}));
    // The same 14 palettes go through the Quake decoder, which must give the first one too and not
    // stumble over the bytes after its 768.
    EXPECT_EQ(DecodeQuakePalette(b.Data()), playpal);
}

TEST(Palettes, DarkForcesVgaLevelsAreScaledToEightBits)
{
    test::TByteBuilder b;
    // VGA levels run from 0 to 63 and are scaled by 255 / 63: 32 gives 129.5, cut to 129, and 63
    // gives 255. The fill completes the 768 bytes.
    b.Bytes({0, 32, 63}).Fill(765, 0);
    const TPalette palette = DecodeDfPal(b.Data());
    EXPECT_EQ(palette.Colors[0], (TRgb{0, 129, 255}));
}

TEST(Palettes, AnLfdPlttSetsItsRangeOverTheBase)
{
    test::TByteBuilder b;
    // First index 10 and last index 11, both included, so two triples follow and then one closing
    // byte.
    b.Byte(10).Byte(11).Bytes({1, 2, 3, 4, 5, 6}).Byte(0);
    const TPalette palette = DecodeLfdPltt(b.Data());
    EXPECT_EQ(palette.Colors[10], (TRgb{1, 2, 3}));
    EXPECT_EQ(palette.Colors[11], (TRgb{4, 5, 6}));
    // Index 12 lies outside the range and keeps the grey level of the base.
    EXPECT_EQ(palette.Colors[12], (TRgb{12, 12, 12}));
    test::TByteBuilder backwards;
    backwards.Byte(11).Byte(10);
    ExpectDecodeError([&] { DecodeLfdPltt(backwards.Data()); }, {"last index 10", "first 11"});
}

TEST(Palettes, AJediKnightColormapHoldsItsPaletteAfterThe64ByteHeader)
{
    test::TByteBuilder b;
    // The signature, two 32-bit fields and 52 bytes make the 64-byte header. The palette takes 3 +
    // 765 = 768 bytes, and 64 tables of 256 bytes follow it.
    b.Str("CMP ").LE32(0x1E).LE32(0).Fill(52, 0).Bytes({7, 8, 9}).Fill(765 + 64 * 256, 0);
    EXPECT_EQ(DecodeJkCmp(b.Data()).Colors[0], (TRgb{7, 8, 9}));
}

}  // namespace
}  // namespace quiver
