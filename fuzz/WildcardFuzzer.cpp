// The wildcard masks of the listings: any mask text against any name, never a crash or a
// hang, and the promises that hold whatever the quirks of the matcher: a name matches
// itself as a mask in any letter case, with any of its characters turned into "?", and
// "*" matches every name.
//
// Input: [mask length] [mask] [name]

#include "containers/NameCompare.h"
#include "containers/Wildcard.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace quiver;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::TInputReader input(data, size);
    const std::string maskText = input.ShortString(255);
    const std::string name(input.Rest());

    TWildCardMask mask;
    mask.SetMasks(maskText);
    const bool matches = mask.Matches(name);
    if (mask.Matches(name) != matches)
        fuzz::Violated("the same mask and name matched once and not the next time");

    std::string plain;
    for (char c : name)
        if (c != '*' && c != '?' && c != ';')
            plain += c;
    TWildCardMask self;
    self.SetMasks(plain);
    if (!self.Matches(plain) || !self.Matches(UpperCaseAscii(plain)))
        fuzz::Violated("a name without wildcards does not match itself as a mask");

    // The mask's bytes choose which characters become "?".
    std::string questions = plain;
    for (std::size_t i = 0; i < questions.size() && !maskText.empty(); ++i)
        if (maskText[i % maskText.size()] & 1)
            questions[i] = '?';
    TWildCardMask withQuestions;
    withQuestions.SetMasks(questions);
    if (!withQuestions.Matches(plain))
        fuzz::Violated("\"" + questions + "\" does not match \"" + plain + "\"");

    TWildCardMask any;
    any.SetMasks(maskText + ";*");
    if (!any.Matches(name))
        fuzz::Violated("a mask list ending in \"*\" does not match \"" + name + "\"");
    return 0;
}
