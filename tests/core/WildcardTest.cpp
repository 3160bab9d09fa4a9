/*
 * Pins down how TWildCardMask splits, tokenizes and matches semicolon-separated masks, and how
 * FindMasks turns typed words into such masks. A parameterized table runs mask and name pairs
 * through SetMasks and Matches, while the separate tests look at the steps beneath and at the
 * stored list. Several expectations differ from usual wildcard rules on purpose, so a more
 * conventional matcher would fail here.
 */
#include "containers/Wildcard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quiver {
namespace {

using Strings = std::vector<std::string>;

struct TMaskCase {
    const char* Masks;
    const char* Name;
    bool Expected;
};

// Bytes above ASCII are printed as hex so test names stay plain text.
std::string Printable(const char* text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        // Plain char may be signed; without the cast 0xE9 would be negative, pass the ASCII test
        // and be printed raw. As unsigned it gives digits 14 and 9, so "\xE9".
        auto byte = static_cast<unsigned char>(*p);
        if (byte < 0x80) {
            out += *p;
        } else {
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 15];
        }
    }
    return out;
}

// GoogleTest prints parameters through this operator; without it the struct would be dumped as raw
// bytes, pointer values included.
std::ostream& operator<<(std::ostream& out, const TMaskCase& c)
{
    return out << '"' << Printable(c.Masks) << "\" on \"" << Printable(c.Name) << '"';
}

class MaskMatchTest : public ::testing::TestWithParam<TMaskCase> {};

TEST_P(MaskMatchTest, MatchesAsTheListingDoes)
{
    TWildCardMask mask;
    mask.SetMasks(GetParam().Masks);
    EXPECT_EQ(mask.Matches(GetParam().Name), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Quirks, MaskMatchTest,
    ::testing::Values(
        // "*" takes everything, the empty name included.
        TMaskCase{"*", "", true}, TMaskCase{"*", "anything.at.all", true}, TMaskCase{"**", "x", true},
        // Case of ASCII letters is ignored on both sides.
        TMaskCase{"*.TXT", "readme.txt", true}, TMaskCase{"*.txt", "README.TXT", true},
        TMaskCase{"*.TXT", "readme.txt.bak", false},
        // After a star only the first occurrence of the run is tried.
        TMaskCase{"*.TXT", "a.txt.txt", false}, TMaskCase{"*A*B", "xAyB", true}, TMaskCase{"*AB", "abab", false},
        // "?" at the end of the name matches nothing rather than failing.
        TMaskCase{"A?", "a", true}, TMaskCase{"A?", "ab", true}, TMaskCase{"A?", "abc", false},
        TMaskCase{"?", "", true}, TMaskCase{"??X", "x", false},
        // A star before "?" is dropped.
        TMaskCase{"*?", "a", true}, TMaskCase{"*?", "", true}, TMaskCase{"*?", "abc", false},
        // Literal runs must line up exactly.
        TMaskCase{"ABC", "abc", true}, TMaskCase{"ABC", "abcd", false}, TMaskCase{"ABC", "ab", false},
        TMaskCase{"A*C", "abbbc", true}, TMaskCase{"A*C", "abbbcd", false},
        // Several masks: the first that matches wins.
        TMaskCase{"*.BM;*.PCX", "x.bm", true}, TMaskCase{"*.BM;*.PCX", "y.pcx", true},
        TMaskCase{"*.BM;*.PCX", "z.wav", false}, TMaskCase{"", "", true}, TMaskCase{"", "a", false},
        TMaskCase{";A", "", true}, TMaskCase{"A;", "", false},
        // Bytes outside ASCII compare as themselves; only ASCII letters fold.
        TMaskCase{"\xE9*", "\xE9t\xE9", true}, TMaskCase{"\xC9*", "\xE9t\xE9", false}));

// An empty piece counts as a mask unless it follows the last semicolon: ";a" keeps its empty first
// mask, "a;" gives only A, and ";" gives one empty mask, just as empty text does.
TEST(WildcardMask, SplitsOnSemicolonsAndUpperCasesAsciiOnly)
{
    struct {
        const char* Text;
        Strings Expected;
    } cases[] = {
        {"", {""}},
        {"a;b", {"A", "B"}},
        {"a;", {"A"}},
        {";a", {"", "A"}},
        {"a;;b", {"A", "", "B"}},
        {";", {""}},
        {"*.bm;\xE9.x", {"*.BM", "\xE9.X"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TWildCardMask::SplitMasks(c.Text), c.Expected) << '"' << c.Text << '"';
}

TEST(WildcardMask, TokensAreSingleWildcardsOrLiteralRuns)
{
    std::string mask = "AB*?C";
    std::size_t position = 0;
    Strings tokens;
    // Each call moves position past the token it returns, here to 2, 3, 4 and 5; the empty token
    // is what ends the loop.
    for (std::string_view token; !(token = TWildCardMask::NextMaskToken(mask, position)).empty();)
        tokens.emplace_back(token);
    EXPECT_EQ(tokens, (Strings{"AB", "*", "?", "C"}));
    EXPECT_EQ(position, mask.size());
    EXPECT_EQ(TWildCardMask::NextMaskToken(mask, position), "");
    EXPECT_EQ(position, mask.size());
}

TEST(WildcardMask, SetMasksReplacesTheOldList)
{
    TWildCardMask mask;
    mask.SetMasks("*.gob");
    mask.SetMasks("*.pak");
    EXPECT_EQ(mask.Masks(), Strings{"*.PAK"});
    EXPECT_FALSE(mask.Matches("a.gob"));
}

TEST(WildcardMask, LongMasksAndRunsAreMatchedInFull)
{
    std::string run(300, 'a');
    TWildCardMask mask;
    mask.SetMasks(run + "*");
    EXPECT_TRUE(mask.Matches(run + ".txt"));
    // The name differs from the run only in its 300th character, so a matcher that compared just
    // the first 255 would wrongly accept it.
    EXPECT_FALSE(mask.Matches(std::string(299, 'a') + "b"));
}

// Pieces lose their outer spaces and empty ones are dropped, with "*" as the result if none
// remain. A piece without wildcards is wrapped in stars; one that has them stays as typed, so
// "*.bm; pal ;" becomes "*.bm;*pal*".
TEST(WildcardMask, TypedWordsFindNamesContainingThem)
{
    struct TCase {
        const char* Typed;
        const char* Masks;
    };
    const TCase cases[] = {
        {"", "*"},
        {"  ", "*"},
        {";", "*"},
        {"wall", "*wall*"},
        {" wall ", "*wall*"},
        {"*.bm", "*.bm"},
        {"map??", "map??"},
        {"*.bm; pal ;", "*.bm;*pal*"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FindMasks(c.Typed), c.Masks) << '"' << c.Typed << '"';

    TWildCardMask mask;
    mask.SetMasks(FindMasks("Wall;*.pal"));
    for (const char* name : {"WALL01.BM", "bigwall.bm", "a.wall", "SECBASE.PAL"})
        EXPECT_TRUE(mask.Matches(name)) << name;
    // Near misses for "*Wall*" and "*.pal": "WAL.BM" lacks the second L, "a.pals" has a letter
    // left over, and "pal" has no dot.
    for (const char* name : {"WAL.BM", "a.pals", "pal"})
        EXPECT_FALSE(mask.Matches(name)) << name;
}

}  // namespace
}  // namespace quiver
