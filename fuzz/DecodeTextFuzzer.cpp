// Text and the hex dump: text is valid UTF-8 however it was read, so reading it again
// gives it back unchanged; each line of the dump holds 62 characters besides its bytes'
// ASCII column and its line break.

#include "decoders/Text.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quiver;
    if (size == 0)
        return 0;
    const TBytes bytes(data + 1, size - 1);
    const std::optional<TText> text = DecodeText(bytes, (data[0] & 1) != 0);
    if (text) {
        const TBytes utf8(reinterpret_cast<const std::uint8_t*>(text->Utf8.data()), text->Utf8.size());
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
