/*
 * Turns the rows of ContainerKinds() into text: a dialog filter, sentences, menu entries, filled
 * templates and a MIME package. The usual path is to walk the table, gather strings through
 * AddOnce where repeats must collapse, and glue them with Joined, so the order of the rows decides
 * the order of the output unless a function sorts. The template functions end in ReplaceAll, which
 * throws when its placeholder is missing. No state is kept between calls here.
 */
#include "containers/KindTexts.h"

#include "containers/Errors.h"
#include "containers/NameCompare.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace quiver {

namespace {

// A linear search rather than a set, so the list keeps the order in which items were first met.
void AddOnce(std::vector<std::string>& list, const std::string& item)
{
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

// The last separator takes the place of the usual one: with ", " and " and ", three items give "A,
// B and C", two give "A and B", one stands alone and none gives an empty string.
std::string Joined(const std::vector<std::string>& items, const std::string& separator,
                   const std::string& lastSeparator)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += i + 1 == items.size() ? lastSeparator : separator;
        text += items[i];
    }
    return text;
}

std::vector<std::string> Patterns(const std::vector<std::string>& extensions)
{
    std::vector<std::string> patterns;
    for (const std::string& extension : extensions)
        patterns.push_back("*" + extension);
    return patterns;
}

std::string ReplaceAll(std::string text, std::string_view placeholder, const std::string& value)
{
    bool found = false;
    // The search resumes behind the inserted value, so a value that itself held the placeholder
    // would not be expanded again without end.
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
        found = true;
    }
    // A template that lost its placeholder raises an error instead of passing through unchanged.
    if (!found)
        throw EQuiverError("the template holds no " + std::string(placeholder));
    return text;
}

// A signature as a shared-mime-info string match writes it: "GOB\n", "GOB\x20".
std::string MagicValue(const char* signature)
{
    std::string value;
    // Exactly four bytes are read and a NUL does not end them, so signature must point to at least
    // four readable bytes.
    for (std::size_t i = 0; i < 4; ++i) {
        // As unsigned char, byte 0x80 becomes \x80; a negative char would widen to a negative int
        // and print as \xffffff80.
        const unsigned char c = static_cast<unsigned char>(signature[i]);
        // Spaces, control and high bytes, the backslash and the characters special to XML take the
        // hex form, so & becomes \x26 and the result can stand in an attribute as it is.
        if (c == '\n') {
            value += "\\n";
        } else if (c > ' ' && c < 0x7F && c != '<' && c != '>' && c != '&' && c != '"' && c != '\\') {
            value += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            value += escaped;
        }
    }
    return value;
}

// The name a MIME type shows in short: the kind's name up to its first space ("GOB").
std::string Acronym(const TContainerKindInfo& kind)
{
    std::string_view name = kind.Name;
    // Without a space find gives npos, and substr then takes the whole name.
    return std::string(name.substr(0, name.find(' ')));
}

}  // namespace

