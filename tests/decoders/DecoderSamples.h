#pragma once

// Small valid inputs of every format, laid out byte by byte so each test shows the
// layout it reads. The decoder tests check what they decode to; the hostile-input table
// cuts and damages them.

#include "support/TestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quiver::test {

// A 2 x 3 Doom patch. Column 0: index 10 in row 0, a gap in row 1, index 12 in row 2;
// column 1: indices 20, 21, 22.
inline TByteBuilder PatchWithGap()
{
    TByteBuilder b;
    b.LE16(2).LE16(3).LE16(-1).LE16(2);  // width, height, left and top offset
    b.LE32(16).LE32(27);                 // column offsets
    b.Bytes({0, 1, 0, 10, 0}).Bytes({2, 1, 0, 12, 0}).Byte(0xFF);
    b.Bytes({0, 3, 0, 20, 21, 22, 0}).Byte(0xFF);
    return b;
}

// A flat of count bytes, pixel i holding index i mod 256.
inline TByteBuilder FlatOf(std::size_t count)
{
    TByteBuilder b;
    for (std::size_t i = 0; i < count; ++i)
        b.Byte(static_cast<std::uint8_t>(i));
    return b;
}

// A 3 x 2 Quake picture: 1 2 3 / 255 5 6.
inline TByteBuilder QuakePicture3x2()
{
    TByteBuilder b;
    b.LE32(3).LE32(2).Bytes({1, 2, 3, 255, 5, 6});
    return b;
}

// A 2 x 2 Quake texture named "brick1": 1, 2 / 3, 4, then its three smaller levels.
inline TByteBuilder Miptex()
{
    TByteBuilder b;
    b.Str("brick1").Fill(10, 0).LE32(2).LE32(2).LE32(40).LE32(44).LE32(45).LE32(46);
    b.Bytes({1, 2, 3, 4}).Bytes({1}).Bytes({1}).Bytes({1});
    return b;
}

// The 32-byte BM header.
inline TByteBuilder& BmHeader(TByteBuilder& b, int width, int height, std::uint8_t flags, int compression,
                              std::int32_t dataSize, int usedWidth = -1, int usedHeight = -1)
{
    b.Str("BM ").Byte(0x1E);
    b.LE16(static_cast<std::int16_t>(width)).LE16(static_cast<std::int16_t>(height));
    b.LE16(static_cast<std::int16_t>(usedWidth < -1 ? usedWidth : width));
    b.LE16(static_cast<std::int16_t>(usedHeight >= 0 ? usedHeight : height));
    b.Byte(flags).Byte(0).LE16(static_cast<std::int16_t>(compression)).LE32(dataSize).Fill(12, 0);
    return b;
}

// A plain 2 x 3 BM, columns bottom up: column 0 holds 1, 2, 3, column 1 holds 4, 5, 6.
inline TByteBuilder BmPlain()
{
    TByteBuilder b;
    BmHeader(b, 2, 3, 0x36, 0, 0).Bytes({1, 2, 3, 4, 5, 6});
    return b;
}

// An RLE-compressed 2 x 4 BM: column 0 is a run of four 7s; column 1 the literals 1, 2
// and a run of two 9s (bottom up).
inline TByteBuilder BmRle()
{
    const std::vector<std::uint8_t> columns = {0x84, 7, 0x02, 1, 2, 0x82, 9};
    TByteBuilder b;
    BmHeader(b, 2, 4, 0x36, 1, static_cast<std::int32_t>(columns.size())).Bytes(columns).LE32(0).LE32(2);
    return b;
}

// An RLE0-compressed 1 x 4 transparent BM: two pixels of colour 0 at the bottom, then
// 5 and 6.
inline TByteBuilder BmRle0()
{
    const std::vector<std::uint8_t> columns = {0x82, 0x02, 5, 6};
    TByteBuilder b;
    BmHeader(b, 1, 4, 0x3E, 2, static_cast<std::int32_t>(columns.size())).Bytes(columns).LE32(0);
    return b;
}

// A multiple BM of two 2 x 2 frames; the first holds 1, 2 / 3, 4 (columns bottom up),
// the second 9s.
inline TByteBuilder BmMultiple()
{
    TByteBuilder frames;
    auto frame = [&](std::vector<std::uint8_t> pixels) {
        frames.LE16(2).LE16(2).LE16(2).LE16(2).LE32(0).Byte(1).Fill(11, 0);  // sizes, data size, log2
        frames.Byte(0x36).Fill(3, 0).Bytes(pixels);                          // flags, pixels
    };
    frame({1, 2, 3, 4});
    frame({9, 9, 9, 9});
    TByteBuilder b;
    const auto fileSize = static_cast<int>(32 + 2 + 8 + frames.Size());
    BmHeader(b, 1, fileSize - 32, 0x36, 0, 0, -2, 2);
    b.Byte(10).Byte(2).LE32(8).LE32(8 + 32).Bytes(frames.Data());
    return b;
}

