#pragma once

// What the fuzz targets share: a scratch directory for the files the writers make and
// the nested paths name, and the checks that turn a wrong answer (not only a crash)
// into a finding.

#include "containers/Container.h"
#include "containers/Errors.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace quiver::fuzz {

// A directory of this process's own, removed when the process ends.
const std::string& ScratchDir();
// Writes bytes to name inside the scratch directory and returns the file's path.
std::string WriteScratchFile(const std::string& name, std::string_view bytes);
std::string ReadWholeFile(const std::string& path);

// Reports a broken promise of the core and aborts, so libFuzzer keeps the input.
[[noreturn]] void Violated(const std::string& what);

// Whether the entry's bytes lie wholly within a file of fileSize bytes; an empty entry
// does wherever it points, unless its offset is negative.
bool EntryWithin(const TFileInfo& info, std::size_t fileSize);

// Copies everything the stream holds, from its position, through CopyFileData.
std::string CopyAll(TFile& file);

// Lists every directory and reads every entry of a container opened on bytes. An entry
// within the file must hand out exactly its bytes; one outside must fail with an error
// that names it. Only EQuiverError may come out of the core. True when every entry read.
bool ReadEverything(TContainerFile& container, std::string_view bytes);

// Writes the container's entries through its own creator to newPath and reads them
// back: the same number of entries with the same bytes, in order. The creator may
// refuse a name with an EQuiverError; anything else it writes must read back whole.
void CheckRewrite(TContainerFile& container, const std::string& newPath);

// Runs body; the core's own errors are its answer to a damaged input and end the body
// quietly. Any other exception escaping the core is a finding. True when body ran out.
template <class F>
bool IgnoringQuiverErrors(F&& body)
{
    try {
        body();
        return true;
    } catch (const EQuiverError&) {
        return false;
    } catch (const std::exception& error) {
        Violated(std::string("an exception other than EQuiverError escaped: ") + error.what());
    }
}

// Unpacks a little fuzz input as it is read: bytes from the front.
class TInputReader {
public:
    TInputReader(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}

    std::uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
    // A string of at most maxLength bytes, its length in one leading byte.
    std::string ShortString(std::size_t maxLength);
    std::string_view Rest() const { return {reinterpret_cast<const char*>(FData) + FPos, FSize - FPos}; }

private:
    const std::uint8_t* FData;
    std::size_t FSize;
    std::size_t FPos = 0;
};

}  // namespace quiver::fuzz
