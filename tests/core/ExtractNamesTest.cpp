/*
 * Table-driven tests of how names that would collide on disk are numbered apart. TExtractNames is
 * built from a complete file list and then asked for the name at each position, while
 * TExtractedPaths takes one path after another and rewrites it in place, so the order of the
 * claims decides which path gets the number. In both, a test gathers the results in input order
 * and compares them as one list, so a number on the wrong entry fails too.
 */
#include "containers/ExtractNames.h"

#include <gtest/gtest.h>

#include <memory>

namespace quiver {
namespace {

// Adds the names in order, so that position i in the list belongs to names[i]; the zeros are the
// same for each entry because only the names matter here.
void Fill(TFileList& files, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        files.Add(name, 0, 0);
}

TEST(ExtractNames, EveryEntryGetsANameOfItsOwn)
{
    struct Case {
        std::vector<std::string> Names;
        // Whether "\" separates directories, which decides where a name's extension can begin and
        // so where the number goes.
        bool HasDirs;
        std::vector<std::string> Expected;
    };
    // The first holder keeps its name and later ones count up across spellings: "a.txt", "A.TXT",
    // "a.txt" share one count and give "A~1.TXT" and "a~2.txt". A name that already ends in a
    // number gets a further one, "x~1~1".
    const Case cases[] = {
        {{"a.txt", "b.txt"}, false, {"a.txt", "b.txt"}},
        {{"THINGS", "LINEDEFS", "THINGS", "THINGS"}, false, {"THINGS", "LINEDEFS", "THINGS~1", "THINGS~2"}},
        {{"a.txt", "A.TXT", "a.txt"}, false, {"a.txt", "A~1.TXT", "a~2.txt"}},
        // A number that an entry of the container already uses is skipped, wherever that entry stands.
        {{"x", "x", "x~1", "x~2"}, false, {"x", "x~3", "x~1", "x~2"}},
        {{"x~1", "x~1"}, false, {"x~1", "x~1~1"}},
        {{"maps\\e1m1.bsp", "MAPS\\E1M1.BSP"}, true, {"maps\\e1m1.bsp", "MAPS\\E1M1~1.BSP"}},
        // Without directories "\" is an ordinary character and a dot before it is the extension's.
        {{"a.b\\c", "a.b\\c"}, false, {"a.b\\c", "a~1.b\\c"}},
        {{"a.b\\c", "a.b\\c"}, true, {"a.b\\c", "a.b\\c~1"}},
        {{".hidden", ".hidden"}, false, {".hidden", ".hidden~1"}},
    };
    for (const Case& c : cases) {
        TFileList files;
        Fill(files, c.Names);
        // Built only once the list is full: the second "x" becomes "x~3" because of entries that
        // stand after it.
        TExtractNames names(files, c.HasDirs);
        std::vector<std::string> given;
        for (std::size_t i = 0; i < files.Count(); ++i)
            given.emplace_back(names.Name(i));
        // The first name labels a failure, so a case needs at least one name.
        EXPECT_EQ(given, c.Expected) << c.Names.front();
    }
}

TEST(ExtractedPaths, PathsThatMeetOnTheTargetAreNumberedApart)
{
    using Path = std::vector<std::string>;
    struct Case {
        const char* Label;
        // Set only in the last case, where plain ASCII repeats are numbered here as well.
        bool Track;
        bool FoldLetters;
        std::vector<Path> Given;
        std::vector<Path> Expected;
    };
    // Only the last component gets a number; directories keep their spelling. Literals such as
    // "s\xC3\xB6" "d" are split because a hex escape would take the "d" as another digit.
    const Case cases[] = {
        {"a target that keeps case",
         false,
         false,
         {{"sound", "caf\xC3\xA9.wav"}, {"sound", "CAF\xC3\x89.WAV"}},
         {{"sound", "caf\xC3\xA9.wav"}, {"sound", "CAF\xC3\x89.WAV"}}},
        {"a target that folds letters",
         false,
         true,
         {{"sound", "caf\xC3\xA9.wav"}, {"sound", "CAF\xC3\x89.WAV"}, {"sound", "Caf\xC3\x89.wav"}},
         {{"sound", "caf\xC3\xA9.wav"}, {"sound", "CAF\xC3\x89~1.WAV"}, {"sound", "Caf\xC3\x89~2.wav"}}},
        {"directories that are one there",
         false,
         true,
         {{"s\xC3\xB6"
           "d",
           "a"},
          {"S\xC3\x96"
           "D",
           "a"}},
         {{"s\xC3\xB6"
           "d",
           "a"},
          {"S\xC3\x96"
           "D",
           "a~1"}}},
        {"Greek, Cyrillic, the final sigma, the micro sign and Vietnamese",
         false,
         true,
         {{"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x9F\xCE\xA3"},  // ΣΟΦΟΣ
          {"\xCF\x83\xCE\xBF\xCF\x86\xCE\xBF\xCF\x82"},  // σοφος
          {"\xD0\x9A\xD0\x90\xD0\xA0\xD0\xA2\xD0\x90"},  // КАРТА
          {"\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0"},  // карта
          {"\xC2\xB5s"},                                 // µs, micro sign
          {"\xCE\x9CS"},                                 // ΜS
          {"\xE1\xBA\xA0"},                              // Ạ
          {"\xE1\xBA\xA1"}},                             // ạ
         {{"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x9F\xCE\xA3"},
          {"\xCF\x83\xCE\xBF\xCF\x86\xCE\xBF\xCF\x82~1"},
          {"\xD0\x9A\xD0\x90\xD0\xA0\xD0\xA2\xD0\x90"},
          {"\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0~1"},
          {"\xC2\xB5s"},
          {"\xCE\x9CS~1"},
          {"\xE1\xBA\xA0"},
          {"\xE1\xBA\xA1~1"}}},
        // An accent is no case; a long s and a dotless i stay apart from ASCII letters;
        // bytes that are no UTF-8 compare as themselves.
        {"letters that differ in more than case",
         false,
         true,
         {{"caf\xC3\xA9"}, {"CAFE"}, {"\xC5\xBF"}, {"S"}, {"\xC4\xB1"}, {"I"}, {"\xC9"}, {"\xE9"}},
         {{"caf\xC3\xA9"}, {"CAFE"}, {"\xC5\xBF"}, {"S"}, {"\xC4\xB1"}, {"I"}, {"\xC9"}, {"\xE9"}}},
        {"names alone from several directories on a target that folds letters",
         true,
         true,
         {{"\xC3\xA4.txt"}, {"\xC3\x84.TXT"}, {"a.txt"}, {"A.TXT"}},
         {{"\xC3\xA4.txt"}, {"\xC3\x84~1.TXT"}, {"a.txt"}, {"A~1.TXT"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        // A new object for each case, since earlier claims affect later ones.
        TExtractedPaths paths(c.Track, c.FoldLetters);
        // A copy, because Claim changes the path it is given and the case is const.
        std::vector<Path> given = c.Given;
        for (Path& path : given)
            paths.Claim(path);
        EXPECT_EQ(given, c.Expected);
    }
}

}  // namespace
}  // namespace quiver
