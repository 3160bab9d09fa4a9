// Text and the hex dump.

#include "decoders/Text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

namespace quiver {
namespace {

TBytes View(const std::string& text)
{
    // Passes the length along with the pointer, so zero bytes inside the string count as data. The
    // pointer is into the caller's string, which has to stay alive while the view is in use.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct TTextCase {
    const char* Name;
    // A std::string, so that a row can hold a zero byte when it is built with an explicit length.
    std::string Bytes;
    bool CutShort;
    std::optional<std::string> Utf8;  // nothing: not text
    // Not compared when Utf8 is empty, so the value in the refused rows has no meaning.
    TTextEncoding Encoding;
};

class TextDecoding : public testing::TestWithParam<TTextCase> {};

TEST_P(TextDecoding, ReadsUtf8ElseWindows1252AndRefusesBinary)
{
    const TTextCase& c = GetParam();
    const std::optional<TText> text = DecodeText(View(c.Bytes), c.CutShort);
    // Has to stop the test on a mismatch, because the expected text is dereferenced below once the
    // decoder returned one.
    ASSERT_EQ(text.has_value(), c.Utf8.has_value()) << c.Name;
    if (text) {
        EXPECT_EQ(text->Utf8, *c.Utf8) << c.Name;
        EXPECT_EQ(text->Encoding, c.Encoding) << c.Name;
    }
}

// The bytes E2 82 appear in two rows: in a cut read the unfinished character is dropped, in a
// whole entry it makes the text Windows-1252.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextDecoding,
    testing::Values(
        TTextCase{"ascii with line breaks and tabs", "a\tb\r\nc\f", false, "a\tb\r\nc\f", teUtf8},
        TTextCase{"utf-8", "caf\xC3\xA9 \xE2\x82\xAC", false, "caf\xC3\xA9 \xE2\x82\xAC", teUtf8},
        TTextCase{"byte-order mark dropped", "\xEF\xBB\xBFhi", false, "hi", teUtf8},
        TTextCase{"windows-1252", "caf\xE9 \x80", false, "caf\xC3\xA9 \xE2\x82\xAC", teWindows1252},
        TTextCase{"overlong utf-8 is 1252", "\xC0\xAF", false, "\xC3\x80\xC2\xAF", teWindows1252},
        TTextCase{"surrogate is 1252", "\xED\xA0\x80", false, "\xC3\xAD\xC2\xA0\xE2\x82\xAC", teWindows1252},
        TTextCase{"dos end-of-file mark", "end\x1A", false, "end\x1A", teUtf8},
        TTextCase{"a cut-off character at the end of a cut read", "ab\xE2\x82", true, "ab", teUtf8},
        TTextCase{"the same in a whole entry is 1252", "ab\xE2\x82", false, "ab\xC3\xA2\xE2\x80\x9A", teWindows1252},
        TTextCase{"zero byte", std::string("a\0b", 3), false, std::nullopt, teUtf8},
        TTextCase{"control character", "a\x01", false, std::nullopt, teUtf8},
        TTextCase{"delete", "a\x7F", false, std::nullopt, teUtf8},
        TTextCase{"byte 1252 leaves undefined", "a\x81", false, std::nullopt, teUtf8},
        TTextCase{"nothing", "", false, "", teUtf8}),
    [](const testing::TestParamInfo<TTextCase>& row) {
        std::string name;
        // GoogleTest takes only letters, digits and underscores in these names, so "utf-8" becomes
        // "utf_8". Rows must still differ after the change.
        for (const char* c = row.param.Name; *c != '\0'; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(HexDump, OffsetsHexAndAsciiColumnsLineUp)
{
    std::string bytes = "Hello\n";
    // Six characters and twelve small values make 18 bytes: one full line of 16 and a short one of
    // 2, whose padding keeps the last column in place.
    for (int i = 0; i < 12; ++i)
        bytes += static_cast<char>(i);
    EXPECT_EQ(HexDump(View(bytes), 0x100),
              "00000100  48 65 6c 6c 6f 0a 00 01  02 03 04 05 06 07 08 09  |Hello...........|\n"
              "00000110  0a 0b                                             |..|\n");
}

TEST(HexDump, NothingGivesNoLines)
{
    EXPECT_EQ(HexDump({}), "");
}

}  // namespace
}  // namespace quiver
