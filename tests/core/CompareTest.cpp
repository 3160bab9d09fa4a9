/*
 * These tests run CompareSides, OutOfOrder and TSha256Hasher on data held in memory. A test builds
 * two sides from pairs of name and content, hands them to CompareSides and turns the differences
 * into short lines, so one comparison of string lists checks kinds, positions and order together.
 * Each side also counts how often its entries are opened, which shows where sizes alone settled a
 * pair and where bytes were read. The counts belong to one side object, so a test that wants to
 * count again builds new sides.
 */
#include "containers/Compare.h"
#include "containers/Cancel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quiver {
namespace {

// A side whose entries are given in the test, which counts the bytes each one reads.
class TTestSide final : public TCompareSide {
public:
    // FOpened takes its length from FEntries, not from the parameter, which has been moved from by
    // then. This relies on FEntries being declared before FOpened, since members are initialised
    // in the order of their declaration.
    TTestSide(std::vector<std::pair<std::string, std::string>> entries, bool ordered)
        : FEntries(std::move(entries)), FOrdered(ordered), FOpened(FEntries.size(), 0)
    {
    }

    std::size_t Count() const override { return FEntries.size(); }
    // The view points into FEntries, which does not change after construction, so it stays valid
    // as long as the side does.
    std::string_view Name(std::size_t i) const override { return FEntries[i].first; }
    // Derived from the content itself, so the size told here cannot disagree with the bytes that
    // Open hands out.
    std::int64_t Size(std::size_t i) const override { return static_cast<std::int64_t>(FEntries[i].second.size()); }
    bool OrderCompared() const override { return FOrdered; }
    const TContainerFile* Container() const override { return nullptr; }
    std::unique_ptr<TFile> Open(std::size_t i) override
    {
        // Counts opens, not bytes: an entry opened twice gives 2 however little of it is read.
        ++FOpened[i];
        return std::make_unique<TMemoryFile>(FEntries[i].first, FEntries[i].second);
    }

