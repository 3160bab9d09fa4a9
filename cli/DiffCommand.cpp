// quiver-cli diff: what differs between two containers, or a container and a folder.

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "cli/EntryFilter.h"
#include "containers/Compare.h"

namespace quiver::cli {

namespace {

// Prints the differences between two sides, one record each, as tab-separated lines or as a JSON
// array. RunDiff opens both sides, has CompareSides build the whole list, and then prints it in
// one pass. A difference holds only indexes, so names and sizes are looked up in the sides while
// printing, and both sides must stay open until the end. The exit status depends on the masks
// first and on the list second.
const char* ChangeWord(TDifferenceKind kind)
{
    switch (kind) {
    case dkOnlyInA: return "only-in-a";
    case dkOnlyInB: return "only-in-b";
    case dkChanged: return "changed";
    case dkMoved: return "moved";
    }
    return "";
}

// npos marks the side that lacks the entry, and becomes null in the JSON record.
void PutNumber(TOutput& out, std::size_t value)
{
    if (value == TDifference::npos)
        out << "null";
    else
        out << static_cast<std::int64_t>(value);
}

}  // namespace

int RunDiff(TCommandContext& context)
{
    const TArguments& args = context.Args;
    args.RequireOperands(2);
    const std::string& pathA = args.Operand(0);
    const std::string& pathB = args.Operand(1);
    bool folderA = DirectoryExists(pathA);
    bool folderB = DirectoryExists(pathB);
    // Opening a side needs to know whether the other one is a folder, so both paths are tested
    // before either is opened.
    std::unique_ptr<TCompareSide> a = CompareSide(pathA, folderB);
    std::unique_ptr<TCompareSide> b = CompareSide(pathB, folderA);
    for (const TCompareSide* side : {a.get(), b.get()})
        if (side->Container() != nullptr)
            context.NoteDamage(*side->Container());

    // The operands after the two paths are the masks. The Selected callback refers to this filter,
    // which also remembers the masks that matched nothing for the check at the end.
    TEntryFilter filter({args.Operands().begin() + 2, args.Operands().end()});
    TCompareOptions options;
    options.Content = args.Has("--content");
    options.Selected = [&filter](std::string_view name) { return filter.Matches(name); };
    options.Progress = [&context](std::size_t done, std::size_t total) {
        // The first call carries done == 1, so it both starts the line and counts the first entry.
        if (done == 1)
            context.Progress.Begin("Comparing entries...", static_cast<std::int64_t>(total));
        context.Progress.Advance();
    };
    std::vector<TDifference> differences = CompareSides(*a, *b, options);
    context.Progress.End();

    bool json = args.Has("--json");
    TOutput& out = context.Out;
    bool first = true;
    for (const TDifference& difference : differences) {
        bool inA = difference.IndexA != TDifference::npos;
        bool inB = difference.IndexB != TDifference::npos;
        // An entry found on both sides is printed under its name in A.
        std::string_view name = inA ? a->Name(difference.IndexA) : b->Name(difference.IndexB);
        if (json) {
            // The separator goes before each record: the first one opens the array and later ones
            // follow a comma. The closing text below relies on this, since with no records the
            // bracket was never opened and "[]" is written whole.
            out << (first ? "[\n" : ",\n") << "{\"change\": \"" << ChangeWord(difference.Kind)
                << "\", \"name\": " << JsonString(name) << ", \"index_a\": ";
            PutNumber(out, difference.IndexA);
            out << ", \"index_b\": ";
            PutNumber(out, difference.IndexB);
            out << ", \"size_a\": ";
            if (inA)
                out << a->Size(difference.IndexA);
            else
                out << "null";
            out << ", \"size_b\": ";
            if (inB)
                out << b->Size(difference.IndexB);
            else
                out << "null";
            if (options.Content) {
                // With --content both hash keys are present in each record, null where nothing was
                // hashed.
                if (difference.Hashed)
                    out << ", \"sha256_a\": \"" << HexText(difference.HashA) << "\", \"sha256_b\": \""
                        << HexText(difference.HashB) << '"';
                else
                    out << ", \"sha256_a\": null, \"sha256_b\": null";
            }
            out << '}';
        } else {
            (out << ChangeWord(difference.Kind) << '\t').PutPlainName(name);
            // The columns after the name depend on the change: one size, two sizes with optional
            // hashes, or two positions.
            switch (difference.Kind) {
            case dkOnlyInA: out << '\t' << a->Size(difference.IndexA); break;
            case dkOnlyInB: out << '\t' << b->Size(difference.IndexB); break;
            case dkChanged:
                out << '\t' << a->Size(difference.IndexA) << '\t' << b->Size(difference.IndexB);
                if (difference.Hashed)
                    out << '\t' << HexText(difference.HashA) << '\t' << HexText(difference.HashB);
                break;
            case dkMoved:
                out << '\t' << static_cast<std::int64_t>(difference.IndexA) << '\t'
                    << static_cast<std::int64_t>(difference.IndexB);
                break;
            }
            out << '\n';
        }
        first = false;
    }
    if (json)
        out << (first ? "[]\n" : "\n]\n");

    // A mask that selects nothing on either side most likely holds a typing error, and
    // "equal" would then say nothing about what was meant.
    std::vector<std::string> unmatched = filter.Unmatched();
    for (const std::string& mask : unmatched)
        context.Report("No entry matches " + mask);
    // This outranks the result: a run that printed differences still ends with 2 if one mask
    // matched nothing.
    if (!unmatched.empty())
        return esUsage;
    return differences.empty() ? esSuccess : esFailure;
}

}  // namespace quiver::cli
