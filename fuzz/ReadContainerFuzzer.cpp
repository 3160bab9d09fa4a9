// One reader kind, chosen at build time by the file name the bytes are given under:
// open the bytes in memory with CreateContainer, list every directory, read every entry,
// and for a kind that can be written, write the entries anew and read them back.

#include "containers/ContainerKinds.h"
#include "containers/Opener.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#ifndef QUIVER_FUZZ_FILE_NAME
#error "QUIVER_FUZZ_FILE_NAME names the file the input is opened as, such as input.gob"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quiver;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string fileName = QUIVER_FUZZ_FILE_NAME;

    std::unique_ptr<TContainerFile> container;
    if (!fuzz::IgnoringQuiverErrors([&] { container = CreateContainer(fileName, std::string(bytes)); }))
        return 0;
    const bool allRead = fuzz::ReadEverything(*container, bytes);

    const TContainerKindInfo* kind = FindContainerKind(container->Kind());
    if (allRead && kind != nullptr && kind->Creator != nullptr)
        fuzz::CheckRewrite(*container, fuzz::ScratchDir() + "/rewritten-" + fileName);
    return 0;
}