std::string OpenDialogFilter()
{
    // The dialog's own text for the first six kinds, as users know it; the families of
    // later rows follow, each with its extensions.
    std::string filter = "All Files(*.*)|*.*|All Container Files|*.lfd;*.gob;*.wad;*.lab; *.goo;*.pak|"
                         "Outlaws containers(*.lab)|*.lab|DF containers (*.gob;*.lfd)|*.gob;*.lfd|"
                         "JK containers (*.gob;*.goo)|*.gob;*.goo|Doom containers (*.wad)|*.wad|"
                         "Quake containers (*.pak)|*.pak";
    std::vector<std::string> families;
    std::vector<std::vector<std::string>> familyExtensions;
    for (const TContainerKindInfo& kind : ContainerKinds()) {
        // This searches the fixed text alone, since filter does not grow until the last loop. The
        // leading bar ties a match to the start of a field, and both forms are needed because
        // "Outlaws containers(" has no space before its bracket.
        if (filter.find(std::string("|") + kind.Family + " (") != std::string::npos ||
            filter.find(std::string("|") + kind.Family + "(") != std::string::npos)
            continue;
        // An index into two parallel lists; when it equals families.size() the family is new, and
        // both lists must grow together to keep it valid.
        const auto family =
            static_cast<std::size_t>(std::find(families.begin(), families.end(), kind.Family) - families.begin());
        if (family == families.size()) {
            families.push_back(kind.Family);
            familyExtensions.emplace_back();
        }
        for (const char* extension : kind.Extensions)
            AddOnce(familyExtensions[family], extension);
    }
    for (std::size_t i = 0; i < families.size(); ++i) {
        std::string patterns = Joined(Patterns(familyExtensions[i]), ";", ";");
        // The patterns go in twice, as part of the label and as the filter itself: family X with
        // .a and .b adds "|X (*.a;*.b)|*.a;*.b".
        filter += "|" + families[i] + " (" + patterns + ")|" + patterns;
    }
    return filter;
}

std::vector<std::string> AssociatedExtensions()
{
    std::vector<std::string> extensions;
    for (const TContainerKindInfo& kind : ContainerKinds())
        for (const char* extension : kind.Extensions)
            AddOnce(extensions, extension);
    std::sort(extensions.begin(), extensions.end());
    return extensions;
}

std::string AssociatedExtensionsText()
{
    std::vector<std::string> extensions = AssociatedExtensions();
    for (std::string& extension : extensions)
        extension = UpperCaseAscii(extension);
    return Joined(extensions, ", ", " and ");
}

std::string KindNamesText(const std::function<bool(const TContainerKindInfo&)>& keep, const std::string& lastSeparator)
{
    // An empty keep is tested before it is called, because calling an empty std::function throws.
    std::vector<std::string> names;
    for (const TContainerKindInfo& kind : ContainerKinds())
        if (!keep || keep(kind))
            AddOnce(names, kind.Name);
    return Joined(names, ", ", lastSeparator);
}

std::string KindsByGameText()
{
    std::vector<std::string> games;
    for (const TContainerKindInfo& kind : ContainerKinds())
        AddOnce(games, kind.Game);
    std::vector<std::string> parts;
    for (const std::string& game : games) {
        // One pass per game gathers its kinds even where their rows lie apart. Repeats collapse
        // within a game only, so a name shared by two games appears under both.
        std::string names = KindNamesText([&game](const TContainerKindInfo& kind) { return kind.Game == game; },
                                          " and ");
        parts.push_back(names + " (" + game + ")");
    }
    return Joined(parts, ", ", " and ");
}

std::vector<TNewContainerEntry> NewContainerEntries()
{
    std::vector<TNewContainerEntry> entries;
    // A row needs the creator to be writable at all, and both texts because a std::string must not
    // be built from a null pointer.
    for (const TContainerKindInfo& kind : ContainerKinds())
        if (kind.Creator != nullptr && kind.NewCaption != nullptr && kind.NewAction != nullptr)
            entries.push_back({kind.NewCaption, kind.NewAction, kind.Kind});
    // Stable, so rows with the same NewPlace keep their table order. The lookups are dereferenced
    // unchecked, which relies on FindContainerKind finding the kinds just read from the table.
    std::stable_sort(entries.begin(), entries.end(), [](const TNewContainerEntry& a, const TNewContainerEntry& b) {
        return FindContainerKind(a.Kind)->NewPlace < FindContainerKind(b.Kind)->NewPlace;
    });
    return entries;
}

std::string DesktopEntry(std::string templateText)
{
    std::vector<std::string> keywords;
    // extension + 1 steps over the leading dot: ".gob" gives "GOB".
    for (const TContainerKindInfo& kind : ContainerKinds())
        for (const char* extension : kind.Extensions)
            AddOnce(keywords, UpperCaseAscii(std::string(extension + 1)));
    // The added semicolon closes the last item too. The text then goes through OfferedTypesEntry,
    // so the template must hold both placeholders.
    templateText = ReplaceAll(std::move(templateText), "@KEYWORDS@", Joined(keywords, ";", ";") + ";");
    return OfferedTypesEntry(std::move(templateText));
}

