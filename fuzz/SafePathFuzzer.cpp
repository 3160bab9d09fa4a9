// Entry names turned into extraction paths: a name SafeExtractPath accepts is made of
// plain components that rebuild the name, and the file created for it with
// TDiskFile::CreateBelow lies inside the target directory; a name it refuses is refused
// with a message that shows no control byte.
//
// Input: [flags: bit 0 = the kind has directories] [entry name]

#include "containers/SafePath.h"
#include "containers/Streams.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using namespace quiver;

namespace {

// Checks what rules promise for one name; true when the name is accepted.
bool CheckRules(const std::string& name, bool hasDirs, TPathRules rules)
{
    const std::string reason = UnsafeEntryNameReason(name, hasDirs, rules);
    std::vector<std::string> components;
    try {
        components = SafeExtractPath(name, hasDirs, rules);
    } catch (const EQuiverError& error) {
        if (reason.empty())
            fuzz::Violated("SafeExtractPath refused a name UnsafeEntryNameReason accepts");
        for (char c : std::string(error.what()))
            if (static_cast<unsigned char>(c) < 0x20)
                fuzz::Violated("the refusal shows a control byte");
        return false;
    }
    if (!reason.empty())
        fuzz::Violated("SafeExtractPath accepted a name refused for: " + reason);

    std::string joined;
    for (const std::string& component : components) {
        if (component.empty() || component == "." || component == ".." ||
            component.find_first_of(std::string("/\0", 2)) != std::string::npos)
            fuzz::Violated("an accepted name has the component \"" + PrintableName(component) + "\"");
        if (rules == TPathRules::Windows && component.find_first_of("\\:") != std::string::npos)
            fuzz::Violated("a name accepted under Windows rules has the component \"" + component + "\"");
        joined += (joined.empty() ? "" : "\\") + component;
    }
    if (hasDirs ? joined != name : components.size() != 1 || components[0] != name)
        fuzz::Violated("the components of \"" + PrintableName(name) + "\" do not make up the name");
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::TInputReader input(data, size);
    const bool hasDirs = input.Byte() & 1;
    const std::string name(input.Rest());

    CheckRules(name, hasDirs, TPathRules::Windows);
    if (!CheckRules(name, hasDirs, HostPathRules))
        return 0;

    // Extract into a fresh directory beside an untouched one: nothing may appear outside.
    namespace fs = std::filesystem;
    const fs::path area = fs::path(fuzz::ScratchDir()) / "area";
    fs::remove_all(area);
    fs::create_directories(area / "target");
    const std::vector<std::string> components = SafeExtractPath(name, hasDirs);
    fuzz::IgnoringQuiverErrors([&] {
        std::unique_ptr<TDiskFile> file = TDiskFile::CreateBelow((area / "target").string(), components, false);
        if (file == nullptr)
            fuzz::Violated("a file in a fresh directory was found to exist already");
        file->Fwrite("x", 1);
        fs::path expected = area / "target";
        for (const std::string& component : components)
            expected /= component;
        if (!fs::is_regular_file(fs::symlink_status(expected)))
            fuzz::Violated("extracting \"" + PrintableName(name) + "\" made no file at " + expected.string());
    });
    for (const fs::directory_entry& entry : fs::directory_iterator(area))
        if (entry.path().filename() != "target")
            fuzz::Violated("extracting \"" + PrintableName(name) + "\" created " + entry.path().string());
    return 0;
}
