// The palette decoders, each given the same bytes, and a palette picked by a name taken
// from the input.

#include "decoders/PaletteLookup.h"
#include "decoders/Palettes.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quiver;
    fuzz::TInputReader input(data, size);
    const std::string name = input.ShortString(20);
    const std::string_view rest = input.Rest();
    const TBytes bytes(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());
    fuzz::IgnoringQuiverErrors([&] { DecodePlaypal(bytes); });
    fuzz::IgnoringQuiverErrors([&] { DecodeQuakePalette(bytes); });
    fuzz::IgnoringQuiverErrors([&] { DecodeDfPal(bytes); });
    fuzz::IgnoringQuiverErrors([&] { DecodeLfdPltt(bytes); });
    fuzz::IgnoringQuiverErrors([&] { DecodeJkCmp(bytes); });
    fuzz::IgnoringQuiverErrors([&] { DecodePaletteFile(name, bytes); });
    return 0;
}