std::string OfferedTypesEntry(std::string templateText)
{
    std::vector<std::string> types;
    for (const TContainerKindInfo& kind : ContainerKinds())
        AddOnce(types, kind.MimeType);
    return ReplaceAll(std::move(templateText), "@MIME_TYPES@", Joined(types, ";", ";") + ";");
}

std::string MimePackage()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!-- The container kinds Quiver opens. Some keep the type names that\n"
                      "     shared-mime-info already gives them, so other programs still recognise them. -->\n"
                      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    std::vector<std::string> done;
    const std::vector<TContainerKindInfo>& kinds = ContainerKinds();
    for (const TContainerKindInfo& first : kinds) {
        // A type is written whole at its first row, which alone supplies the comment and acronym;
        // its later rows are gathered by the inner loop and skipped here.
        if (std::find(done.begin(), done.end(), first.MimeType) != done.end())
            continue;
        done.push_back(first.MimeType);
        // The family is a plural, the comment a singular: "DF containers" becomes "DF container".
        // back() needs the test for an empty string.
        std::string family = first.Family;
        if (!family.empty() && family.back() == 's')
            family.pop_back();
        xml += "  <mime-type type=\"" + std::string(first.MimeType) + "\">\n";
        xml += "    <comment>" + family + "</comment>\n";
        xml += "    <acronym>" + Acronym(first) + "</acronym>\n";
        xml += "    <generic-icon name=\"package-x-generic\"/>\n";
        std::vector<std::string> globs;
        std::vector<std::string> signatures;
        int globWeight = 0;
        int magicPriority = 0;
        for (const TContainerKindInfo& kind : kinds) {
            // The view makes this a comparison of the text, not of pointers.
            if (std::string_view(kind.MimeType) != first.MimeType)
                continue;
            for (const char* extension : kind.Extensions)
                AddOnce(globs, extension);
            for (const char* signature : {kind.Signature, kind.AltSignature})
                if (signature != nullptr)
                    AddOnce(signatures, MagicValue(signature));
            // Rows sharing a type settle on the highest value: weights 0 and 60 give 60.
            globWeight = std::max(globWeight, kind.GlobWeight);
            magicPriority = std::max(magicPriority, kind.MagicPriority);
        }
        // Zero stands for no weight set, and the attribute is then left out; the magic priority
        // works the same way.
        const std::string weight = globWeight > 0 ? " weight=\"" + std::to_string(globWeight) + "\"" : "";
        for (const std::string& glob : globs)
            xml += "    <glob pattern=\"*" + glob + "\"" + weight + "/>\n";
        // A type whose rows have no signature gets no magic element and is described by its globs
        // alone.
        if (!signatures.empty()) {
            xml += magicPriority > 0 ? "    <magic priority=\"" + std::to_string(magicPriority) + "\">\n"
                                     : std::string("    <magic>\n");
            for (const std::string& signature : signatures)
                xml += "      <match type=\"string\" offset=\"0\" value=\"" + signature + "\"/>\n";
            xml += "    </magic>\n";
        }
        xml += "  </mime-type>\n";
    }
    return xml + "</mime-info>\n";
}

std::string CompletionScript(std::string templateText)
{
    std::vector<std::string> names;
    // Kinds without a CliName are left out, and the rest keep table order.
    for (const TContainerKindInfo& kind : ContainerKinds())
        if (kind.CliName != nullptr)
            names.push_back(kind.CliName);
    return ReplaceAll(std::move(templateText), "@NEW_KINDS@", Joined(names, " ", " "));
}

}  // namespace quiver
