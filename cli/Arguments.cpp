/*
 * Splits one command's words into options and operands in a single left-to-right pass, checking
 * each option against the table the command hands in. The constructor does the parsing and throws
 * EUsageError at the first bad option; the queries afterwards read what it stored and change
 * nothing. Options are filed under their long name, so a value given with -C is found by asking
 * for --directory.
 */
#include "cli/Arguments.h"

#include <cstring>

namespace quiver::cli {

namespace {

const TOption* FindOption(const std::vector<TOption>& options, const std::string& name)
{
    for (const TOption& option : options)
        if (name == option.Long || (option.Short != nullptr && name == option.Short))
            return &option;
    return nullptr;
}

}  // namespace

TArguments::TArguments(const std::vector<std::string>& args, const std::vector<TOption>& options)
{
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is too short to be an option and counts as an operand.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            FOperands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            FHelpAsked = true;
            continue;
        }
        std::string name = arg;
        std::string value;
        bool hasValue = false;
        if (arg.compare(0, 2, "--") == 0) {
            std::size_t equals = arg.find('=');
            if (equals != std::string::npos) {
                name = arg.substr(0, equals);
                value = arg.substr(equals + 1);
                hasValue = true;
            }
        } else if (arg.size() > 2) {
            // "-Cdir": a short option with its value attached.
            name = arg.substr(0, 2);
            value = arg.substr(2);
            hasValue = true;
        }
        const TOption* option = FindOption(options, name);
        if (option == nullptr)
            throw EUsageError("unknown option " + (hasValue && name.size() == 2 ? arg : name));
        if (option->TakesValue && !hasValue) {
            if (i + 1 >= args.size())
                throw EUsageError("option " + name + " needs a value");
            // The next word is taken whatever it looks like: in "-C --help" the value is "--help"
            // and no help is asked for.
            value = args[++i];
        } else if (!option->TakesValue && hasValue) {
            throw EUsageError("option " + std::string(option->Long) + " takes no value");
        }
        FGiven.push_back({option->Long, value});
    }
}

bool TArguments::Has(const char* longName) const
{
    return Value(longName) != nullptr;
}

const std::string* TArguments::Value(const char* longName) const
{
    // Names are compared as text, since a caller's literal need not share the table's address.
    for (std::size_t i = FGiven.size(); i > 0; --i)
        if (std::strcmp(FGiven[i - 1].Long, longName) == 0)
            return &FGiven[i - 1].Value;
    return nullptr;
}

void TArguments::RequireOperands(std::size_t min, std::size_t max) const
{
    if (FOperands.size() < min)
        throw EUsageError("missing operand");
    // FOperands[max] is the first one too many: with max 1 and two operands, the second.
    if (FOperands.size() > max)
        throw EUsageError("unexpected operand '" + FOperands[max] + "'");
}

}  // namespace quiver::cli
