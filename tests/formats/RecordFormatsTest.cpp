// What the GOB, GOB 2.0 and PAK kinds must all hold to: the writers' limits and order
// of calls, and readers that survive any damage with an error or a sound result.

#include "containers/Errors.h"
#include "containers/Opener.h"
#include "formats/FormatTestSupport.h"
#include "formats/Gob.h"
#include "formats/Gob2.h"
#include "formats/Pak.h"
#include "support/NoticeRecorder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>

namespace quiver {
namespace {

using test::ReadFile;
using test::TTempDir;
using test::WriteEntries;
using test::WriteFile;

// One row per kind, so that every test below runs for each of them. Kind is the name that error
// messages quote, while Label serves as the test name's suffix.
struct TKindCase {
    const char* Label;
    const char* Kind;
    const char* FileName;
    std::unique_ptr<TContainerCreator> (*Creator)(const std::string& path);
    // The largest entry that still fits when it is the only one.
    std::int64_t LargestSingleEntry;
};

// The limits subtract what the file needs besides the data, directory included. For PAK that is a
// 12-byte header and one 64-byte record, leaving 2147483571 bytes; the finished file is then
// exactly 2147483647 bytes long.
const TKindCase Kinds[] = {
    {"Gob", "GOB", "dark.gob", &CreateGOB, 2147483647 - 8 - 4 - 21},
    {"Gob2", "GOB 2.0", "jk.goo", &CreateGOB2, 2147483647 - 16 - 136},
    {"Pak", "PAK", "pak0.pak", &CreatePAK, 2147483647 - 12 - 64},
};

// GoogleTest finds this overload through the argument's namespace and uses it to show the
// parameter; otherwise it would print the struct's raw bytes.
void PrintTo(const TKindCase& kind, std::ostream* out)
{
    *out << kind.Kind;
}

// Each test has its own directory, but every creator made within one test writes to the same path.
class RecordFormatsTest : public ::testing::TestWithParam<TKindCase> {
protected:
    std::string PathOf() const { return dir.File(GetParam().FileName); }
    std::unique_ptr<TContainerCreator> NewCreator() const { return GetParam().Creator(PathOf()); }

