// Text: UTF-8, else Windows-1252 (the code page of the games' own text files).
//
// UTF-8 sequences: (bits of the code point)
//   0xxxxxxx                              U+0000 to U+007F
//   110xxxxx 10xxxxxx                     U+0080 to U+07FF
//   1110xxxx 10xxxxxx 10xxxxxx            U+0800 to U+FFFF, not U+D800 to U+DFFF
//   11110xxx 10xxxxxx 10xxxxxx 10xxxxxx   U+10000 to U+10FFFF
// Longer forms than needed (overlong) and surrogates are invalid.
// Windows-1252: 0x00-0x7F as ASCII, 0xA0-0xFF as Latin-1, 0x80-0x9F as typographic
// characters except 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which it leaves undefined.

#include "decoders/Text.h"

#include <algorithm>
#include <cstdio>

namespace quiver {

namespace {

bool IsTextControl(std::uint8_t c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == 0x1A;
}

// The length of the valid UTF-8 sequence at bytes[at], or 0; -1 when it is cut off by
// the end of the bytes.
int Utf8Length(TBytes bytes, std::size_t at)
{
    const std::uint8_t lead = bytes[at];
    int length;
    std::uint32_t point;
    std::uint32_t least;
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, point = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, point = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, point = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        const std::size_t position = at + static_cast<std::size_t>(i);
        if (position >= bytes.size())
            return -1;
        const std::uint8_t next = bytes[position];
        if ((next & 0xC0) != 0x80)
            return 0;
        point = (point << 6) | (next & 0x3F);
    }
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return length;
}

void AppendUtf8(std::string& text, std::uint32_t point)
{
    if (point < 0x80) {
        text += static_cast<char>(point);
    } else if (point < 0x800) {
        text += static_cast<char>(0xC0 | (point >> 6));
        text += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (point >> 12));
        text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// 0x80 to 0x9F; 0 where Windows-1252 defines nothing.
constexpr std::uint16_t Windows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

std::optional<TText> DecodeText(TBytes bytes, bool cutShort)
{
    std::size_t start = 0;
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        start = 3;
    bool utf8 = true;
    std::size_t utf8End = bytes.size();
    for (std::size_t i = start; i < bytes.size();) {
        const std::uint8_t c = bytes[i];
        if ((c < 0x20 && !IsTextControl(c)) || c == 0x7F)
            return std::nullopt;
        const int length = Utf8Length(bytes, i);
        if (length > 0) {
            i += static_cast<std::size_t>(length);
        } else {
            if (length < 0 && cutShort)
                utf8End = i;
            else
                utf8 = false;
            break;
        }
    }

    TText text;
    if (utf8) {
        text.Utf8.assign(reinterpret_cast<const char*>(bytes.data()) + start, utf8End - start);
        return text;
    }
    text.Encoding = teWindows1252;
    text.Utf8.reserve(bytes.size() + bytes.size() / 4);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t c = bytes[i];
        if ((c < 0x20 && !IsTextControl(c)) || c == 0x7F)
            return std::nullopt;
        if (c >= 0x80 && c <= 0x9F) {
            if (Windows1252High[c - 0x80] == 0)
                return std::nullopt;
            AppendUtf8(text.Utf8, Windows1252High[c - 0x80]);
        } else {
            AppendUtf8(text.Utf8, c);
        }
    }
    return text;
}

std::string HexDumpLine(TBytes bytes, std::size_t start, std::uint64_t firstOffset)
{
    static constexpr char Digits[] = "0123456789abcdef";
    char offset[24];
    std::snprintf(offset, sizeof offset, "%08llx  ", static_cast<unsigned long long>(firstOffset + start));
    std::string line = offset;
    const std::size_t count = start < bytes.size() ? std::min(HexDumpBytesPerLine, bytes.size() - start) : 0;
    for (std::size_t i = 0; i < HexDumpBytesPerLine; ++i) {
        if (i < count) {
            line += Digits[bytes[start + i] >> 4];
            line += Digits[bytes[start + i] & 0xF];
            line += ' ';
        } else {
            line += "   ";
        }
        if (i == 7)
            line += ' ';
    }
    line += " |";
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t c = bytes[start + i];
        line += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
    }
    line += '|';
    return line;
}

std::string HexDump(TBytes bytes, std::uint64_t firstOffset)
{
    std::string dump;
    dump.reserve((bytes.size() / HexDumpBytesPerLine + 1) * 79);
    for (std::size_t start = 0; start < bytes.size(); start += HexDumpBytesPerLine) {
        dump += HexDumpLine(bytes, start, firstOffset);
        dump += '\n';
    }
    return dump;
}

}  // namespace quiver
