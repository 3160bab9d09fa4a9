/*
 * Reads a fixed number of bytes with one Fread and throws when the count differs, so callers never
 * continue with a partly filled buffer.
 */
#include "containers/ByteIO.h"

#include "containers/Errors.h"

namespace quiver {

void ReadExact(TFile& file, void* buffer, std::int64_t count, const std::string& what)
{
    std::int64_t got = file.Fread(buffer, count);
    if (got != count)
        throw EQuiverError(file.GetFullName() + ": the file ends inside " + what + " (" + std::to_string(got) + " of " +
                           std::to_string(count) + " bytes)");
}

}  // namespace quiver