    int Opened(std::size_t i) const { return FOpened[i]; }

private:
    std::vector<std::pair<std::string, std::string>> FEntries;
    bool FOrdered;
    std::vector<int> FOpened;
};

// A difference as a short line: "changed 1 1", "only-in-b - 3".
std::vector<std::string> Lines(const std::vector<TDifference>& differences)
{
    // Indexed by the numeric value of Kind, so the words must stand in the order of the
    // enumerators. A kind of 4 or more would read past the array.
    static const char* const words[] = {"only-in-a", "only-in-b", "changed", "moved"};
    // npos stands for the side that lacks the entry and becomes a dash: IndexA 2 with IndexB npos
    // gives "only-in-a 2 -".
    auto position = [](std::size_t i) { return i == TDifference::npos ? std::string("-") : std::to_string(i); };
    std::vector<std::string> lines;
    for (const TDifference& difference : differences)
        lines.push_back(std::string(words[difference.Kind]) + " " + position(difference.IndexA) + " " +
                        position(difference.IndexB));
    return lines;
}

using TEntries = std::vector<std::pair<std::string, std::string>>;

TEST(Compare, EntriesMatchByNameIgnoringCaseAndRepeatsByRank)
{
    struct Case {
        const char* Label;
        TEntries A;
        TEntries B;
        bool Ordered;
        std::vector<std::string> Expected;
    };
    // The moves can be traced by writing down where each paired entry of a lies in b. For "one
    // entry moved to the end" that is 3, 0, 1, 2: without the 3 the rest ascends, so E1M1 alone is
    // reported, as "moved 0 3". For "gaps are no moves" the pairs lie at 0 and 2, which already
    // ascend although x and y have no partner. Expected also fixes the order of the lines, such as
    // changed before moved for the same pair.
    const Case cases[] = {
        {"equal", {{"a", "1"}, {"b", "22"}}, {{"a", "1"}, {"b", "22"}}, true, {}},
        {"case is ignored", {{"Maps\\E1M1.bsp", "x"}}, {{"maps\\e1m1.BSP", "x"}}, false, {}},
        {"only on one side",
         {{"a", "1"}, {"gone", "2"}, {"b", "3"}},
         {{"new", "4"}, {"a", "1"}, {"b", "3"}},
         false,
         {"only-in-a 1 -", "only-in-b - 0"}},
        {"another size", {{"a", "1"}}, {{"a", "12"}}, false, {"changed 0 0"}},
        {"same size, other bytes", {{"a", "abc"}}, {{"a", "abd"}}, false, {"changed 0 0"}},
        {"empty entries are equal", {{"a", ""}}, {{"a", ""}}, false, {}},
        // The second THINGS of a meets the second of b, even though the first one's bytes equal it.
        {"repeats by rank",
         {{"THINGS", "one"}, {"THINGS", "two"}, {"THINGS", "333"}},
         {{"things", "one"}, {"THINGS", "one"}},
         true,
         {"changed 1 1", "only-in-a 2 -"}},
        {"one entry moved to the end",
         {{"E1M1", ""}, {"THINGS", "t"}, {"LINEDEFS", "l"}, {"VERTEXES", "v"}},
         {{"THINGS", "t"}, {"LINEDEFS", "l"}, {"VERTEXES", "v"}, {"E1M1", ""}},
         true,
         {"moved 0 3"}},
        {"order is not compared where it means nothing", {{"a", "1"}, {"b", "2"}}, {{"b", "2"}, {"a", "1"}}, false, {}},
        {"a changed entry that moved has both",
         {{"a", "1"}, {"b", "2"}, {"c", "3"}},
         {{"b", "2"}, {"c", "3"}, {"a", "9"}},
         true,
         {"changed 0 2", "moved 0 2"}},
        // Entries only on one side do not make the others move.
        {"gaps are no moves",
         {{"x", "1"}, {"a", "1"}, {"b", "2"}},
         {{"a", "1"}, {"y", "1"}, {"b", "2"}},
         true,
         {"only-in-a 0 -", "only-in-b - 1"}},
        {"repeats moved",
         {{"THINGS", "1"}, {"THINGS", "2"}, {"E1M1", ""}},
         {{"E1M1", ""}, {"THINGS", "1"}, {"THINGS", "2"}},
         true,
         {"moved 2 0"}},
    };
    for (const Case& c : cases) {
        // Both sides get the case's flag, so order counts for both or for neither.
        TTestSide a(c.A, c.Ordered);
        TTestSide b(c.B, c.Ordered);
        EXPECT_EQ(Lines(CompareSides(a, b)), c.Expected) << c.Label;
    }
}

// The fewest entries to take out are those beyond a longest ascending run picked from the
// sequence, gaps allowed. For 2, 0, 1, 5, 3, 4 such a run is 0, 1, 3, 4, which leaves two outside.
TEST(Compare, MovedAreTheFewestThatRestoreTheOrder)
{
    struct Case {
        std::vector<std::size_t> Sequence;
        // Only the number is given, because the choice can be open: in 1, 0, 3, 2, 5, 4 either one
        // of each swapped pair may go, but three must.
        std::size_t Outside;
    };
    const Case cases[] = {
        {{}, 0},           {{0, 1, 2, 3}, 0},       {{3, 0, 1, 2}, 1},       {{1, 2, 3, 0}, 1},
        {{3, 2, 1, 0}, 3}, {{0, 4, 1, 2, 3, 5}, 1}, {{1, 0, 3, 2, 5, 4}, 3}, {{2, 0, 1, 5, 3, 4}, 2},
    };
    for (const Case& c : cases) {
        std::vector<std::size_t> outside = OutOfOrder(c.Sequence);
        EXPECT_EQ(outside.size(), c.Outside) << testing::PrintToString(c.Sequence);
        // What stays must be in order, and the positions are given ascending, each once.
        std::vector<std::size_t> kept;
        // OutOfOrder returns positions, not values, so i is what is looked up. For 3, 0, 1, 2 it
        // should return position 0, leaving the values 0, 1, 2. The binary search needs outside to
        // be ascending, which the last check of the loop confirms.
        for (std::size_t i = 0; i < c.Sequence.size(); ++i)
            if (!std::binary_search(outside.begin(), outside.end(), i))
                kept.push_back(c.Sequence[i]);
        EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end())) << testing::PrintToString(c.Sequence);
        // Finds the first neighbours where the left is not smaller than the right. Reaching the
        // end thus proves strict ascent, which rules out a repeated position as well as a wrong
        // order.
        EXPECT_TRUE(std::adjacent_find(outside.begin(), outside.end(), std::greater_equal<>()) == outside.end());
    }
}