    TTempDir dir;
};

// Test names may hold only letters, digits and underscores, so the suffix comes from Label; a Kind
// such as "GOB 2.0" would not be accepted.
INSTANTIATE_TEST_SUITE_P(Kinds, RecordFormatsTest, ::testing::ValuesIn(Kinds),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST_P(RecordFormatsTest, AnEntryThatWouldCarryTheFilePast2GiBIsRefusedBeforeItIsCopied)
{
    std::int64_t largest = GetParam().LargestSingleEntry;
    auto creator = NewCreator();
    creator->PrepareHeader({"big.dat"});
    // The source only claims its size and holds no data, so the limit can be tested without a file
    // of 2 GiB.
    test::TClaimedSizeFile tooLarge(largest + 1);
    try {
        creator->AddFile(tooLarge);
        FAIL() << "accepted " << largest + 1 << " bytes";
    } catch (const EQuiverError& error) {
        EXPECT_EQ(error.what(), "Cannot write big.dat (" + std::to_string(largest + 1) + " bytes): the " +
                                    GetParam().Kind +
                                    " file would grow past 2147483647 bytes, the most its 32-bit offsets can address");
    }
    // Neither header nor data has reached the file when the entry is refused.
    EXPECT_EQ(ReadFile(PathOf()), "");

    // One byte less passes the check and the copy starts (and fails, as the source is empty).
    test::TClaimedSizeFile fits(largest);
    // The same creator is used again: the refused call must not have used up the single entry
    // announced to PrepareHeader, or this one would fail for a different reason.
    try {
        creator->AddFile(fits);
        FAIL();
    } catch (const EQuiverError& error) {
        EXPECT_STREQ(error.what(), "claimed.bin holds no data");
    }
}

// The required order is PrepareHeader with all the names, one AddFile per name, then Finish. Each
// creator here breaks a different part of it.
TEST_P(RecordFormatsTest, AWriterCalledOutOfOrderFailsInsteadOfWritingABrokenFile)
{
    test::WriteFile(dir.File("src.bin"), "abc");
    auto source = TDiskFile::Create(dir.File("src.bin"));

    auto unprepared = NewCreator();
    EXPECT_THROW(unprepared->AddFile(*source), EQuiverError);

    auto oneTooMany = NewCreator();
    oneTooMany->PrepareHeader({"a.txt"});
    oneTooMany->AddFile(*source);
    // AddFile reads from the source's current position, which the first call left at the end.
    // Rewinding makes sure that the extra entry is refused for being one too many and not for lack
    // of data.
    source->Fseek(0);
    EXPECT_THROW(oneTooMany->AddFile(*source), EQuiverError);

    auto missing = NewCreator();
    missing->PrepareHeader({"a.txt", "b.txt"});
    source->Fseek(0);
    missing->AddFile(*source);
    try {
        // Only a.txt was added, so completing the file would leave b.txt in the directory without
        // data.
        missing->Finish();
        FAIL() << "an incomplete container was completed";
    } catch (const EQuiverError& error) {
        EXPECT_NE(std::string(error.what()).find("only 1 of the 2 entries were added"), std::string::npos)
            << error.what();
    }
}

TEST_P(RecordFormatsTest, AnEntryIsTheRestOfItsSourceFromItsPosition)
{
    WriteFile(dir.File("src.bin"), "skip-this:keep");
    auto source = TDiskFile::Create(dir.File("src.bin"));
    // "skip-this:" is 10 bytes long, so only "keep" is left to read. A writer that rewound its
    // source or took its full size would store the wrong bytes.
    source->Fseek(10);
    auto creator = NewCreator();
    creator->PrepareHeader({"k.txt"});
    creator->AddFile(*source);
    creator->Finish();
    auto container = CreateContainer(PathOf());
    EXPECT_EQ(test::ReadEntry(*container, "k.txt"), "keep");
}

// Swallows what is copied into it.
class TNullFile final : public TFile {
public:
    std::string GetFullName() const override { return "null"; }
    std::string GetShortName() const override { return "null"; }
    std::int64_t Fread(void*, std::int64_t) override { return 0; }
    // Reports every byte as written, so a copy is not cut short by the sink and any error comes
    // from the entry being read.
    std::int64_t Fwrite(const void*, std::int64_t count) override { return count; }
    std::int64_t Fsize() override { return 0; }
    std::int64_t Fpos() override { return 0; }
    void Fseek(std::int64_t) override {}
};

// Opens the file and uses everything in it; only the core's own errors may come out.
void UseWhateverOpens(const std::string& path)
{
    std::unique_ptr<TContainerFile> container;
    try {
        // Refusing a damaged file with the core's own error is a valid outcome. Any other
        // exception leaves this function and fails the test.
        container = CreateContainer(path);
    } catch (const EQuiverError&) {
        return;
    }
    container->ListFiles();
    for (const std::string& dir : test::DirNames(*container)) {
        // Walks the names DirNames collected beforehand, so changing the container's current
        // directory does not disturb the loop.
        container->ChDir(dir);
        container->ListFiles();
        container->ListDirs();
    }
    TNullFile sink;
    for (const TFileEntry& entry : container->Files()) {
        // Errors are caught per entry, so one damaged entry does not keep the ones after it from
        // being tried.
        try {
            auto file = container->OpenFilebyFI(entry.Info);
            CopyFileData(*file, sink, file->Fsize());
        } catch (const EQuiverError&) {
        }
    }
    // Renaming comes last because it may write to the file. Its result is ignored, since a refusal
    // is as acceptable as a success.
    if (!container->Files().Empty()) {
        try {
            container->RenameFiles({{"renamed.txt", container->Files().Info(0)}});
        } catch (const EQuiverError&) {
        }
    }
}

// Keeps the bytes of a sound three-entry container in Valid, from which each damaged file is made
// afresh.
class DamagedFormatsTest : public RecordFormatsTest {
protected:
    void SetUp() override
    {
        auto creator = NewCreator();
        WriteEntries(*creator,
                     {{"maps\\one.bsp", test::Pattern(40, 1)}, {"two.txt", "two"}, {"maps\\sub\\three.wav", "3"}});
        Valid = ReadFile(PathOf());
    }

    std::string Valid;
    // Records the notices that renames in damaged files may raise; the tests make no claim about
    // them.
    test::TNoticeRecorder notices;
};

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedFormatsTest, ::testing::ValuesIn(Kinds),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST_P(DamagedFormatsTest, EveryPrefixOpensSoundlyOrFails)
{
    // Runs from the empty file to the complete one. The PAK sample has 12 + 44 + 3 * 64 = 248
    // bytes, which makes 249 lengths; its directory comes last, so even a small cut damages it.
    for (std::size_t length = 0; length <= Valid.size(); ++length) {
        // The rename of the previous pass may have changed the file, so each pass starts again
        // from Valid.
        WriteFile(PathOf(), Valid.substr(0, length));
        UseWhateverOpens(PathOf());
    }
    WriteFile(PathOf(), Valid);
    // Shows that the sample itself is sound; without this the loop would also pass if no length
    // could be opened.
    EXPECT_EQ(CreateContainer(PathOf())->Files().Count(), 3u);
}

TEST_P(DamagedFormatsTest, RandomDamageOpensSoundlyOrFails)
{
    // The seed is fixed and the standard defines this generator's sequence, so a failing round can
    // be repeated.
    std::mt19937 random(12345);
    for (int round = 0; round < 400; ++round) {
        std::string damaged = Valid;
        // One to four writes at random positions. Positions may coincide and a new value may equal
        // the old one, so fewer bytes can differ, possibly none.
        int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i)
            damaged[random() % damaged.size()] = static_cast<char>(random());
        WriteFile(PathOf(), damaged);
        UseWhateverOpens(PathOf());
    }
}

}  // namespace
}  // namespace quiver
