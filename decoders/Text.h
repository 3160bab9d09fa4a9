#pragma once

// Entries shown as text when their bytes read as text, and as a hex dump otherwise.

#include "decoders/Decoded.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quiver {

enum TTextEncoding { teUtf8, teWindows1252 };

struct TText {
    std::string Utf8;
    // How the bytes were read.
    TTextEncoding Encoding = teUtf8;
};

// The bytes as text: UTF-8 when they are valid UTF-8 (a byte-order mark dropped), else
// Windows-1252 converted to UTF-8. Nothing when they hold control characters other
// than tab, line and page breaks and the DOS end-of-file mark, or bytes Windows-1252
// leaves undefined. cutShort says the bytes are the start of a longer entry, so a
// character cut off at their end does not count against UTF-8.
std::optional<TText> DecodeText(TBytes bytes, bool cutShort = false);

inline constexpr std::size_t HexDumpBytesPerLine = 16;

// One line of a hex dump: the offset of bytes[start] counted from firstOffset, up to 16
// bytes in hex, and the same bytes as ASCII with "." for the others, e.g.
// "00000010  48 65 6c 6c 6f 0a 00 01  02 03 04 05 06 07 08 09  |Hello...........|".
std::string HexDumpLine(TBytes bytes, std::size_t start, std::uint64_t firstOffset = 0);
// Every line, each ending with "\n".
std::string HexDump(TBytes bytes, std::uint64_t firstOffset = 0);

}  // namespace quiver