TEST(Compare, BytesAreReadOnlyWhereTheSizesAreEqualUnlessContentIsAsked)
{
    // The four entries cover equal bytes, sizes of 4 against 6, equal sizes with another last
    // byte, and a name that b lacks.
    const TEntries entriesA = {{"same", "abc"}, {"longer", "abcd"}, {"other", "abc"}, {"alone", "x"}};
    const TEntries entriesB = {{"same", "abc"}, {"longer", "abcdef"}, {"other", "abd"}};
    {
        TTestSide a(entriesA, false);
        TTestSide b(entriesB, false);
        EXPECT_EQ(Lines(CompareSides(a, b)), (std::vector<std::string>{"changed 1 1", "changed 2 2", "only-in-a 3 -"}));
        // Equal sizes prove nothing, so this pair must be read once before it can be left out of
        // the result. The pair at 1 is settled by its sizes and the entry at 3 has nothing to be
        // compared with, so neither is opened.
        EXPECT_EQ(a.Opened(0), 1);
        EXPECT_EQ(a.Opened(1), 0);
        EXPECT_EQ(b.Opened(1), 0);
        EXPECT_EQ(a.Opened(3), 0);
    }
    {
        // New sides start their counts at zero, so the opens of the first comparison do not show
        // up here.
        TTestSide a(entriesA, false);
        TTestSide b(entriesB, false);
        TCompareOptions options;
        options.Content = true;
        std::vector<TDifference> differences = CompareSides(a, b, options);
        // An ASSERT, because differences[1] is read below and must exist.
        ASSERT_EQ(Lines(differences), (std::vector<std::string>{"changed 1 1", "changed 2 2", "only-in-a 3 -"}));
        // With Content set, the pair of unequal sizes is opened too, once on each side, while the
        // entry without a partner still stays closed.
        EXPECT_EQ(a.Opened(1), 1);
        EXPECT_EQ(b.Opened(1), 1);
        EXPECT_EQ(a.Opened(3), 0);
        ASSERT_TRUE(differences[1].Hashed);
        // differences[1] is the pair named "other", whose content in a is "abc", so HashA must be
        // the digest that the SHA-256 test below expects for "abc".
        EXPECT_EQ(HexText(differences[1].HashA), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    }
}

TEST(Compare, LongEntriesAreComparedPieceByPiece)
{
    // Beyond one piece, differing only in the last byte of the last piece.
    std::string bytes(3 * 64 * 1024 + 17, 'q');
    std::string other = bytes;
    // The text has 196625 bytes, three times 65536 and 17 more. The change lies in the short rest,
    // so a comparison that stopped early or skipped an incomplete piece would miss it, while the
    // entry "same" must run to its end without a difference.
    other.back() = 'r';
    TTestSide a({{"big", bytes}, {"same", bytes}}, false);
    TTestSide b({{"big", other}, {"same", bytes}}, false);
    EXPECT_EQ(Lines(CompareSides(a, b)), (std::vector<std::string>{"changed 0 0"}));
}

TEST(Compare, SelectedNamesAloneTakePart)
{
    // b.dat differs as well but is not selected, so it must not appear. The positions still count
    // all entries: c.txt is reported at 2 although it is only the second selected name in a.
    TTestSide a({{"a.txt", "1"}, {"b.dat", "2"}, {"c.txt", "3"}}, false);
    TTestSide b({{"a.txt", "9"}, {"b.dat", "8"}, {"d.txt", "3"}}, false);
    TCompareOptions options;
    options.Selected = [](std::string_view name) { return name.ends_with(".txt"); };
    EXPECT_EQ(Lines(CompareSides(a, b, options)),
              (std::vector<std::string>{"changed 0 0", "only-in-a 2 -", "only-in-b - 2"}));
}

TEST(Compare, ProgressCountsThePairsAndACancelStopsBetweenThem)
{
    // Only a and b have partners, so the total is 2 and not 3 or 4.
    TTestSide a({{"a", "1"}, {"b", "2"}, {"c", "3"}}, false);
    TTestSide b({{"a", "1"}, {"b", "2"}, {"x", "3"}}, false);
    std::vector<std::pair<std::size_t, std::size_t>> told;
    TWorkControl control;
    // CompareSides is not given the control as an argument; the scope is what links the two, so it
    // must be alive during the call.
    TWorkScope scope(control);
    TCompareOptions options;
    options.Progress = [&](std::size_t done, std::size_t total) {
        told.emplace_back(done, total);
        // Requested during the first report, so the comparison must throw before a second one:
        // told would otherwise also hold 2 of 2.
        control.CancelRequested = true;
    };
    EXPECT_THROW(CompareSides(a, b, options), ECancelled);
    EXPECT_EQ(told, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 2}}));
}

TEST(Compare, Sha256GivesTheStandardDigests)
{
    struct Case {
        std::string Text;
        const char* Digest;
    };
    // The 56-byte text is a padding case: with the marker byte and the 8-byte length it needs 65
    // bytes, so the padding runs into a second block.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        TSha256Hasher whole;
        whole.Add(c.Text.data(), c.Text.size());
        EXPECT_EQ(HexText(whole.Finish()), c.Digest) << c.Text.size();
        // Fed in uneven pieces, which cross the 64-byte blocks.
        TSha256Hasher pieces;
        // The step runs 1, 8, 57, 12, 85, 14 and so on, always between 1 and 97, so the loop
        // advances each time. The third piece covers bytes 9 to 65 and so crosses the first
        // block's end. at moves on by the old step before the new one is worked out, and min cuts
        // the last piece to what is left. For the empty text Add is not called at all.
        for (std::size_t at = 0, step = 1; at < c.Text.size(); at += step, step = step * 7 % 97 + 1)
            pieces.Add(c.Text.data() + at, std::min(step, c.Text.size() - at));
        EXPECT_EQ(HexText(pieces.Finish()), c.Digest) << c.Text.size();
    }
}

}  // namespace
}  // namespace quiver
