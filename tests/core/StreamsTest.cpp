/*
 * Exercises the byte streams and what they rest on: disk files with and without a buffer, files in
 * memory, windows onto a container file, copies between streams and between raw handles, error
 * texts and the detection of changes to a watched file. Several tests do the same work in a plain
 * way and in a faster one, and demand the same bytes, positions and messages from both. A buffered
 * file may hold back what was written until it is flushed or destroyed, so those tests end its
 * life or flush it before they read the file back by path.
 */
#include "containers/Streams.h"
#include "containers/Errors.h"
#include "containers/FileChangeControl.h"
#include "containers/Platform.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#ifndef _WIN32
#include <fcntl.h>
#endif

namespace quiver {
namespace {

using test::Pattern;
using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

// A short read is no error. Asking for 16 bytes at position 4 of 10 gives the 6 that remain, and
// the next read gives 0, which is how a caller learns of the end.
TEST(DiskFile, ReadsWhatRemainsAndZeroAtTheEnd)
{
    TTempDir dir;
    WriteFile(dir.File("a.bin"), "0123456789");
    auto file = TDiskFile::Create(dir.File("a.bin"));
    char buffer[16];
    EXPECT_EQ(file->Fsize(), 10);
    EXPECT_EQ(file->Fread(buffer, 4), 4);
    EXPECT_EQ(file->Fpos(), 4);
    EXPECT_EQ(file->Fread(buffer, 16), 6);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(file->Fread(buffer, 16), 0);
    file->Fseek(2);
    EXPECT_EQ(file->Fread(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "234");
    EXPECT_EQ(file->GetShortName(), "a.bin");
    EXPECT_EQ(file->GetFullName(), dir.File("a.bin"));
}

TEST(DiskFile, CreateNewTruncatesAndKeepsWhatWasWritten)
{
    TTempDir dir;
    std::string path = dir.File("out.bin");
    WriteFile(path, "old content that is long");
    {
        auto file = TDiskFile::CreateNew(path);
        // The size is already 0 before the first write, so opening is what discards the old
        // content. Otherwise the longer old text would show behind "new".
        EXPECT_EQ(file->Fsize(), 0);
        EXPECT_EQ(file->Fwrite("new", 3), 3);
    }
    EXPECT_EQ(ReadFile(path), "new");
}

TEST(DiskFile, OpenReadWritePatchesInPlaceAndNeedsAnExistingFile)
{
    TTempDir dir;
    std::string path = dir.File("patch.bin");
    WriteFile(path, "0123456789");
    {
        auto file = TDiskFile::OpenReadWrite(path);
        EXPECT_EQ(file->Fsize(), 10);
        file->Fseek(4);
        file->Fwrite("ab", 2);
        char rest[4];
        // Reads and writes share one position: two bytes written at 4 leave it at 6, so the read
        // gives "6789" without a seek.
        EXPECT_EQ(file->Fread(rest, 4), 4);
        EXPECT_EQ(std::string(rest, 4), "6789");
    }
    EXPECT_EQ(ReadFile(path), "0123ab6789");
    // A missing file is an error in this mode, and the failed attempt must not leave an empty file
    // behind.
    EXPECT_THROW(TDiskFile::OpenReadWrite(dir.File("missing.bin")), EInOutError);
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing.bin")));
}

TEST(DiskFile, OpeningAMissingFileFailsWithFileNotFound)
{
    TTempDir dir;
    try {
        TDiskFile::Create(dir.File("missing.gob"));
        FAIL() << "no error";
    } catch (const EInOutError& error) {
        // The error keeps code, text and path apart: what() has no file name in it, and
        // DescribeError is what joins the two.
        EXPECT_EQ(error.ErrorCode, 2);
        EXPECT_STREQ(error.what(), "File not found");
        EXPECT_EQ(error.FileName, dir.File("missing.gob"));
    }
}

TEST(DiskFile, NegativeSeekFails)
{
    TTempDir dir;
    WriteFile(dir.File("a.bin"), "abc");
    auto file = TDiskFile::Create(dir.File("a.bin"));
    EXPECT_THROW(file->Fseek(-1), EInOutError);
}

// One script of writes, seeks and questions, played on a file with and without the
// buffer: the bytes on disk and every answer must be the same.
struct TWriteStep {
    std::int64_t SeekTo;  // -1: write where the last step ended
    std::size_t Length;
};

// Plays the script on one file and records the result of each write and the position after it. Two
// runs are comparable because the sequence of seeds starts again at 1 in each call.
std::vector<std::int64_t> PlayWrites(TDiskFile& file, const std::vector<TWriteStep>& steps)
{
    std::vector<std::int64_t> answers;
    unsigned seed = 1;
    for (const TWriteStep& step : steps) {
        if (step.SeekTo >= 0)
            file.Fseek(step.SeekTo);
        std::string data = Pattern(step.Length, seed++);
        answers.push_back(file.Fwrite(data.data(), static_cast<std::int64_t>(data.size())));
        answers.push_back(file.Fpos());
        // The size is asked after the second step, where seed has reached 3, and after every third
        // step from there. The steps between go without the question, so runs of writes that no
        // size query interrupts are covered too.
        if (seed % 3 == 0)
            answers.push_back(file.Fsize());
    }
    return answers;
}

TEST(DiskFile, BufferedWritesLeaveTheSameBytesAndAnswersAsDirectOnes)
{
    const std::size_t b = TDiskFile::BufferSize;
    // The lengths are chosen around the buffer size b. The first four writes add up to 12 + 0 + 1
    // + (b - 13) = b and fill the buffer exactly, so the next single byte is the first that no
    // longer fits. Later steps go back over written bytes, write more than a whole buffer at once,
    // and seek to 3b + 50, which lies past the end reached so far, 2b + 116, when b is above 66,
    // and so leaves a gap.
    const std::vector<TWriteStep> steps = {{-1, 12},    {-1, 0}, {-1, 1},     {-1, b - 13},    {-1, 1},
                                           {-1, 5},     {0, 4},  {-1, 3},     {-1, b},         {100, 2 * b + 7},
                                           {-1, 9},     {40, 8}, {-1, b - 1}, {3 * b + 50, 6}, {-1, 70000},
                                           {-1, 70000}, {5, 1},  {-1, 0},     {7, b + 1}};
    TTempDir dir;
    auto direct = TDiskFile::CreateNew(dir.File("direct.bin"));
    auto buffered = TDiskFile::CreateNew(dir.File("buffered.bin"));
    buffered->SetBuffered();
    EXPECT_EQ(PlayWrites(*buffered, steps), PlayWrites(*direct, steps));
    // The buffered file stays open, so its last bytes reach the disk only through this Flush; the
    // direct one is simply closed.
    buffered->Flush();
    direct.reset();
    EXPECT_EQ(ReadFile(dir.File("buffered.bin")), ReadFile(dir.File("direct.bin")));
}

TEST(DiskFile, BufferedReadsGiveTheSameBytesAsDirectOnes)
{
    const std::int64_t b = TDiskFile::BufferSize;
    TTempDir dir;
    const std::string content = Pattern(static_cast<std::size_t>(3 * b + 1000), 4);
    WriteFile(dir.File("a.bin"), content);
    // Position, length: inside one buffer, across its end, larger than it, backwards,
    // and past the end of the file.
    const std::vector<std::pair<std::int64_t, std::int64_t>> reads = {
        {0, 10}, {10, 20},          {b - 5, 10},       {b + 5, b + 100}, {3, 2 * b}, {2 * b, 1},
        {50, 1}, {3 * b + 990, 50}, {3 * b + 1000, 4}, {4 * b, 8},       {-1, 7},    {-1, b}};
    auto direct = TDiskFile::Create(dir.File("a.bin"));
    auto buffered = TDiskFile::Create(dir.File("a.bin"));
    buffered->SetBuffered();
    for (auto [position, length] : reads) {
        std::string a(static_cast<std::size_t>(length), '\0'), b2 = a;
        // A position of -1 means no seek: the read goes on where the last one ended, which shows
        // whether the buffered file has kept its position right.
        if (position >= 0) {
            direct->Fseek(position);
            buffered->Fseek(position);
        }
        std::int64_t gotDirect = direct->Fread(a.data(), length);
        std::int64_t gotBuffered = buffered->Fread(b2.data(), length);
        // An assertion that ends the test, because after different counts the two files would
        // stand at different positions and the remaining reads would prove nothing.
        ASSERT_EQ(gotBuffered, gotDirect) << position << " " << length;
        a.resize(static_cast<std::size_t>(gotDirect));
        b2.resize(static_cast<std::size_t>(gotBuffered));
        EXPECT_EQ(b2, a);
        EXPECT_EQ(buffered->Fpos(), direct->Fpos());
    }
}

TEST(DiskFile, ABufferedFileReadsWhatItWroteAndReportsItsSize)
{
    TTempDir dir;
    WriteFile(dir.File("a.bin"), Pattern(1000, 5));
    auto file = TDiskFile::OpenReadWrite(dir.File("a.bin"));
    file->SetBuffered();
    char first[10];
    ASSERT_EQ(file->Fread(first, 10), 10);  // fills the read buffer with the old bytes
    file->Fseek(4);
    // These three bytes lie inside the range already read, so a read buffer that is not updated or
    // dropped would later give the old bytes back.
    file->Fwrite("XYZ", 3);
    file->Fseek(998);
    file->Fwrite("tail", 4);
    // The write at 998 ends at 1002, two bytes past the old end. The size has to count them even
    // while they wait in the buffer.
    EXPECT_EQ(file->Fsize(), 1002);
    char back[8];
    file->Fseek(2);
    // There is no Flush before this read: bytes 2 to 9 include the "XYZ" at 4 to 6, which has to
    // show whether or not it has reached the disk.
    ASSERT_EQ(file->Fread(back, 8), 8);
    std::string expected = Pattern(1000, 5).substr(0, 998) + "tail";
    expected.replace(4, 3, "XYZ");
    EXPECT_EQ(std::string(back, 8), expected.substr(2, 8));
    // Destroying the file writes out what is still held, so the comparison with the disk comes
    // only after it.
    file.reset();
    EXPECT_EQ(ReadFile(dir.File("a.bin")), expected);
}

TEST(DiskFile, ABufferedFileDroppedWithoutAFlushStillWritesWhatItHeld)
{
    TTempDir dir;
    {
        auto file = TDiskFile::CreateNew(dir.File("a.bin"));
        file->SetBuffered();
        // Three bytes are far from filling the buffer, so nothing but the destructor at the end of
        // this block is left to write them.
        file->Fwrite("abc", 3);
    }
    EXPECT_EQ(ReadFile(dir.File("a.bin")), "abc");
}

TEST(InOutError, TextsFollowTheCode)
{
    const std::pair<int, const char*> cases[] = {
        {2, "File not found"},
        {3, "Invalid filename"},
        {4, "Too many open files"},
        {5, "File access denied"},
        {100, "Read beyond end of file"},
        {101, "Disk full"},
        {106, "Invalid numeric input"},
        {32, "File in use by another program"},
    };
    for (auto [code, text] : cases)
        EXPECT_EQ(EInOutError(code).what(), std::string(text)) << code;
    // Any other code by its number, with the system's words where it has some.
    EXPECT_EQ(std::string(EInOutError(87).what()).rfind("I/O error 87", 0), 0u) << EInOutError(87).what();
}

TEST(InOutError, ErrnoMapsToTheFixedTexts)
{
    // The path goes from errno to a code and from the code to a text, so several errno values may
    // end in one text, as EACCES and EPERM do. An errno without a mapping gets 1000 added: on
    // Linux EIO is 5, which would otherwise read as code 5, "File access denied", and becomes 1005
    // instead.
    const std::pair<int, const char*> cases[] = {
        {ENOENT, "File not found"},           {EACCES, "File access denied"},  {EPERM, "File access denied"},
        {EROFS, "Read-only file system"},     {EMFILE, "Too many open files"}, {ENOSPC, "Disk full"},
        {ENAMETOOLONG, "File name too long"}, {EISDIR, "Is a directory"},
    };
    for (auto [error, text] : cases)
        EXPECT_EQ(EInOutError(platform::CodeFromErrno(error)).what(), std::string(text)) << error;
        // An unmapped error must not borrow the text of an unrelated Windows code, and says
        // in the system's words what it is. (Windows' own codes are its words there.)
#ifndef _WIN32
    EXPECT_EQ(EInOutError(platform::CodeFromErrno(EIO)).what(),
              "I/O error " + std::to_string(1000 + EIO) + " (" + std::strerror(EIO) + ")");
#endif
}

TEST(InOutError, TheDescriptionShortensANameTooLongAndEscapesControlBytes)
{
    // The name has 5 + 4000 + 8 = 4013 characters. The description has to stay below 200, yet keep
    // the beginning and the end of the name, since the end holds the file name itself.
    std::string longName = "/tmp/" + std::string(4000, 'n') + "/end.txt";
    std::string described = DescribeError(EInOutError(platform::CodeFromErrno(ENAMETOOLONG), longName));
    EXPECT_LT(described.size(), 200u) << described;
    EXPECT_EQ(described.substr(0, 8), "/tmp/nnn");
    // The 32 characters are four of the "n", the 8 of "/end.txt", a colon with a blank, and the 18
    // of the error text. The cut therefore lies further forward in the name.
    EXPECT_EQ(described.substr(described.size() - 32), "nnnn/end.txt: File name too long");

    // A raw line break would split the message in two and a raw ESC would reach the terminal, so
    // both appear as hexadecimal escapes.
    EXPECT_EQ(DescribeError(EInOutError(ioAccessDenied, "out/a\nb\x1B[2J.txt")),
              "out/a\\x0Ab\\x1B[2J.txt: File access denied");
    // An error without a file name of its own goes through the same escaping, because its message
    // may quote a name.
    EXPECT_EQ(DescribeError(EQuiverError("x.gob>bad\rname: the data ends 3 bytes early")),
              "x.gob>bad\\x0Dname: the data ends 3 bytes early");
}

TEST(MemoryFile, ReadsWritesAndSeeksLikeADiskFile)
{
    TMemoryFile file("x.gob>sub\\mem.bin", "0123456789");
    EXPECT_EQ(file.GetFullName(), "x.gob>sub\\mem.bin");
    // The short name is what follows the last backslash, so neither the container before ">" nor
    // the folder inside it remains.
    EXPECT_EQ(file.GetShortName(), "mem.bin");
    char buffer[16];
    EXPECT_EQ(file.Fread(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(file.Fpos(), 4);
    EXPECT_EQ(file.Fread(buffer, 16), 6);
    EXPECT_EQ(file.Fread(buffer, 16), 0);
    // Seeking past the end is allowed. A read there gives 0 bytes and leaves the position at 20,
    // without making the file longer.
    file.Fseek(20);
    EXPECT_EQ(file.Fread(buffer, 16), 0);
    EXPECT_EQ(file.Fpos(), 20);

    // A write past the end fills the gap with zero bytes, as a disk file's does.
    file.Fseek(12);
    // Ten bytes, a gap of two and the two written give the size 14 expected below.
    EXPECT_EQ(file.Fwrite("ab", 2), 2);
    EXPECT_EQ(file.Fsize(), 14);
    EXPECT_EQ(file.Bytes(), std::string("0123456789\0\0ab", 14));
    file.Fseek(1);
    file.Fwrite("X", 1);
    EXPECT_EQ(file.Bytes().substr(0, 3), "0X2");
    EXPECT_EQ(file.Fpos(), 2);

    // The refused seek has to leave the position as it was, so that the stream stays usable after
    // the exception.
    EXPECT_THROW(file.Fseek(-1), EInOutError);
    EXPECT_EQ(file.Fpos(), 2);
}

TEST(MemoryFile, HandlesShareTheBytesEachWithItsOwnPosition)
{
    TMemoryFile first("mem.bin");
    // The second handle is taken while the file is still empty, so it can see "abcdef" only if the
    // bytes are shared and not copied.
    std::unique_ptr<TMemoryFile> second = first.Reopen();
    first.Fwrite("abcdef", 6);
    char buffer[4];
    EXPECT_EQ(second->Fpos(), 0);
    EXPECT_EQ(second->Fread(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    // This write starts at the second handle's own position 4 and replaces "ef". The first handle
    // stays at 6, where its own write left it.
    second->Fwrite("XY", 2);
    EXPECT_EQ(first.Bytes(), "abcdXY");
    EXPECT_EQ(first.Fpos(), 6);
    EXPECT_EQ(second->GetFullName(), "mem.bin");
}

// Opens path anew for each window, as a container opens its file.
TStreamFactory OnDisk(const std::string& path)
{
    // The path is captured by value, because the factory may be called after the argument, often a
    // temporary from dir.File, is gone.
    return [path]() -> std::unique_ptr<TFile> { return TDiskFile::Create(path); };
}

// Gives each test a container of 100 bytes. Content is the copy in memory that the windows are
// compared with, so an offset in a window is checked as its start plus that offset in Content.
class SubFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Content = Pattern(100);
        WriteFile(dir.File("dark.gob"), Content);
    }
    TTempDir dir;
    std::string Content;
};

TEST_F(SubFileTest, IsAWindowOnTheContainerFile)
{
    // Positions count from the start of the window: the container is entered at 20, so position 10
    // in the window is byte 30 of the file. The full name joins container and entry with ">".
    auto sub = TSubFile::Create(OnDisk(dir.File("dark.gob")), dir.File("dark.gob"), "TEXT.MSG", 20, 30);
    EXPECT_EQ(sub->Fpos(), 0);
    EXPECT_EQ(sub->Fsize(), 30);
    EXPECT_EQ(sub->GetFullName(), dir.File("dark.gob") + ">TEXT.MSG");
    EXPECT_EQ(sub->GetShortName(), "TEXT.MSG");
    sub->Fseek(10);
    EXPECT_EQ(sub->Fpos(), 10);
    char buffer[5];
    ASSERT_EQ(sub->Fread(buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), Content.substr(30, 5));
}

TEST_F(SubFileTest, ReadsPastItsWindowIntoTheFollowingBytes)
{
    auto sub = TSubFile::Create(OnDisk(dir.File("dark.gob")), dir.File("dark.gob"), "A", 90, 4);
    char buffer[20];
    // The window claims 4 bytes, but the read gives the 10 left in the file from offset 90. Fsize
    // is thus no limit to Fread, and a caller that wants the entry alone has to bound its own
    // count.
    EXPECT_EQ(sub->Fread(buffer, 20), 10);
    EXPECT_EQ(std::string(buffer, 10), Content.substr(90));
}

TEST_F(SubFileTest, RefusesToWrite)
{
    auto sub = TSubFile::Create(OnDisk(dir.File("dark.gob")), dir.File("dark.gob"), "A", 0, 4);
    EXPECT_THROW(sub->Fwrite("x", 1), EQuiverError);
    EXPECT_EQ(ReadFile(dir.File("dark.gob")), Content);
}

TEST_F(SubFileTest, EachHasItsOwnPosition)
{
    auto first = TSubFile::Create(OnDisk(dir.File("dark.gob")), dir.File("dark.gob"), "A", 0, 10);
    auto second = TSubFile::Create(OnDisk(dir.File("dark.gob")), dir.File("dark.gob"), "B", 50, 10);
    char a[3], b[3];
    first->Fread(a, 3);
    second->Fread(b, 3);
    // The first window has read bytes 0 to 2, and the second has read elsewhere since. This read
    // has to go on at 3, as each window opened the file for itself.
    first->Fread(a, 3);
    EXPECT_EQ(std::string(a, 3), Content.substr(3, 3));
    EXPECT_EQ(std::string(b, 3), Content.substr(50, 3));
}

TEST_F(SubFileTest, WindowsOnOneSharedHandleEachKeepTheirPosition)
{
    // Both windows move this one handle, so each has to bring it back to its own place before
    // reading. It is declared before them and therefore destroyed after them.
    auto handle = TDiskFile::Create(dir.File("dark.gob"));
    handle->SetBuffered();
    auto first = TSubFile::CreateOn(*handle, dir.File("dark.gob"), "A", 0, 10);
    auto second = TSubFile::CreateOn(*handle, dir.File("dark.gob"), "B", 50, 10);
    EXPECT_EQ(second->GetFullName(), dir.File("dark.gob") + ">B");
    char a[3], b[3];
    first->Fread(a, 3);
    second->Fread(b, 3);
    EXPECT_EQ(first->Fpos(), 3);
    first->Fread(a, 3);
    EXPECT_EQ(std::string(a, 3), Content.substr(3, 3));
    EXPECT_EQ(std::string(b, 3), Content.substr(50, 3));
    // Position 8 is byte 58 of the file, and three bytes from there run one past the window's
    // length of 10.
    second->Fseek(8);
    EXPECT_EQ(second->Fread(b, 3), 3);  // not clipped: reads on past the window
    EXPECT_EQ(std::string(b, 3), Content.substr(58, 3));
    // A window that would begin before the start of the file is refused when it is created and not
    // at the first read.
    EXPECT_THROW(TSubFile::CreateOn(*handle, dir.File("dark.gob"), "C", -1, 10), EQuiverError);
}

TEST(SubFileName, ShortNameOfANestedPathIsTheEntryFileName)
{
    TTempDir dir;
    WriteFile(dir.File("res.goo"), "xxxx");
    auto sub = TSubFile::Create(OnDisk(dir.File("res.goo")), dir.File("res.goo"), "mat\\dflt.mat", 0, 4);
    EXPECT_EQ(sub->GetShortName(), "dflt.mat");
}

// Records the size of every write, to see the chunks.
class TRecordingFile final : public TFile {
public:
    std::string GetFullName() const override { return "sink"; }
    std::string GetShortName() const override { return "sink"; }
    std::int64_t Fread(void*, std::int64_t) override { return 0; }
    std::int64_t Fwrite(const void* buffer, std::int64_t count) override
    {
        Chunks.push_back(count);
        Data.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
        return count;
    }
    std::int64_t Fsize() override { return static_cast<std::int64_t>(Data.size()); }
    // The position is always the end of the data, because writes only append and Fseek does
    // nothing. This sink therefore suits only copies that run straight forward.
    std::int64_t Fpos() override { return Fsize(); }
    void Fseek(std::int64_t) override {}

    std::vector<std::int64_t> Chunks;
    std::string Data;
};

TEST(CopyFileData, CopiesInChunksOfTheBufferSize)
{
    struct Case {
        std::int64_t Count;
        std::vector<std::int64_t> Chunks;
    };
    // A chunk is at most 32768 bytes, and only the last is shorter: 3 * 32768 + 1696 = 100000
    // gives three full chunks and one of 1696. A count of 0 still makes one write of 0 bytes.
    const Case cases[] = {
        {0, {0}},
        {1, {1}},
        {32768, {32768}},
        {32769, {32768, 1}},
        {65536, {32768, 32768}},
        {3 * 32768 + 1696, {32768, 32768, 32768, 1696}},
    };
    TTempDir dir;
    std::string content = Pattern(4 * 32768);
    WriteFile(dir.File("src.bin"), content);
    for (const Case& c : cases) {
        auto source = TDiskFile::Create(dir.File("src.bin"));
        // The copy begins at the source's current position and not at its start, so the expected
        // data begins at byte 7 as well.
        source->Fseek(7);
        TRecordingFile sink;
        CopyFileData(*source, sink, c.Count);
        EXPECT_EQ(sink.Chunks, c.Chunks) << c.Count;
        EXPECT_EQ(sink.Data, content.substr(7, static_cast<std::size_t>(c.Count)));
    }
}

TEST(CopyFileData, ASourceThatEndsEarlyIsAnErrorNotAShortCopy)
{
    TTempDir dir;
    WriteFile(dir.File("dark.gob"), Pattern(40000));
    // The entry claims bytes 30000 to 49999 of a file that ends at 40000, so half of it is
    // missing. The error has to name the entry inside its container, which is the source and not
    // the sink.
    auto entry = TSubFile::Create(OnDisk(dir.File("dark.gob")), dir.File("dark.gob"), "BIG.BM", 30000, 20000);
    TRecordingFile sink;
    try {
        CopyFileData(*entry, sink, entry->Fsize());
        FAIL() << "no error";
    } catch (const EQuiverError& error) {
        EXPECT_NE(std::string(error.what()).find("dark.gob>BIG.BM"), std::string::npos) << error.what();
    }
}

TEST(CopyFileData, TheErrorCountsTheBytesMissingFromTheWholeCopy)
{
    // 100000 bytes claimed where 40000 are: the first chunk is whole, the second comes
    // up short, and 60000 bytes of the entry are missing.
    TTempDir dir;
    WriteFile(dir.File("dark.gob"), Pattern(40000));
    auto entry = TSubFile::Create(OnDisk(dir.File("dark.gob")), dir.File("dark.gob"), "BIG.BM", 0, 100000);
    TRecordingFile sink;
    try {
        CopyFileData(*entry, sink, entry->Fsize());
        FAIL() << "no error";
    } catch (const EQuiverError& error) {
        // The second chunk finds 40000 - 32768 = 7232 bytes and is itself short by 25536. The
        // message must not give that number but the whole 100000 - 40000.
        EXPECT_EQ(error.what(), dir.File("dark.gob") + ">BIG.BM: the data ends 60000 bytes early; the file is "
                                                       "truncated or damaged");
    }
}

TEST(CopyFileData, NegativeCountIsRefused)
{
    TTempDir dir;
    WriteFile(dir.File("a.bin"), "abc");
    auto source = TDiskFile::Create(dir.File("a.bin"));
    TRecordingFile sink;
    EXPECT_THROW(CopyFileData(*source, sink, -5), EQuiverError);
    // The refusal comes before the first write, unlike a count of 0, which does reach the sink.
    EXPECT_TRUE(sink.Chunks.empty());
}

TEST(CopyFileData, ASourceThatEndsEarlyIsReportedAlikeWhereTheKernelCopies)
{
    TTempDir dir;
    WriteFile(dir.File("dark.gob"), Pattern(100000));
    // Opens the entry anew for each sink, so each copy starts at the beginning of the window. It
    // claims 200000 bytes from offset 30000 where the file has 70000 left, so 130000 are missing.
    auto messageFor = [&](TFile& sink) {
        auto entry = TSubFile::Create(OnDisk(dir.File("dark.gob")), dir.File("dark.gob"), "BIG.BM", 30000, 200000);
        try {
            CopyFileData(*entry, sink, entry->Fsize());
        } catch (const EQuiverError& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    TRecordingFile buffered;
    auto onDisk = TDiskFile::CreateNew(dir.File("out.bin"));
    // A disk file and the recording sink may be served by different ways of copying, yet a user
    // has to read the same message. The disk file is the target twice here, but only the texts are
    // compared and not its content.
    EXPECT_EQ(messageFor(*onDisk), messageFor(buffered));
    EXPECT_EQ(messageFor(*onDisk), dir.File("dark.gob") + ">BIG.BM: the data ends 130000 bytes early; the file is "
                                                          "truncated or damaged");
}

// Every kind of stream that reads from a disk file, copied into a buffered disk file
// partly over bytes still waiting in its buffer and followed by another write: below
// the kernel's threshold, at it and well past it, the file must hold the same bytes
// and both positions move on as the copy through the buffer leaves them.
TEST(CopyFileData, CopiesFromDiskFilesKeepTheBytesAndPositionsOfTheBufferedCopy)
{
    TTempDir dir;
    const std::string content = Pattern(400000, 6);
    const std::string path = dir.File("src.bin");
    WriteFile(path, content);
    const std::int64_t at = 12345;
    struct TSource {
        const char* Name;
        std::function<std::unique_ptr<TFile>(std::int64_t count)> Open;
    };
    // One handle serves all the shared entries below, so its buffer and position carry over from
    // one count to the next and each new window has to cope with what the last one left.
    auto shared = TDiskFile::Create(path);
    shared->SetBuffered();
    const TSource sources[] = {
        {"a disk file",
         [&](std::int64_t) -> std::unique_ptr<TFile> {
             auto file = TDiskFile::Create(path);
             file->Fseek(at);
             return file;
         }},
        {"a buffered disk file that has read",
         [&](std::int64_t) -> std::unique_ptr<TFile> {
             auto file = TDiskFile::Create(path);
             file->SetBuffered();
             char first[10];
             // Reading ten bytes first fills the buffer, so the place where the handle stands may
             // differ from the stream's own position. A copy that trusted the handle alone would
             // start at the wrong byte.
             file->Fread(first, 10);
             file->Fseek(at);
             return file;
         }},
        {"an entry on its own handle",
         [&](std::int64_t count) -> std::unique_ptr<TFile> {
             return TSubFile::Create(OnDisk(path), path, "E", at, count);
         }},
        {"an entry on a shared handle, from inside",
         [&](std::int64_t count) -> std::unique_ptr<TFile> {
             // The window opens 100 bytes early and is then moved forward by 100. The data still
             // starts at the same byte of the file, but the copy begins at a window position other
             // than 0.
             auto entry = TSubFile::CreateOn(*shared, path, "E", at - 100, count + 100);
             entry->Fseek(100);
             return entry;
         }},
    };
    for (const TSource& source : sources) {
        // The largest count has to fit into the content behind the offset 12345: with 400000
        // bytes, KernelCopyMinimum may be at most 129212. Above that the source would end early
        // and the copy would throw.
        for (std::int64_t count : {KernelCopyMinimum - 1, KernelCopyMinimum, 3 * KernelCopyMinimum + 17}) {
            SCOPED_TRACE(std::string(source.Name) + ", " + std::to_string(count) + " bytes");
            std::unique_ptr<TFile> from = source.Open(count);
            // Taken from the stream because it differs by source: 12345 for the disk files, 0 for
            // the entry on its own handle and 100 for the one on the shared handle.
            const std::int64_t start = from->Fpos();
            auto to = TDiskFile::CreateNew(dir.File("out.bin"));
            to->SetBuffered();
            to->Fwrite("header", 6);
            to->Fseek(4);  // the copy goes over the end of what waits in the buffer
            CopyFileData(*from, *to, count);
            EXPECT_EQ(from->Fpos(), start + count);
            EXPECT_EQ(to->Fpos(), 4 + count);
            // A write straight after the copy shows whether the target really continues at 4 +
            // count, both in its buffer and on disk.
            to->Fwrite("tail", 4);
            to.reset();
            // Only "head" is left of "header", as the copy started at 4 and replaced its last two
            // letters.
            EXPECT_EQ(ReadFile(dir.File("out.bin")),
                      "head" + content.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(count)) + "tail");
        }
    }
}

TEST(CopyFileData, AFileReadBeforeACopyIntoItReadsTheCopiedBytes)
{
    TTempDir dir;
    const std::string old = Pattern(200000, 1), copied = Pattern(100000, 2);
    WriteFile(dir.File("old.bin"), old);
    WriteFile(dir.File("new.bin"), copied);
    auto file = TDiskFile::OpenReadWrite(dir.File("old.bin"));
    file->SetBuffered();
    char first[100];
    ASSERT_EQ(file->Fread(first, 100), 100);  // the buffer now holds the old bytes
    file->Fseek(50);
    auto source = TDiskFile::Create(dir.File("new.bin"));
    // A copy that writes beneath the buffer has to discard the old bytes held in it, or the read
    // from 0 below would return them from position 50 on.
    CopyFileData(*source, *file, 100000);
    file->Fseek(0);
    std::string back(200, '\0');
    ASSERT_EQ(file->Fread(back.data(), 200), 200);
    // The 200 bytes cross the place where the copy began: 50 old ones, then the first 150 of the
    // new file.
    EXPECT_EQ(back, old.substr(0, 50) + copied.substr(0, 150));
}

TEST(DiskFile, WriteBehindLeavesTheBytesOfAPlainFile)
{
    // Small writes, a kernel copy of more than one write-behind span and a header
    // written last at the front: what a creator does to an image.
    TTempDir dir;
    const std::int64_t large = TDiskFile::WriteBehindBytes + 300000;
    const std::string content = Pattern(static_cast<std::size_t>(large + 1000), 8);
    WriteFile(dir.File("src.bin"), content);
    auto source = TDiskFile::Create(dir.File("src.bin"));
    source->Fseek(1000);
    auto image = TDiskFile::CreateNew(dir.File("image.bin"));
    image->SetBuffered();
    image->SetWriteBehind();
    // Leaves room for the header, whose text is exactly 16 characters long. The 100 entries of 5
    // bytes end at 516, and there the large copy begins.
    image->Fseek(16);
    for (int i = 0; i < 100; ++i)
        image->Fwrite("entry", 5);
    CopyFileData(*source, *image, large);
    image->Fwrite("directory", 9);
    // Goes back to the front when far more than one span has already been written behind it. The
    // header has to land there without disturbing what follows.
    image->Fseek(0);
    image->Fwrite("header, sixteen.", 16);
    // Sync comes while the file is still buffered and open, so it has to deal with the header just
    // written as well as with the large copy.
    image->Sync();
    image.reset();
    std::string expected = "header, sixteen.";
    for (int i = 0; i < 100; ++i)
        expected += "entry";
    expected += content.substr(1000) + "directory";
    EXPECT_EQ(ReadFile(dir.File("image.bin")), expected);
}

// Closes the raw handles of the platform tests.
class THandles {
public:
    ~THandles()
    {
        // Raw handles do not close themselves, and a failed assertion leaves a test early, so
        // closing is tied to the end of this object's life.
        for (platform::THandle handle : FHandles)
            platform::Close(handle);
    }
    // Hands the handle straight back, so an opening call can be wrapped in it and the result is
    // registered before a test checks or uses it.
    platform::THandle Keep(platform::THandle handle)
    {
        FHandles.push_back(handle);
        return handle;
    }

private:
    std::vector<platform::THandle> FHandles;
};

using TCopyRange = std::int64_t (*)(platform::THandle, std::int64_t, platform::THandle, std::int64_t, std::int64_t,
                                    const std::string&, const std::string&);

// Pairs a copy function with a name for the failure trace. Both functions have one signature, so
// the same cases run through either.
struct TCopyWay {
    const char* Name;
    TCopyRange Copy;
};

const TCopyWay CopyWays[] = {{"in the kernel", &platform::CopyRange},
                             {"through a buffer", &platform::CopyRangeBuffered}};

TEST(CopyRange, BothWaysCopyTheRangeAndLeaveTheHandlesWhereTheyWere)
{
    struct Case {
        const char* Name;
        std::int64_t From;
        std::int64_t To;
        std::int64_t Count;
        // What the call has to return, which is less than Count when the source ends first: of
        // 20000 bytes asked for at 690000 in a source of 700000, 10000 are copied. Here a short
        // copy is a result and no error, unlike in CopyFileData.
        std::int64_t Copied;
    };
    const std::string source = Pattern(700000, 3);
    const std::string target = Pattern(1000, 4);
    const Case cases[] = {
        {"all of it, over several buffers", 0, 0, 700000, 700000},
        {"a piece into the middle of the target", 123, 10, 500, 500},
        {"on past the target's end", 5, 900, 600000, 600000},
        {"beyond the target's end, leaving a hole", 0, 5000, 70000, 70000},
        {"past the source's end", 690000, 0, 20000, 10000},
        {"from the source's end", 700000, 0, 10, 0},
        {"nothing", 10, 10, 0, 0},
    };
    TTempDir dir;
    WriteFile(dir.File("source.bin"), source);
    for (const TCopyWay& way : CopyWays) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way.Name) + ": " + c.Name);
            // Written afresh for each case, because the file is opened without truncation and
            // still holds what the last case left in it.
            WriteFile(dir.File("target.bin"), target);
            {
                THandles handles;
                platform::THandle from = handles.Keep(platform::OpenRead(dir.File("source.bin")));
                platform::THandle to = handles.Keep(platform::OpenReadWrite(dir.File("target.bin")));
                // Both handles are moved off 0 to different places, so a copy that used or
                // disturbed their positions, instead of the offsets it is given, would show in the
                // data or in the two Tell checks.
                platform::Seek(from, 7, "source");
                platform::Seek(to, 3, "target");
                EXPECT_EQ(way.Copy(from, c.From, to, c.To, c.Count, "source", "target"), c.Copied);
                EXPECT_EQ(platform::Tell(from, "source"), 7);
                EXPECT_EQ(platform::Tell(to, "target"), 3);
            }
            // The expected file is modelled in memory: the old 1000 bytes, lengthened with zero
            // bytes if the copy ends beyond them, then overwritten from To on. For the case with
            // the hole, bytes 1000 to 4999 stay zero.
            std::string expected = target;
            if (expected.size() < static_cast<std::size_t>(c.To + c.Copied))
                expected.resize(static_cast<std::size_t>(c.To + c.Copied), '\0');
            // With nothing copied this replaces an empty range by an empty string. That holds even
            // at From = 700000, because substr accepts a position equal to the size.
            expected.replace(static_cast<std::size_t>(c.To), static_cast<std::size_t>(c.Copied),
                             source.substr(static_cast<std::size_t>(c.From), static_cast<std::size_t>(c.Copied)));
            EXPECT_EQ(ReadFile(dir.File("target.bin")), expected);
        }
    }
}

#ifndef _WIN32
TEST(CopyRange, AFailureNamesTheFileItConcerns)
{
    TTempDir dir;
    WriteFile(dir.File("file.bin"), Pattern(1000));
    for (const TCopyWay& way : CopyWays) {
        SCOPED_TRACE(way.Name);
        THandles handles;
        platform::THandle file = handles.Keep(platform::OpenRead(dir.File("file.bin")));
        platform::THandle readOnly = handles.Keep(platform::OpenRead(dir.File("file.bin")));
        // A directory can be opened for reading, but its bytes cannot be read, which gives a
        // source that fails only once the copy has begun.
        platform::THandle folder = handles.Keep(::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_GE(folder, 0);
        try {
            way.Copy(file, 0, readOnly, 0, 1000, "source", "read-only target");
            // ADD_FAILURE records the failure and goes on, where FAIL would leave the test and
            // skip the second check and the other way of copying.
            ADD_FAILURE() << "wrote through a handle open for reading";
        } catch (const EInOutError& error) {
            EXPECT_EQ(error.FileName, "read-only target");
        }
        try {
            // Both ends are unusable this time. The source has to be read before anything can be
            // written, so its name is the one expected.
            way.Copy(folder, 0, readOnly, 0, 1000, "folder source", "read-only target");
            ADD_FAILURE() << "read a directory";
        } catch (const EInOutError& error) {
            EXPECT_EQ(error.FileName, "folder source");
        }
    }
}
#endif

#ifdef __linux__
TEST(CopyRange, WhereTheKernelWillNotCopyTheBytesAreReadInstead)
{
    // The kernel copies nothing out of /proc: it refuses, or on some versions answers
    // that the file is empty.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With an empty expectation a copy of nothing would pass, which is just the mistake this test
    // has to catch.
    ASSERT_FALSE(expected.empty());
    TTempDir dir;
    THandles handles;
    platform::THandle from = handles.Keep(platform::OpenRead("/proc/self/cmdline"));
    platform::THandle to = handles.Keep(platform::CreateTruncate(dir.File("copy.bin")));
    // Asks for 1048576 bytes, meant to be more than the command line holds, so the copy has to end
    // where the source does and return the number of bytes really read.
    EXPECT_EQ(platform::CopyRange(from, 0, to, 0, 1 << 20, "cmdline", "copy"),
              static_cast<std::int64_t>(expected.size()));
    EXPECT_EQ(ReadFile(dir.File("copy.bin")), expected);
}
#endif

TEST(DirectoryExists, OnlyForDirectories)
{
    TTempDir dir;
    WriteFile(dir.File("file"), "x");
    EXPECT_TRUE(DirectoryExists(dir.Path().string()));
    EXPECT_FALSE(DirectoryExists(dir.File("file")));
    // A missing path is answered with false and not with an exception, so a caller need not look
    // for the entry first.
    EXPECT_FALSE(DirectoryExists(dir.File("missing")));
}

// Starts each test with a file of 8 bytes whose snapshot has just been taken, so whatever Changed
// reports afterwards comes from the test's own step.
class ChangeControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Path = dir.File("watched.gob");
        WriteFile(Path, "GOB\n0123");
        Control.SetFile(Path);
    }
    void SetWriteTime(std::filesystem::file_time_type time) { std::filesystem::last_write_time(Path, time); }
    TTempDir dir;
    std::string Path;
    TFileChangeControl Control;
};

TEST_F(ChangeControlTest, UntouchedFileIsUnchanged)
{
    EXPECT_FALSE(Control.Changed());
    EXPECT_EQ(Control.FileName(), Path);
}

TEST_F(ChangeControlTest, OtherSizeIsAChange)
{
    // The file grows from 8 to 10 bytes, a difference that shows without looking at times.
    WriteFile(Path, "GOB\n012345");
    EXPECT_TRUE(Control.Changed());
    EXPECT_TRUE(Control.Changed()) << "the snapshot is kept until SetFile";
    // Setting the same path again takes a new snapshot; asking Changed does not, as the two equal
    // answers above show.
    Control.SetFile(Path);
    EXPECT_FALSE(Control.Changed());
}

TEST_F(ChangeControlTest, SameSizeRewriteWithinTheSameSecondIsAChange)
{
    auto before = std::filesystem::last_write_time(Path);
    WriteFile(Path, "GOB\n9999");
    // The size is the same and the times are one millisecond apart, so comparing sizes or whole
    // seconds would miss the change. The time is set by hand because the rewrite alone might fall
    // on the same clock value.
    SetWriteTime(before + std::chrono::milliseconds(1));
    EXPECT_TRUE(Control.Changed());
}

TEST_F(ChangeControlTest, TouchWithoutNewContentIsAChange)
{
    SetWriteTime(std::filesystem::last_write_time(Path) + std::chrono::seconds(4));
    EXPECT_TRUE(Control.Changed());
}

TEST_F(ChangeControlTest, AnotherFileRenamedIntoPlaceIsAChange)
{
    auto time = std::filesystem::last_write_time(Path);
    std::string other = dir.File("other.gob");
    WriteFile(other, "GOB\n0123");
    // The replacement gets the same size, content and write time, and a rename keeps that time.
    // What tells the two apart lies in the file's own record, not in its bytes.
    std::filesystem::last_write_time(other, time);
    std::filesystem::rename(other, Path);
    EXPECT_TRUE(Control.Changed());
}

TEST_F(ChangeControlTest, ASameSizeRewriteThatSetsTheWriteTimeBackIsAChange)
{
    // As "cp -p" or "touch -d" leave it, and a file system with coarse times does.
    auto time = std::filesystem::last_write_time(Path);
    WriteFile(Path, "GOB\n9999");
    // Size and write time now both match the snapshot, so comparing those two is not enough. On
    // POSIX systems setting the write time moves the change time, and that still gives the rewrite
    // away.
    SetWriteTime(time);
    EXPECT_TRUE(Control.Changed());
}

TEST_F(ChangeControlTest, AnOwnStepOnTheEntryIsAcceptedButNoOtherChange)
{
    // A second name moves the change time alone: accepted.
    std::filesystem::create_hard_link(Path, dir.File("second"));
    EXPECT_TRUE(Control.Changed());
    // The change is accepted by renewing the snapshot, so the next question compares with the
    // state after the link was made.
    Control.AcceptOwnChange();
    EXPECT_FALSE(Control.Changed());

    // Anything more is another program's change, and stays one.
    WriteFile(Path, "GOB\n012345");
    // The size has gone from 8 to 10, so this call keeps the old snapshot. It does so without
    // throwing, and a caller finds out only by asking Changed again.
    Control.AcceptOwnChange();
    EXPECT_TRUE(Control.Changed());
}

TEST_F(ChangeControlTest, DeletedFileIsAChange)
{
    std::filesystem::remove(Path);
    // A file that can no longer be found counts as changed and raises no error, so a watcher needs
    // no separate check for deletion.
    EXPECT_TRUE(Control.Changed());
}

}  // namespace
}  // namespace quiver
