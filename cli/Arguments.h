#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace quiver::cli {

// Wrong usage of the tool: the message goes to standard error and the exit status is 2.
class EUsageError : public std::runtime_error {
public:
    explicit EUsageError(const std::string& message) : std::runtime_error(message) {}
};

// An option a command accepts.
struct TOption {
    const char* Long;   // "--json"
    const char* Short;  // "-C", or nullptr
    bool TakesValue;
};

// One command's arguments. Options may stand anywhere among the operands; "--" ends
// them, so an entry name or mask that starts with "-" can still be given.
class TArguments {
public:
    TArguments(const std::vector<std::string>& args, const std::vector<TOption>& options);

    bool HelpAsked() const { return FHelpAsked; }
    bool Has(const char* longName) const;
    // The value given last for the option, or nullptr.
    const std::string* Value(const char* longName) const;
    const std::vector<std::string>& Operands() const { return FOperands; }
    const std::string& Operand(std::size_t i) const { return FOperands[i]; }

    // Fails with a usage error unless the operand count lies in [min, max].
    void RequireOperands(std::size_t min, std::size_t max = static_cast<std::size_t>(-1)) const;

private:
    struct TGiven {
        const char* Long;
        std::string Value;
    };
    std::vector<TGiven> FGiven;
    std::vector<std::string> FOperands;
    bool FHelpAsked = false;
};

}  // namespace quiver::cli
