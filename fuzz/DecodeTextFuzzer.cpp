// Text and the hex dump: text is valid UTF-8 however it was read, so reading it again
// behind a byte order mark (which reading drops) gives it back unchanged; each line of the dump holds 62 characters
// besides its bytes' ASCII column and its line break.

#include "decoders/Text.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quiver;
    if (size == 0)
        return 0;
    const TBytes bytes(data + 1, size - 1);
    const std::optional<TText> text = DecodeText(bytes, (data[0] & 1) != 0);
    if (text) {
        // The text itself may begin with a byte order mark that was not its first.
        std::vector<std::uint8_t> utf8{0xEF, 0xBB, 0xBF};
        utf8.insert(utf8.end(), text->Utf8.begin(), text->Utf8.end());
        const std::optional<TText> again = DecodeText(utf8);
        if (!again || again->Encoding != teUtf8 || again->Utf8 != text->Utf8)
            fuzz::Violated("decoded text does not read back as the same UTF-8");
    }
    const std::string dump = HexDump(bytes);
    const std::size_t lines = (bytes.size() + HexDumpBytesPerLine - 1) / HexDumpBytesPerLine;
    if (dump.size() != lines * 63 + bytes.size())
        fuzz::Violated("a hex dump of " + std::to_string(dump.size()) + " characters for " +
                       std::to_string(bytes.size()) + " bytes");
    return 0;
}
