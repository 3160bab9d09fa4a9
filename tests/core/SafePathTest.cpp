/*
 * Checks how the name of an archive entry becomes a list of path components, and how a file is
 * then created from such a list below a target directory. UnsafeEntryNameReason gives its verdict
 * as text, empty for an acceptable name; SafeExtractPath throws EQuiverError where that text is
 * not empty and otherwise returns the components. TDiskFile::CreateBelow takes components of that
 * form, makes the directories that are missing and refuses to go through a symbolic link. The name
 * tests need no disk, while the CreateBelow tests run in temporary directories and read the
 * results back by path.
 */
#include "containers/SafePath.h"
#include "containers/Errors.h"
#include "containers/Streams.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quiver {
namespace {

using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

TEST(SafeExtractPath, RefusesEveryNameThatCouldLeaveTheTarget)
{
    struct Case {
        std::string Name;
        // When true, a backslash separates components. When false, it is an ordinary character of
        // one single name, which the Windows rules then refuse for the backslash itself.
        bool HasDirs;
        TPathRules Rules;
        const char* Reason;  // "" when the name is safe
    };
    const auto posix = TPathRules::Posix;
    const auto windows = TPathRules::Windows;
    // Where a name breaks several rules, the text also pins which one is reported: "a/../../x" is
    // refused for its slash and not for "..", and "\etc\passwd" as absolute and not for an empty
    // first component. A device name is matched without regard to case on the part before the dot,
    // less trailing blanks, so "lpt1 .x" is caught, while "CONSOLE" and "COM10" pass because the
    // whole part has to match.
    const Case cases[] = {
        {"readme.txt", false, posix, ""},
        {"VILE\\1", false, posix, ""},
        {"maps\\e1m1.bsp", true, posix, ""},
        {"a\\b\\c", true, windows, ""},
        {"...", true, posix, ""},
        {"", false, posix, "the name is empty"},
        {"", true, posix, "the name is empty"},
        {".", false, posix, "the name has a \".\" component"},
        {"..", false, posix, "the name has a \"..\" component"},
        {"..", true, posix, "the name has a \"..\" component"},
        {"..\\x", true, posix, "the name has a \"..\" component"},
        {"a\\..\\..\\x", true, posix, "the name has a \"..\" component"},
        {"a\\.\\x", true, posix, "the name has a \".\" component"},
        {"\\etc\\passwd", true, posix, "the name is absolute"},
        {"a\\\\b", true, posix, "the name has an empty component"},
        {"a\\", true, posix, "the name has an empty component"},
        {"/etc/passwd", false, posix, "the name holds a \"/\""},
        {"../x", false, posix, "the name holds a \"/\""},
        {"a/../../x", true, posix, "the name holds a \"/\""},
        {std::string("a\0b", 3), false, posix, "the name holds a NUL byte"},
        {"VILE\\1", false, windows, "the name holds a \"\\\""},
        {"C:", true, posix, ""},
        {"C:\\x", true, windows, "the name holds a \":\""},
        {"x:stream", false, windows, "the name holds a \":\""},
        {"con", false, windows, "\"con\" is a device name on Windows"},
        {"dir\\NUL.txt", true, windows, "\"NUL.txt\" is a device name on Windows"},
        {"lpt1 .x", false, windows, "\"lpt1 .x\" is a device name on Windows"},
        {"COM9", false, windows, "\"COM9\" is a device name on Windows"},
        {"CONSOLE", false, windows, ""},
        {"COM10", false, windows, ""},
        {"con", false, posix, ""},
        {"...", true, windows, "a component of the name ends in a dot or a blank"},
        {"a \\b", true, windows, "a component of the name ends in a dot or a blank"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnsafeEntryNameReason(c.Name, c.HasDirs, c.Rules), c.Reason) << PrintableName(c.Name);
        // The two functions must agree, so a name with a reason has to throw as well. What an
        // accepted name is split into is left to the next test.
        if (*c.Reason != '\0') {
            EXPECT_THROW(SafeExtractPath(c.Name, c.HasDirs, c.Rules), EQuiverError) << PrintableName(c.Name);
        }
    }
}

TEST(SafeExtractPath, SplitsOnBackslashOnlyWhenTheKindHasDirectories)
{
    EXPECT_EQ(SafeExtractPath("maps\\x\\e1m1.bsp", true, TPathRules::Posix),
              (std::vector<std::string>{"maps", "x", "e1m1.bsp"}));
    EXPECT_EQ(SafeExtractPath("VILE\\1", false, TPathRules::Posix), (std::vector<std::string>{"VILE\\1"}));
}

TEST(SafeExtractPath, TheMessageNamesTheEntryPrintably)
{
    try {
        // The length 8 is given because the final NUL belongs to the name: two dots, a backslash,
        // ESC, "[2J" and the NUL. The name has a ".." component too, but the NUL is what gets
        // reported. In the expected text the name's own backslash stays single; the one after it
        // begins the escape \x1B.
        SafeExtractPath(std::string("..\\\x1b[2J\0", 8), true, TPathRules::Posix);
        FAIL();
    } catch (const EQuiverError& error) {
        EXPECT_STREQ(error.what(), "Refused to extract \"..\\\\x1B[2J\\x00\": the name holds a NUL byte");
    }
}

TEST(SafeExtractPath, AReasonThatQuotesTheNameQuotesItPrintably)
{
    try {
        // "CON" before the dot makes this a device name. The message holds the name twice, as the
        // entry and inside the reason, so escaping only the first would still let the ESC byte
        // through.
        SafeExtractPath("CON.\x1b[2J", false, TPathRules::Windows);
        FAIL();
    } catch (const EQuiverError& error) {
        EXPECT_STREQ(error.what(), "Refused to extract \"CON.\\x1B[2J\": \"CON.\\x1B[2J\" is a device name on Windows");
    }
}

TEST(CreateBelow, MakesTheDirectoriesAndRespectsExistingFiles)
{
    TTempDir dir;
    {
        // The inner block closes the file, so that the three bytes are on disk before they are
        // read back by path.
        auto file = TDiskFile::CreateBelow(dir.Path().string(), {"a", "b", "c.txt"}, false);
        ASSERT_TRUE(file);
        file->Fwrite("new", 3);
    }
    EXPECT_EQ(ReadFile(dir.File("a/b/c.txt")), "new");
    // An existing file without overwrite is reported by a null pointer and not by an exception, so
    // a caller has to test the result before using it.
    EXPECT_EQ(TDiskFile::CreateBelow(dir.Path().string(), {"a", "b", "c.txt"}, false), nullptr);
    EXPECT_EQ(ReadFile(dir.File("a/b/c.txt")), "new") << "an existing file is left alone";
    EXPECT_TRUE(TDiskFile::CreateBelow(dir.Path().string(), {"a", "b", "c.txt"}, true));
    EXPECT_EQ(ReadFile(dir.File("a/b/c.txt")), "") << "overwrite truncates";
    try {
        // Overwrite concerns the last component alone: c.txt in the middle of the path is neither
        // deleted nor replaced by a directory.
        TDiskFile::CreateBelow(dir.Path().string(), {"a", "b", "c.txt", "d"}, true);
        FAIL() << "a file stands where a directory should";
    } catch (const EQuiverError& error) {
        EXPECT_EQ(error.what(), (dir.Path() / "a" / "b" / "c.txt").string() + " is a file, not a directory");
    }
}

#ifndef _WIN32
TEST(CreateBelow, NeverFollowsASymbolicLink)
{
    TTempDir target;
    TTempDir outside;
    WriteFile(outside.File("victim"), "keep");
    std::filesystem::create_directory_symlink(outside.Path(), target.Path() / "linkdir");
    std::filesystem::create_symlink(outside.File("victim"), target.Path() / "linkfile");
    // The three ways to meet a link: through a linked directory to a file that exists, through it
    // to a file that would be new, and a link as the last component.
    const std::vector<std::string> cases[] = {{"linkdir", "victim"}, {"linkdir", "fresh"}, {"linkfile"}};
    for (const auto& components : cases) {
        for (bool overwrite : {false, true}) {
            try {
                // Both a null result and the exception that names the link are accepted; a
                // returned file fails the test, since it would have been opened through the link.
                auto file = TDiskFile::CreateBelow(target.Path().string(), components, overwrite);
                // Without overwrite an existing link is simply an existing file.
                EXPECT_FALSE(file) << components.back();
            } catch (const EQuiverError& error) {
                EXPECT_NE(std::string(error.what()).find("is a symbolic link; it is not followed"), std::string::npos)
                    << error.what();
            }
        }
    }
    // Checked after all six attempts: a followed link would have truncated the victim or left a
    // new file in the outside directory.
    EXPECT_EQ(ReadFile(outside.File("victim")), "keep");
    EXPECT_FALSE(std::filesystem::exists(outside.Path() / "fresh"));
}
#endif

}  // namespace
}  // namespace quiver
