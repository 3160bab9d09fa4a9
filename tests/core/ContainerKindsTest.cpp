// The table of kinds is what the rest of the program believes about each kind: a
// container that the kind's own writer made must open as that kind, with the row's flags.

#include "containers/ContainerKinds.h"
#include "containers/Errors.h"
#include "containers/KindTexts.h"
#include "containers/NameCompare.h"
#include "containers/Opener.h"
#include "support/ContainerBytes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

namespace quiver {
namespace {

using test::TTempDir;

// The parameter is one row of the table, so each TEST_P below runs once per row.
class ContainerKindRow : public ::testing::TestWithParam<TContainerKindInfo> {};

TEST_P(ContainerKindRow, AFreshContainerOpensAsItsKindWithTheRowsFlags)
{
    const TContainerKindInfo& row = GetParam();
    TTempDir dir;
    // Every kind is written, as the window and quiver-cli name new containers of it.
    ASSERT_NE(row.Creator, nullptr) << row.Name;
    // Must stop the test here, since building the path from a null extension would be undefined
    // behaviour.
    ASSERT_NE(row.DefaultExt, nullptr);
    const std::string path = dir.File(std::string("fresh.") + row.DefaultExt);
    test::WriteFile(dir.File("a.txt"), "abc");
    {
        // The names go to PrepareHeader before any data is added, and Finish comes last. The
        // braces destroy the creator and the source before the container is opened again.
        std::unique_ptr<TContainerCreator> creator = row.Creator(path);
        creator->PrepareHeader({"a.txt"});
        std::unique_ptr<TDiskFile> source = TDiskFile::Create(dir.File("a.txt"));
        creator->AddFile(*source);
        creator->Finish();
    }

    // Only the path is passed, so the kind has to be found from the file itself and can be checked
    // against the row.
    std::unique_ptr<TContainerFile> container = CreateContainer(path);
    EXPECT_EQ(container->Kind(), row.Kind);
    EXPECT_EQ(container->HasDirs(), row.HasDirs);
    EXPECT_EQ(container->CanRename(), row.CanRename);
    ASSERT_EQ(container->Files().Count(), 1u);
    EXPECT_EQ(container->Files().Info(0)->Size, 3);
}

TEST_P(ContainerKindRow, WritableKindsAreOfferedByEveryFrontEnd)
{
    const TContainerKindInfo& row = GetParam();
    // A row with a creator needs all six texts. A row without one must lack at least one of them,
    // or it would count as offered.
    bool offered = row.CliName != nullptr && row.CliDescription != nullptr && row.NewAction != nullptr &&
                   row.DefaultExt != nullptr && row.DefaultFileName != nullptr && row.SaveFilter != nullptr;
    EXPECT_EQ(offered, row.Creator != nullptr) << row.Name;
}

TEST_P(ContainerKindRow, TheNameLengthIsTheLongestNameTheWriterStores)
{
    const TContainerKindInfo& row = GetParam();
    // A NameLength of 0 means that the kind sets no limit.
    if (row.Creator == nullptr || row.NameLength == 0)
        GTEST_SKIP() << row.Name << " names have no limit";
    // Of a name of letters and one that ends in ".txt" (which a kind may drop, or needs to
    // reach its longest), the longest stored name is the limit, and a name one character
    // longer is refused or cut.
    for (std::size_t length : {row.NameLength, row.NameLength + 1}) {
        SCOPED_TRACE(length);
        std::size_t longest = 0;
        // With a limit of 8 the names are eight letters and "nnnn.txt", then nine letters and
        // "nnnnn.txt". The subtraction is unsigned, so a limit other than 0 must be at least 4.
        for (const std::string& name : {std::string(length, 'n'), std::string(length - 4, 'n') + ".txt"}) {
            // Each name gets an output and a creator of its own, so a refused name leaves nothing
            // behind for the next.
            TMemoryFile output("limit");
            auto creator = row.Creator(output);
            try {
                const std::string stored = creator->ValidateName(name);
                creator->PrepareHeader({name});
                // Reached only if both calls accepted the name, so a refused one does not count as
                // stored. A refusal is expected at one above the limit and fails the test at the
                // limit.
                longest = std::max(longest, stored.size());
            } catch (const EQuiverError&) {
                EXPECT_GT(length, row.NameLength) << name << " was refused";
            }
        }
        // At the limit it is enough that one of the two names is stored in full. Above it, longest
        // may be anything up to the limit, including 0 when both names were refused.
        if (length == row.NameLength)
            EXPECT_EQ(longest, row.NameLength) << "the longest name was cut";
        else
            EXPECT_LE(longest, row.NameLength);
    }
}

TEST_P(ContainerKindRow, TheDesktopAndTheFrontEndsOfferTheRowsFiles)
{
    const TContainerKindInfo& row = GetParam();
    ASSERT_NE(row.MimeType, nullptr);
    ASSERT_FALSE(row.Extensions.empty());
    const std::string filter = OpenDialogFilter();
    const std::string mime = MimePackage();
    const std::vector<std::string> associated = AssociatedExtensions();
    // The bar in front makes the family match only where a field of the filter begins, not in the
    // middle of another text.
    EXPECT_NE(filter.find("|" + std::string(row.Family)), std::string::npos) << filter;
    EXPECT_NE(mime.find("<mime-type type=\"" + std::string(row.MimeType) + "\">"), std::string::npos);
    for (const char* extension : row.Extensions) {
        EXPECT_NE(filter.find(std::string("*") + extension), std::string::npos) << extension;
        EXPECT_NE(mime.find(std::string("<glob pattern=\"*") + extension + "\""), std::string::npos) << extension;
        EXPECT_NE(std::find(associated.begin(), associated.end(), extension), associated.end()) << extension;
    }
    // A signature whose fourth character is a blank or a control character is not looked for. The
    // test reads index 3, so a signature needs at least three characters before its terminator.
    for (const char* signature : {row.Signature, row.AltSignature})
        if (signature != nullptr && signature[3] > ' ')
            EXPECT_NE(mime.find(std::string("value=\"") + signature + "\""), std::string::npos) << signature;
    // The blanks on both sides make the name match as a whole word, and the template keeps one
    // next to each bracket so that the first and last names match too.
    if (row.CliName != nullptr)
        EXPECT_NE(CompletionScript("[ @NEW_KINDS@ ]").find(std::string(" ") + row.CliName + " "), std::string::npos);
}

TEST(KindTexts, EveryNewContainerEntryHasAMnemonicOfItsOwn)
{
    std::set<char> mnemonics;
    std::size_t writable = 0;
    // Adds 1 for each row with a creator, giving the number of entries the menu must have.
    for (const TContainerKindInfo& kind : ContainerKinds())
        writable += kind.Creator != nullptr;
    const std::vector<TNewContainerEntry> entries = NewContainerEntries();
    ASSERT_EQ(entries.size(), writable);
    for (const TNewContainerEntry& entry : entries) {
        const std::size_t amp = entry.Caption.find('&');
        // Without this stop a missing mark would be npos, and npos + 1 wraps to 0, which would
        // take the caption's first letter as its mnemonic.
        ASSERT_NE(amp, std::string::npos) << entry.Caption;
        ASSERT_LT(amp + 1, entry.Caption.size()) << entry.Caption;
        // insert reports false for a letter already in the set. Folding the case makes G and g
        // clash.
        EXPECT_TRUE(mnemonics.insert(FoldCase(entry.Caption[amp + 1])).second) << entry.Caption;
    }
}

TEST(KindTexts, TheDataFilesAreMadeFromTheirTemplates)
{
    // The x placed right after the placeholder shows that the keyword list ends in a semicolon, so
    // that text following it becomes an entry of its own.
    const std::string entry = DesktopEntry("Keywords=@KEYWORDS@x;\nMimeType=@MIME_TYPES@\n");
    EXPECT_EQ(entry.find('@'), std::string::npos) << entry;
    EXPECT_NE(entry.find("Keywords=GOB;"), std::string::npos) << entry;
    EXPECT_NE(entry.find(";x;\n"), std::string::npos) << entry;
    // Each type once, however many rows share it.
    const std::string types = entry.substr(entry.find("MimeType="));
    for (const TContainerKindInfo& kind : ContainerKinds()) {
        const std::string type = std::string(kind.MimeType) + ";";
        // The first and the last find agree when the type does not occur twice. The semicolon
        // keeps a type from matching the beginning of a longer one.
        EXPECT_EQ(types.find(type), types.rfind(type)) << type;
    }
    // A template without its placeholder is an error rather than being returned unchanged.
    EXPECT_THROW(CompletionScript("no placeholder"), EQuiverError);
    EXPECT_NE(AssociatedExtensionsText().find(" and ."), std::string::npos) << AssociatedExtensionsText();
}

std::string RowName(const ::testing::TestParamInfo<TContainerKindInfo>& info)
{
    // GoogleTest allows only letters, digits and underscores here and wants each name once, so the
    // number of the kind is used instead of its display name.
    return std::string("Kind") + std::to_string(static_cast<int>(info.param.Kind));
}

// The rows are taken from the table itself, so a new row is tested without a change here.
INSTANTIATE_TEST_SUITE_P(EveryRow, ContainerKindRow, ::testing::ValuesIn(ContainerKinds()), RowName);

}  // namespace
}  // namespace quiver
