// Containers cut short, as a half-finished download leaves them, and entries whose data
// runs past the end of their file: every kind opens with the entries it still holds
// whole or fails with an error naming the file, and an entry that is not whole never
// hands out bytes as if it were.

#include "containers/ContainerKinds.h"
#include "containers/Errors.h"
#include "containers/Opener.h"
#include "formats/FormatTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace quiver {
namespace {

using test::TByteBuilder;
using test::TTempDir;
using test::WriteFile;

// Swallows what is copied into it, keeping it for comparison.
class TStringSink final : public TFile {
public:
    std::string GetFullName() const override { return "sink"; }
    std::string GetShortName() const override { return "sink"; }
    std::int64_t Fread(void*, std::int64_t) override { return 0; }
    std::int64_t Fwrite(const void* buffer, std::int64_t count) override
    {
        Data.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
        return count;
    }
    std::int64_t Fsize() override { return static_cast<std::int64_t>(Data.size()); }
    std::int64_t Fpos() override { return Fsize(); }
    void Fseek(std::int64_t) override {}

    std::string Data;
};

// An entry read the way extraction reads it: Fsize bytes through CopyFileData.
std::string Extract(TContainerFile& container, const TFileInfo* info)
{
    std::unique_ptr<TFile> file = container.OpenFilebyFI(info);
    TStringSink sink;
    CopyFileData(*file, sink, file->Fsize());
    return sink.Data;
}

struct TRecord {
    std::string Name;
    std::int64_t Offset;
    std::int64_t Size;
};

std::vector<TRecord> Records(const TContainerFile& container)
{
    std::vector<TRecord> records;
    for (const TFileEntry& entry : container.Files())
        records.push_back({std::string(entry.Name), entry.Info->Offset, entry.Info->Size});
    return records;
}

struct TTruncationCase {
    const char* Label;
    ContainerKind Kind;
    const char* FileName;
    std::vector<test::TNamedData> Entries;
};

void PrintTo(const TTruncationCase& c, std::ostream* out)
{
    *out << c.Label;
}

const std::string Forty = test::Pattern(40, 1);
const std::string ThreeHundred = test::Pattern(300, 2);

// WAD is never written by Quiver: its sample is laid out here, directory at the end.
std::string SampleWad()
{
    return TByteBuilder()
        .Str("PWAD")
        .LE32(3)
        .LE32(12 + 40 + 300)
        .Str(Forty)
        .Str(ThreeHundred)
        .LE32(12)
        .LE32(40)
        .Fixed("ONE", 8)
        .LE32(0)
        .LE32(0)
        .Fixed("MAP01", 8)
        .LE32(52)
        .LE32(300)
        .Fixed("THREE", 8)
        .Text();
}

class TruncationTest : public ::testing::TestWithParam<TTruncationCase> {
protected:
    std::string Sample()
    {
        if (GetParam().Kind == ckWAD)
            return SampleWad();
        std::string path = dir.File(std::string("sample-") + GetParam().FileName);
        test::WriteEntries(*FindContainerKind(GetParam().Kind)->Creator(path), GetParam().Entries);
        return test::ReadFile(path);
    }