// The 128-byte PCX header of an 8-bit picture of width x height, planes planes of
// lineBytes bytes a line.
inline TByteBuilder& PcxHeader(TByteBuilder& b, int width, int height, int planes, int lineBytes, int encoding = 1)
{
    b.Byte(0x0A).Byte(5).Byte(static_cast<std::uint8_t>(encoding)).Byte(8);
    b.LE16(0).LE16(0).LE16(static_cast<std::int16_t>(width - 1)).LE16(static_cast<std::int16_t>(height - 1));
    b.LE16(72).LE16(72).Fill(48, 0).Byte(0).Byte(static_cast<std::uint8_t>(planes));
    b.LE16(static_cast<std::int16_t>(lineBytes)).LE16(1).Fill(58, 0);
    return b;
}

// A 4 x 2 PCX with its own palette (colour i is (255 - i, i, 0)): a run of four 7s,
// then 1, 2, and 0xC5 written as a run of one, and 3.
inline TByteBuilder PcxRun()
{
    TByteBuilder b;
    PcxHeader(b, 4, 2, 1, 4).Bytes({0xC4, 7, 1, 2, 0xC1, 0xC5, 3}).Byte(0x0C);
    for (int i = 0; i < 256; ++i)
        b.Byte(static_cast<std::uint8_t>(255 - i)).Byte(static_cast<std::uint8_t>(i)).Byte(0);
    return b;
}

// An 8-bit 2 x 2 MAT texture with one record, transparent colour 0, pixels 0 1 / 2 3,
// and a 1 x 1 mipmap after it.
inline TByteBuilder Mat8()
{
    TByteBuilder b;
    b.Str("MAT ").LE32(0x32).LE32(2).LE32(1).LE32(1).LE32(0).LE32(8).Fill(48, 0);
    b.LE32(8).LE32(0).Fill(32, 0);                      // texture record
    b.LE32(2).LE32(2).LE32(1).LE32(0).LE32(0).LE32(2);  // cel: 2 x 2, transparent, 2 mipmaps
    b.Bytes({0, 1, 2, 3}).Byte(1);
    return b;
}

// The 26-byte VOC header.
inline TByteBuilder& VocHeader(TByteBuilder& b)
{
    b.Str("Creative Voice File").Byte(0x1A).LE16(26).LE16(0x010A).LE16(0x1129);
    return b;
}

// A block header: type and a 24-bit size.
inline TByteBuilder& VocBlock(TByteBuilder& b, std::uint8_t type, std::uint32_t size)
{
    b.Byte(type).Byte(static_cast<std::uint8_t>(size)).Byte(static_cast<std::uint8_t>(size >> 8));
    b.Byte(static_cast<std::uint8_t>(size >> 16));
    return b;
}

// A VOC of two blocks: 8-bit PCM at rate code 0xA6 (11111 Hz) with samples 1 2 3 4, and
// a continuation with 5 6 7; then the end block.
inline TByteBuilder VocTwoBlocks()
{
    TByteBuilder b;
    VocHeader(b);
    VocBlock(b, 1, 6).Byte(0xA6).Byte(0).Bytes({1, 2, 3, 4});
    VocBlock(b, 2, 3).Bytes({5, 6, 7});
    b.Byte(0);
    return b;
}

// A DMX sound at 11025 Hz of count samples, sample i holding i.
inline TByteBuilder DmxSound(std::uint32_t count)
{
    TByteBuilder b;
    b.LE16(3).LE16(11025).LE32(static_cast<std::int32_t>(count));
    for (std::uint32_t i = 0; i < count; ++i)
        b.Byte(static_cast<std::uint8_t>(i));
    return b;
}

// A 16-bit stereo WAV at 22050 Hz: a LIST chunk of odd size (and its pad byte) before
// the data of two frames.
inline TByteBuilder WavStereo()
{
    TByteBuilder b;
    b.Str("RIFF").LE32(0).Str("WAVE");
    b.Str("fmt ").LE32(16).LE16(1).LE16(2).LE32(22050).LE32(22050 * 4).LE16(4).LE16(16);
    b.Str("LIST").LE32(3).Str("abc").Byte(0);
    b.Str("data").LE32(8).LE16(1).LE16(-1).LE16(300).LE16(-300);
    return b;
}

}  // namespace quiver::test
