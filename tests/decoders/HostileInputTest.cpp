// Every decoder against damaged and hostile input: every prefix of a valid sample, bytes
// changed at random, absurd sizes and offsets past the end. The answer is a result or
// an EDecodeError, never a crash, another exception or an allocation from a header.

#include "decoders/DecoderSamples.h"
#include "decoders/DecoderTestSupport.h"
#include "decoders/DoomMap.h"
#include "decoders/Palettes.h"
#include "decoders/Pictures.h"
#include "decoders/Sounds.h"
#include "decoders/Text.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace quiver {
namespace {

using TDecoder = std::function<void(TBytes)>;

// Puts decoders with different signatures behind one TDecoder, so that the same tests can run on
// each of them; results are dropped, since only the way a call ends matters. The DecoderCases rows
// feed HostileInput, which accepts a result or an EDecodeError. The RefusalCases rows feed
// Refusal, which insists on the error and on the values it names. Name becomes part of the test's
// name, so it must be unique within its table and hold only letters, digits and underscores.
struct TDecoderCase {
    const char* Name;
    TDecoder Decode;
    std::vector<std::uint8_t> Sample;
};

// Fits a palette decoder to TDecoder by always passing the grey palette, as colours play no part
// in whether input is refused.
TDecoder Picture(TImage (*decode)(TBytes, const TPalette&))
{
    return [decode](TBytes bytes) { decode(bytes, TPalette::Grey()); };
}

// The same for decoders that return a list of images, whose function type Picture cannot take.
TDecoder Frames(std::vector<TImage> (*decode)(TBytes, const TPalette&))
{
    return [decode](TBytes bytes) { decode(bytes, TPalette::Grey()); };
}

std::vector<TDecoderCase> DecoderCases()
{
    // Two vertices, (0, 0) and (8, 8). The DoomMap row captures them and passes them intact, so
    // only its single 14-byte line from vertex 0 to vertex 1 gets damaged.
    test::TByteBuilder vertexes;
    vertexes.LE16(0).LE16(0).LE16(8).LE16(8);
    test::TByteBuilder palette;
    palette.Fill(768, 9);
    // The range 1 to 2 covers two colours, hence six colour bytes, and one closing byte follows.
    test::TByteBuilder pltt;
    pltt.Byte(1).Byte(2).Fill(6, 7).Byte(0);
    return {
        {"DoomPatch", Picture(DecodeDoomPatch), test::PatchWithGap().Data()},
        {"DoomFlat", Picture(DecodeDoomFlat), test::FlatOf(4096).Data()},
        {"QuakePicture", Picture(DecodeQuakePicture), test::QuakePicture3x2().Data()},
        {"QuakeConchars", Picture(DecodeQuakeConchars), test::FlatOf(16384).Data()},
        {"QuakeMiptex", Picture(DecodeQuakeMiptex), test::Miptex().Data()},
        {"DfBmPlain", Picture(DecodeDfBm), test::BmPlain().Data()},
        {"DfBmRle", Picture(DecodeDfBm), test::BmRle().Data()},
        {"DfBmRle0", Picture(DecodeDfBm), test::BmRle0().Data()},
        {"DfBmMultiple", Picture(DecodeDfBm), test::BmMultiple().Data()},
        {"DfBmFrames", Frames(DecodeDfBmFrames), test::BmMultiple().Data()},
        {"Pcx", Picture(DecodePcx), test::PcxRun().Data()},
        {"JkMat", Picture(DecodeJkMat), test::Mat8().Data()},
        {"JkMatCels", Frames(DecodeJkMatCels), test::Mat8().Data()},
        {"Playpal", [](TBytes b) { DecodePlaypal(b); }, palette.Data()},
        {"DfPal", [](TBytes b) { DecodeDfPal(b); }, palette.Data()},
        {"LfdPltt", [](TBytes b) { DecodeLfdPltt(b); }, pltt.Data()},
        {"Voc", [](TBytes b) { DecodeVoc(b); }, test::VocTwoBlocks().Data()},
        {"Wav", [](TBytes b) { DecodeWav(b); }, test::WavStereo().Data()},
        {"DmxSound", [](TBytes b) { DecodeDmxSound(b); }, test::DmxSound(40).Data()},
        {"SpeakerSound", [](TBytes b) { DecodeSpeakerSound(b); }, {0, 0, 5, 0, 33, 0, 57, 9, 127}},
        {"DoomMap", [v = vertexes.Data()](TBytes b) { DecodeDoomMap(v, b); },
         std::vector<std::uint8_t>{0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
        {"Text",
         [](TBytes b) {
             // The sample holds a two-byte UTF-8 character, so the prefix of two bytes cuts it in
             // half. HexDump gets the same bytes because it too must cope with anything.
             DecodeText(b);
             HexDump(b);
         },
         std::vector<std::uint8_t>{'a', 0xC3, 0xA9, '\n'}},
    };
}

// Decodes bytes; only EDecodeError may come out.
void DecodeOrRefuse(const TDecoderCase& c, TBytes bytes, const std::string& what)
{
    // A plain return and an EDecodeError both count as passing. The specific handler stands first,
    // so a refusal never reaches the general one, which reports the type of whatever else got out.
    try {
        c.Decode(bytes);
    } catch (const EDecodeError&) {
    } catch (const std::exception& error) {
        ADD_FAILURE() << c.Name << ", " << what << ": " << typeid(error).name() << ": " << error.what();
    }
}

class HostileInput : public testing::TestWithParam<TDecoderCase> {};

TEST_P(HostileInput, TheWholeSampleDecodes)
{
    // The baseline for the two tests below: damage says little about a decoder whose intact sample
    // is already refused.
    EXPECT_NO_THROW(GetParam().Decode(GetParam().Sample));
}

TEST_P(HostileInput, EveryPrefixDecodesOrIsRefused)
{
    const TDecoderCase& c = GetParam();
    // Starts with empty input and stops one byte short, as the whole sample has its own test. The
    // 16384-byte conchars sample thus gives the lengths 0 to 16383.
    for (std::size_t length = 0; length < c.Sample.size(); ++length) {
        // A copy of exactly length bytes, so a read past it is caught by the sanitizers.
        const std::vector<std::uint8_t> prefix(c.Sample.begin(),
                                               c.Sample.begin() + static_cast<std::ptrdiff_t>(length));
        DecodeOrRefuse(c, prefix, "prefix of " + std::to_string(length) + " bytes");
    }
}

TEST_P(HostileInput, ChangedBytesDecodeOrAreRefused)
{
    const TDecoderCase& c = GetParam();
    // The fixed seed gives the same sequence in every run, so the round number in a failure is
    // enough to repeat it.
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round) {
        // A fresh copy for each round keeps damage from piling up, so the input stays close to
        // valid and gets past the first checks more often.
        std::vector<std::uint8_t> damaged = c.Sample;
        // One to three bytes. A position may be drawn twice and a new byte may equal the old one,
        // so a round can change fewer. The sample must not be empty, as its size is the divisor
        // below.
        const int changes = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < changes; ++i)
            damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
        DecodeOrRefuse(c, damaged, "round " + std::to_string(round));
    }
}

INSTANTIATE_TEST_SUITE_P(Decoders, HostileInput, testing::ValuesIn(DecoderCases()),
                         [](const testing::TestParamInfo<TDecoderCase>& row) { return row.param.Name; });

// Fragments are pieces the message must contain, not its full wording, so a text can be rephrased
// as long as it still gives the values.
struct TRefusalCase {
    const char* Name;
    TDecoder Decode;
    std::vector<std::uint8_t> Bytes;
    std::vector<std::string> Fragments;
};

// Headers that claim what no allocation should follow, and offsets past the end.
std::vector<TRefusalCase> RefusalCases()
{
    // 24 bytes that claim over four thousand million pixels.
    test::TByteBuilder hugeQuake;
    hugeQuake.LE32(65535).LE32(65535).Fill(16, 0);
    // One column more than the limit of 4096, while the height is harmless, so the width alone
    // must cause the refusal.
    test::TByteBuilder hugePatch;
    hugePatch.LE16(4097).LE16(10).LE16(0).LE16(0).Fill(16, 0);
    // The sizes are stored as 0xFFFF but read as signed, so the message gives -1 x -1 and speaks
    // of no pixels rather than too many.
    test::TByteBuilder wrappedPatch;
    wrappedPatch.LE16(-1).LE16(-1).LE16(0).LE16(0).Fill(16, 0);
    // The only column's offset is 0xFFFFFFFF and counts as unsigned, hence 4294967295 in the
    // message.
    test::TByteBuilder patchPastEnd;
    patchPastEnd.LE16(1).LE16(1).LE16(0).LE16(0).LE32(-1);
    // The width is within the limit, so the check that must catch this is the one on the table:
    // 4000 offsets need 16000 bytes and 40 are there.
    test::TByteBuilder manyColumns;
    manyColumns.LE16(4000).LE16(1).LE16(0).LE16(0).Fill(40, 0);
    test::TByteBuilder hugeBm;
    test::BmHeader(hugeBm, 30000, 30000, 0x36, 0, 0);
    // Two bytes of column data, then a column offset of 1000, far beyond them.
    test::TByteBuilder bmColumnPastEnd;
    test::BmHeader(bmColumnPastEnd, 1, 4, 0x36, 1, 2).Bytes({0x84, 1}).LE32(1000);
    // The header claims 0x7FFFFFFF bytes of column data and two follow.
    test::TByteBuilder bmDataPastEnd;
    test::BmHeader(bmDataPastEnd, 1, 4, 0x36, 1, 0x7FFFFFFF).Bytes({0x84, 1});
    // The only frame's offset is negative, which must be refused as firmly as one that is too
    // large.
    test::TByteBuilder bmFramePastEnd;
    test::BmHeader(bmFramePastEnd, 1, 100, 0x36, 0, 0, -2, 1).Byte(0).Byte(2).LE32(-10);
    test::TByteBuilder hugePcx;
    test::PcxHeader(hugePcx, 65535, 65535, 1, 65535).Bytes({1, 2, 3});
    test::TByteBuilder hugeMat;
    hugeMat.Str("MAT ").LE32(0x32).LE32(2).LE32(1).LE32(1).LE32(0).LE32(8).Fill(48, 0).LE32(8).LE32(0).Fill(32, 0);
    hugeMat.LE32(65535).LE32(65535).LE32(0).LE32(0).LE32(0).LE32(1);
    // The record count is the largest positive 32-bit value, so a list sized from it would be
    // enormous; the header is followed by 48 zero bytes.
    test::TByteBuilder manyMatRecords;
    manyMatRecords.Str("MAT ").LE32(0x32).LE32(2).LE32(0x7FFFFFFF).LE32(1).LE32(0).LE32(8).Fill(48, 0);
    // 0xFFFFFF, or 16777215, is the largest length a block's three bytes can hold; two bytes
    // follow.
    test::TByteBuilder vocBlockPastEnd;
    test::VocHeader(vocBlockPastEnd);
    test::VocBlock(vocBlockPastEnd, 1, 0xFFFFFF).Byte(0xA6).Byte(0);
    test::TByteBuilder vocEndlessSilence;
    test::VocHeader(vocEndlessSilence);
    // Silence costs a few bytes however long it lasts: 1100 blocks of about 65536 samples ask for
    // some 72 million. No single block is out of range, so the total has to be limited.
    for (int i = 0; i < 1100; ++i)
        test::VocBlock(vocEndlessSilence, 3, 3).LE16(-1).Byte(0xA6);
    // A block 9 of 36 channels at 524288 Hz: no WAV could hold it.
    test::TByteBuilder vocManyChannels;
    test::VocHeader(vocManyChannels);
    test::VocBlock(vocManyChannels, 9, 14).LE32(524288).Byte(8).Byte(36).LE16(0).LE32(0).Bytes({1, 2});
    // The chunk claims 0xFFFFFFFF bytes, a size that would wrap if added to a 32-bit position.
    test::TByteBuilder wavFormatPastEnd;
    wavFormatPastEnd.Str("RIFF").LE32(0).Str("WAVE").Str("fmt ").LE32(-1).Fill(16, 0);
    // A count of 0xFFFFFFFF samples with four bytes behind it.
    test::TByteBuilder dmxPastEnd;
    dmxPastEnd.LE16(3).LE16(11025).LE32(-1).Fill(4, 0);

    auto picture = [](TImage (*decode)(TBytes, const TPalette&)) { return Picture(decode); };
    return {
        {"QuakeOf65535Square", picture(DecodeQuakePicture), hugeQuake.Data(), {"65535 x 65535", "larger than 4096"}},
        {"PatchWiderThanTheLimit", picture(DecodeDoomPatch), hugePatch.Data(), {"4097 x 10"}},
        {"PatchOf65535Square", picture(DecodeDoomPatch), wrappedPatch.Data(), {"-1 x -1", "no pixels"}},
        {"PatchColumnPastTheEnd", picture(DecodeDoomPatch), patchPastEnd.Data(), {"column 0", "4294967295"}},
        {"PatchColumnTablePastTheEnd", picture(DecodeDoomPatch), manyColumns.Data(), {"4000 columns"}},
        {"BmOf30000Square", picture(DecodeDfBm), hugeBm.Data(), {"30000 x 30000"}},
        {"BmColumnPastItsData", picture(DecodeDfBm), bmColumnPastEnd.Data(), {"column 0"}},
        {"BmDataPastTheEnd", picture(DecodeDfBm), bmDataPastEnd.Data(), {"compressed columns"}},
        {"BmFramePastTheEnd", picture(DecodeDfBm), bmFramePastEnd.Data(), {"frame 0"}},
        {"PcxOf65535Square", picture(DecodePcx), hugePcx.Data(), {"65535 x 65535"}},
        {"MatOf65535Square", picture(DecodeJkMat), hugeMat.Data(), {"65535 x 65535"}},
        {"MatRecordsPastTheEnd", picture(DecodeJkMat), manyMatRecords.Data(), {"2147483647 texture records"}},
        {"VocBlockPastTheEnd", [](TBytes b) { DecodeVoc(b); }, vocBlockPastEnd.Data(), {"block 0", "16777215"}},
        {"VocSilenceBeyondTheSoundLimit", [](TBytes b) { DecodeVoc(b); }, vocEndlessSilence.Data(), {"not decoded"}},
        {"VocOf36Channels", [](TBytes b) { DecodeVoc(b); }, vocManyChannels.Data(), {"36 channels", "at most 16"}},
        {"WavFormatPastTheEnd", [](TBytes b) { DecodeWav(b); }, wavFormatPastEnd.Data(), {"fmt "}},
        {"DmxCountPastTheEnd", [](TBytes b) { DecodeDmxSound(b); }, dmxPastEnd.Data(), {"4294967295 samples"}},
    };
}

class Refusal : public testing::TestWithParam<TRefusalCase> {};

TEST_P(Refusal, IsAnErrorNamingTheValues)
{
    // Stricter than DecodeOrRefuse: decoding without an error is a failure here, and an exception
    // of another type is left for the test framework to report.
    const TRefusalCase& c = GetParam();
    try {
        c.Decode(c.Bytes);
        ADD_FAILURE() << "decoded without an error";
    } catch (const EDecodeError& error) {
        for (const std::string& fragment : c.Fragments)
            EXPECT_NE(std::string(error.what()).find(fragment), std::string::npos)
                << "\"" << error.what() << "\" does not say \"" << fragment << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, Refusal, testing::ValuesIn(RefusalCases()),
                         [](const testing::TestParamInfo<TRefusalCase>& row) { return row.param.Name; });

TEST(HostilePatch, ColumnsWalkingOneLongChainAreCutShort)
{
    // 4096 columns all sent through a chain of 10000 empty posts: without a budget this
    // walks 160 MB; a real patch never walks more than a few bytes a pixel.
    test::TByteBuilder b;
    b.LE16(4096).LE16(1).LE16(0).LE16(0);
    // Every column gets the same offset, 8 + 4 * 4096 = 16392, which is the first byte after the
    // table. The offsets are all valid, so no range check can stop this input.
    for (int x = 0; x < 4096; ++x)
        b.LE32(8 + 4 * 4096);
    // An empty post takes four bytes and draws nothing, so the chain is 40000 bytes long and the
    // pixel count never grows.
    for (int i = 0; i < 10000; ++i)
        b.Bytes({0, 0, 0, 0});
    // The end mark makes the chain well formed, so the refusal must come from the amount walked
    // and not from a missing end.
    b.Byte(0xFF);
    test::ExpectDecodeError([&] { DecodeDoomPatch(b.Data(), TPalette::Grey()); }, {"walk more than"});
}

}  // namespace
}  // namespace quiver