    TTempDir dir;
};

TEST_P(TruncationTest, EveryPrefixOpensWithItsWholeEntriesOrFailsNamingTheFile)
{
    const std::string whole = Sample();
    const std::string path = dir.File(GetParam().FileName);
    WriteFile(path, whole);
    const std::vector<TRecord> full = Records(*CreateContainer(path));
    ASSERT_EQ(full.size(), GetParam().Kind == ckWAD ? 3u : GetParam().Entries.size());

    for (std::size_t length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE("first " + std::to_string(length) + " of " + std::to_string(whole.size()) + " bytes");
        WriteFile(path, whole.substr(0, length));
        std::unique_ptr<TContainerFile> container;
        try {
            container = CreateContainer(path);
        } catch (const EQuiverError& error) {
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
            continue;
        }
        // What is listed is what was written, from the start, record for record.
        const std::vector<TRecord> listed = Records(*container);
        ASSERT_LE(listed.size(), full.size());
        for (std::size_t i = 0; i < listed.size(); ++i) {
            const TRecord& record = listed[i];
            EXPECT_EQ(record.Name, full[i].Name);
            EXPECT_EQ(record.Offset, full[i].Offset);
            EXPECT_EQ(record.Size, full[i].Size);
            const TFileInfo* info = container->Files().Info(i);
            // An empty entry reaches no byte, so it is whole wherever it points.
            if (record.Size == 0 || record.Offset + record.Size <= static_cast<std::int64_t>(length)) {
                EXPECT_EQ(Extract(*container, info), whole.substr(static_cast<std::size_t>(record.Offset),
                                                                  static_cast<std::size_t>(record.Size)))
                    << record.Name;
                continue;
            }
            try {
                Extract(*container, info);
                ADD_FAILURE() << record.Name << " was extracted though it is cut";
            } catch (const EQuiverError& error) {
                EXPECT_NE(std::string(error.what()).find(path + ">" + record.Name), std::string::npos)
                    << error.what();
            }
        }
    }
}

const TTruncationCase TruncationCases[] = {
    {"Gob", ckGOB, "dark.gob", {{"one.txt", Forty}, {"empty.txt", ""}, {"three.txt", ThreeHundred}}},
    {"Lfd", ckLFD, "menu.lfd", {{"one.txt", Forty}, {"empty.anm", ""}, {"three.voc", ThreeHundred}}},
    {"Lab", ckLAB, "olgeo.lab", {{"one.txt", Forty}, {"empty.pcx", ""}, {"three.wav", ThreeHundred}}},
    {"Wad", ckWAD, "doom.wad", {}},
    {"Gob2",
     ckGOB2,
     "jk.gob",
     {{"misc\\one.txt", Forty}, {"empty.txt", ""}, {"misc\\sub\\three.wav", ThreeHundred}}},
    {"Goo",
     ckGOO,
     "jk.goo",
     {{"misc\\one.txt", Forty}, {"empty.txt", ""}, {"misc\\sub\\three.wav", ThreeHundred}}},
    {"Pak",
     ckPAK,
     "pak0.pak",
     {{"maps\\one.bsp", Forty}, {"empty.txt", ""}, {"sound\\three.wav", ThreeHundred}}},
};

INSTANTIATE_TEST_SUITE_P(AllKinds, TruncationTest, ::testing::ValuesIn(TruncationCases),
                         [](const auto& info) { return std::string(info.param.Label); });

// Entries whose data runs past the end of the file or starts before it, beside sound
// ones, laid out byte by byte for every kind that stores offsets.
struct TOverrunCase {
    const char* Label;
    const char* FileName;
    std::string Bytes;
    const char* Sound;  // "SOUND": 8 bytes of data
    const char* Cut;    // "CUT": 1000 bytes claimed from the sound entry's data on
    const char* Before; // "BEFORE": offset -4
};

const std::string SoundData = "01234567";

void PrintTo(const TOverrunCase& c, std::ostream* out)
{
    *out << c.Label;
}

TOverrunCase GobCase()
{
    TByteBuilder b;
    b.Str("GOB\n").LE32(8 + 8).Str(SoundData).LE32(3);
    b.LE32(8).LE32(8).Fixed("SOUND", 13);
    b.LE32(8).LE32(1000).Fixed("CUT", 13);
    b.LE32(-4).LE32(4).Fixed("BEFORE", 13);
    return {"Gob", "dark.gob", b.Text(), "SOUND", "CUT", "BEFORE"};
}

TOverrunCase LabCase()
{
    TByteBuilder b;
    b.Str("LABN").LE32(0x10000).LE32(3).LE32(18);
    const std::int32_t data = 16 + 3 * 16 + 18;
    b.LE32(0).LE32(data).LE32(8).Fill(4, 0);
    b.LE32(6).LE32(data).LE32(1000).Fill(4, 0);
    b.LE32(10).LE32(-4).LE32(4).Fill(4, 0);
    b.Str(std::string("SOUND\0CUT\0BEFORE\0\0", 18)).Str(SoundData);
    return {"Lab", "olgeo.lab", b.Text(), "SOUND", "CUT", "BEFORE"};
}

TOverrunCase WadCase()
{
    TByteBuilder b;
    b.Str("PWAD").LE32(3).LE32(12 + 8).Str(SoundData);
    b.LE32(12).LE32(8).Fixed("SOUND", 8);
    b.LE32(12).LE32(1000).Fixed("CUT", 8);
    b.LE32(-4).LE32(4).Fixed("BEFORE", 8);
    return {"Wad", "doom.wad", b.Text(), "SOUND", "CUT", "BEFORE"};
}

TOverrunCase Gob2Case()
{
    TByteBuilder b;
    const std::int32_t data = 16 + 3 * 136;
    b.Str("GOB ").LE32(20).LE32(12).LE32(3);
    b.LE32(data).LE32(8).Fixed("sound", 128);
    b.LE32(data).LE32(1000).Fixed("cut", 128);
    b.LE32(-4).LE32(4).Fixed("before", 128);
    b.Str(SoundData);
    return {"Gob2", "jk.goo", b.Text(), "sound", "cut", "before"};
}

TOverrunCase PakCase()
{
    TByteBuilder b;
    b.Str("PACK").LE32(12 + 8).LE32(3 * 64).Str(SoundData);
    b.Fixed("sound", 56).LE32(12).LE32(8);
    b.Fixed("cut", 56).LE32(12).LE32(1000);
    b.Fixed("before", 56).LE32(-4).LE32(4);
    return {"Pak", "pak0.pak", b.Text(), "sound", "cut", "before"};
}

class OverrunTest : public ::testing::TestWithParam<TOverrunCase> {
protected:
    TTempDir dir;
};

TEST_P(OverrunTest, AnEntryOutsideTheFileFailsNamingItAndTheSoundOnesStillExtract)
{
    const TOverrunCase& c = GetParam();
    const std::string path = dir.File(c.FileName);
    WriteFile(path, c.Bytes);
    auto container = CreateContainer(path);
    ASSERT_EQ(container->Files().Count(), 3u);

    // The sound entry first: its bytes are what the copy buffer holds when the cut one
    // is read, and none of them may come out as the cut entry's data.
    EXPECT_EQ(Extract(*container, container->GetFileInfo(c.Sound)), SoundData);
    for (const char* name : {c.Cut, c.Before}) {
        try {
            std::string data = Extract(*container, container->GetFileInfo(name));
            ADD_FAILURE() << name << " gave " << data.size() << " bytes";
        } catch (const EQuiverError& error) {
            EXPECT_NE(std::string(error.what()).find(path + ">" + name), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(Extract(*container, container->GetFileInfo(c.Sound)), SoundData);

    // The same through a nested path.
    TStringSink nested;
    auto sound = OpenFileByPath(path + ">" + c.Sound);
    CopyFileData(*sound, nested, sound->Fsize());
    EXPECT_EQ(nested.Data, SoundData);
    auto cut = OpenFileByPath(path + ">" + c.Cut);
    EXPECT_THROW(CopyFileData(*cut, nested, cut->Fsize()), EQuiverError);
    ClearOpenContainers();
}

INSTANTIATE_TEST_SUITE_P(KindsWithOffsets, OverrunTest,
                         ::testing::Values(GobCase(), LabCase(), WadCase(), Gob2Case(), PakCase()),
                         [](const auto& info) { return std::string(info.param.Label); });

} // namespace
} // namespace quiver
