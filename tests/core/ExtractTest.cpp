#include "containers/Extract.h"

#include "containers/Cancel.h"
#include "containers/Errors.h"
#include "containers/SafePath.h"
#include "core/TestContainer.h"
#include "support/CaseFoldingMount.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <deque>
#include <filesystem>
#include <functional>
#include <numeric>

#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quiver::test {
namespace {

namespace fs = std::filesystem;

using Strings = std::vector<std::string>;

std::vector<std::size_t> All(const TContainerFile& container)
{
    std::vector<std::size_t> positions(container.Files().Count());
    std::iota(positions.begin(), positions.end(), std::size_t(0));
    return positions;
}

// Writes down what the extraction tells it and answers from a script.
class TRecordedExtraction final : public TExtractHandler {
public:
    explicit TRecordedExtraction(std::string directory) : FDirectory(std::move(directory)) {}

    void EntryStarting(std::size_t position) override
    {
        Events.push_back("start " + std::to_string(position));
        if (AtStart)
            AtStart(position);
    }
    void EntryDone(std::size_t position) override { Events.push_back("done " + std::to_string(position)); }
    TExistingFileAnswer Existing(const TExtractTarget& target) override
    {
        Events.push_back("exists " + Relative(target));
        TExistingFileAnswer answer = Answers.empty() ? efSkip : Answers.front();
        if (!Answers.empty())
            Answers.pop_front();
        return answer;
    }
    void Refused(std::size_t position, const EQuiverError& error) override
    {
        Events.push_back("refused " + std::to_string(position) + ": " + error.what());
    }
    bool Failed(const TExtractTarget& target, const std::exception&) override
    {
        Events.push_back("failed " + Relative(target));
        return GoOnAfterFailure;
    }
    void WriteData(TFile& entry, TFile& file, const TExtractTarget& target) override
    {
        TExtractHandler::WriteData(entry, file, target);
        if (WhileWriting)
            WhileWriting(target);
    }
    void Written(const TExtractTarget& target) override
    {
        Events.push_back("written " + Relative(target));
        if (AfterWritten)
            AfterWritten();
    }
    void ChangedWhileRead(const EQuiverError& error) override { Events.push_back(error.what()); }

    Strings Events;
    std::deque<TExistingFileAnswer> Answers;
    bool GoOnAfterFailure = true;
    std::function<void(std::size_t)> AtStart;
    std::function<void(const TExtractTarget&)> WhileWriting;
    std::function<void()> AfterWritten;

private:
    // The target's path below the directory, with "/" between components, so that it
    // reads the same on every system.
    std::string Relative(const TExtractTarget& target) const
    {
        EXPECT_EQ(target.Path, JoinBelow(FDirectory, target.Components));
        std::string path;
        for (const std::string& component : target.Components)
            path += (path.empty() ? "" : "/") + component;
        return path;
    }

    std::string FDirectory;
};

class Extraction : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directory(dir.Path() / "out"); }

    std::unique_ptr<TContainerFile> Open(const std::vector<TTestEntry>& entries, bool withDirs = false)
    {
        WriteFile(dir.File("c.tst"), BuildTestContainer(entries, withDirs));
        return OpenTestContainer(dir.File("c.tst"));
    }

    void Extract(TContainerFile& container, const std::vector<std::size_t>& positions, TExtractHandler& handler,
                 TExtractPlacement placement = epFullPath, TDiskNameMapping diskName = {})
    {
        ExtractEntries(container, positions, Out(), TExtractLayout(container, placement, std::move(diskName)), handler);
    }

    std::string Out() const { return dir.File("out"); }
    std::string Out(const std::string& name) const { return dir.File("out/" + name); }

    TTempDir dir;
};

TEST_F(Extraction, RepeatedNamesGetNumberedFiles)
{
    struct Case {
        std::vector<TTestEntry> Entries;
        bool WithDirs;
        TExtractPlacement Placement;
        std::vector<std::size_t> Positions;
        std::vector<TTestEntry> Files;  // relative path and content
    };
    const Case cases[] = {
        {{{"THINGS", "t1"}, {"LINEDEFS", "l"}, {"THINGS", "t2"}, {"things", "t3"}},
         false,
         epFullPath,
         {0, 1, 2, 3},
         {{"LINEDEFS", "l"}, {"THINGS", "t1"}, {"THINGS~1", "t2"}, {"things~2", "t3"}}},
        // The names are the container's: a repeat keeps its number without the first.
        {{{"THINGS", "t1"}, {"THINGS", "t2"}}, false, epFullPath, {1}, {{"THINGS~1", "t2"}}},
        {{{"maps\\a.txt", "1"}, {"maps\\A.TXT", "2"}, {"maps\\b.txt", "3"}},
         true,
         epFullPath,
         {0, 1, 2},
         {{"maps", ""}, {"maps/A~1.TXT", "2"}, {"maps/a.txt", "1"}, {"maps/b.txt", "3"}}},
        // Taken from one directory, each lands by its file name in the target itself.
        {{{"maps\\a.txt", "1"}, {"MAPS\\A.TXT", "2"}, {"other\\a.txt", "3"}},
         true,
         epFileName,
         {0, 1},
         {{"A~1.TXT", "2"}, {"a.txt", "1"}}},
        // Taken from several directories, names that meet in the target are numbered
        // apart, not skipped.
        {{{"maps\\a.txt", "1"}, {"other\\A.txt", "2"}, {"x\\a.txt", "3"}},
         true,
         epFileName,
         {0, 1, 2},
         {{"A~1.txt", "2"}, {"a.txt", "1"}, {"a~2.txt", "3"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Entries.front().Name + (c.Placement == epFileName ? ", file names" : ""));
        fs::remove_all(Out());
        fs::create_directory(Out());
        std::unique_ptr<TContainerFile> container = Open(c.Entries, c.WithDirs);
        TRecordedExtraction handler(Out());
        Extract(*container, c.Positions, handler, c.Placement);
        std::vector<TTestEntry> files;
        for (const std::string& name : PathsBelow(Out()))
            files.push_back({name, fs::is_directory(Out(name)) ? "" : ReadFile(Out(name))});
        EXPECT_EQ(files, c.Files);
    }
}

TEST_F(Extraction, AFailedCopyLeavesNoPartialFile)
{
    // Through the copy buffer and, from 64 KB on, through the kernel.
    for (std::size_t size : {std::size_t(5000), std::size_t(100000)}) {
        for (bool goOn : {true, false}) {
            SCOPED_TRACE(std::to_string(size) + (goOn ? ", going on" : ", stopping"));
            fs::remove_all(Out());
            fs::create_directory(Out());
            // The last entry's data is cut off halfway.
            std::string bytes = BuildTestContainer(
                {{"A.TXT", "a"}, {"B.TXT", "b"}, {"C.TXT", "c"}, {"LONG.DAT", Pattern(size)}}, false);
            WriteFile(dir.File("c.tst"), bytes.substr(0, bytes.size() - size / 2));
            std::unique_ptr<TContainerFile> container = OpenTestContainer(dir.File("c.tst"));
            // A file in the way stays as it was: it is replaced only by a whole copy.
            WriteFile(Out("LONG.DAT"), "older");
            TRecordedExtraction handler(Out());
            handler.Answers = {efOverwrite};
            handler.GoOnAfterFailure = goOn;
            auto extract = [&] { Extract(*container, {0, 3, 2}, handler); };
            if (goOn)
                extract();
            else
                EXPECT_THROW(extract(), EQuiverError);
            EXPECT_EQ(PathsBelow(Out()),
                      goOn ? (Strings{"A.TXT", "C.TXT", "LONG.DAT"}) : (Strings{"A.TXT", "LONG.DAT"}));
            EXPECT_EQ(ReadFile(Out("LONG.DAT")), "older");
            Strings expected = {"start 0", "written A.TXT", "done 0", "start 3", "exists LONG.DAT", "failed LONG.DAT"};
            if (goOn)
                expected.insert(expected.end(), {"done 3", "start 2", "written C.TXT", "done 2"});
            EXPECT_EQ(handler.Events, expected);
        }
    }
}

TEST_F(Extraction, AnUnsafeNameIsRefusedAndTheRestExtracted)
{
    std::unique_ptr<TContainerFile> container = Open({{"..", "dots"},
                                                      {"GOOD.TXT", "good"},
                                                      {"../../x", "escape"},
                                                      {"", "none"},
                                                      {"..", "again"},
                                                      {"maps\\..\\up", "up"}},
                                                     true);
    TRecordedExtraction handler(Out());
    Extract(*container, All(*container), handler);
    EXPECT_EQ(PathsBelow(dir.Path()), (Strings{"c.tst", "out", "out/GOOD.TXT"}));
    EXPECT_EQ(ReadFile(Out("GOOD.TXT")), "good");
    // A repeat of a refused name is refused under its own name, not its numbered one.
    EXPECT_EQ(handler.Events,
              (Strings{"start 0", "refused 0: Refused to extract \"..\": the name has a \"..\" component", "done 0",
                       "start 1", "written GOOD.TXT", "done 1", "start 2",
                       "refused 2: Refused to extract \"../../x\": the name holds a \"/\"", "done 2", "start 3",
                       "refused 3: Refused to extract \"\": the name is empty", "done 3", "start 4",
                       "refused 4: Refused to extract \"..\": the name has a \"..\" component", "done 4", "start 5",
                       "refused 5: Refused to extract \"maps\\..\\up\": the name has a \"..\" component", "done 5"}));

    // By file name only the last component counts; the default handler ends on a refusal.
    TExtractHandler strict;
    EXPECT_THROW(Extract(*container, {5, 0}, strict, epFileName), EQuiverError);
    EXPECT_EQ(ReadFile(Out("up")), "up");
}

TEST_F(Extraction, AFileInTheWayIsHandledAsTheHandlerAnswers)
{
    struct Case {
        const char* Label;
        std::deque<TExistingFileAnswer> Answers;
        std::string A, B, C;  // the files' contents afterwards
        Strings Events;
    };
    const Case cases[] = {
        {"overwrite",
         {efOverwrite, efOverwrite},
         "a",
         "b",
         "c",
         {"start 0", "exists A.TXT", "written A.TXT", "done 0", "start 1", "written B.TXT", "done 1", "start 2",
          "exists C.TXT", "written C.TXT", "done 2"}},
        {"skip",
         {efSkip, efOverwrite},
         "old a",
         "b",
         "c",
         {"start 0", "exists A.TXT", "done 0", "start 1", "written B.TXT", "done 1", "start 2", "exists C.TXT",
          "written C.TXT", "done 2"}},
        {"stop", {efStop}, "old a", "", "old c", {"start 0", "exists A.TXT"}},
        {"stop at the second",
         {efOverwrite, efStop},
         "a",
         "b",
         "old c",
         {"start 0", "exists A.TXT", "written A.TXT", "done 0", "start 1", "written B.TXT", "done 1", "start 2",
          "exists C.TXT"}},
    };
    std::unique_ptr<TContainerFile> container = Open({{"A.TXT", "a"}, {"B.TXT", "b"}, {"C.TXT", "c"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        fs::remove_all(Out());
        fs::create_directory(Out());
        WriteFile(Out("A.TXT"), "old a");
        WriteFile(Out("C.TXT"), "old c");
        TRecordedExtraction handler(Out());
        handler.Answers = c.Answers;
        Extract(*container, All(*container), handler);
        EXPECT_EQ(ReadFile(Out("A.TXT")), c.A);
        EXPECT_EQ(fs::exists(Out("B.TXT")) ? ReadFile(Out("B.TXT")) : "", c.B);
        EXPECT_EQ(ReadFile(Out("C.TXT")), c.C);
        EXPECT_EQ(handler.Events, c.Events);
    }
}

TEST_F(Extraction, NothingIsWrittenThroughALinkOrOverADirectory)
{
    QUIVER_SKIP_ON_WINDOWS("making a symbolic link needs a privilege there");
    std::unique_ptr<TContainerFile> container = Open({{"LINK.TXT", "payload"}, {"DIR", "d"}, {"OK.TXT", "ok"}});
    WriteFile(dir.File("outside.txt"), "keep");
    fs::create_symlink(dir.File("outside.txt"), Out("LINK.TXT"));
    fs::create_directory(Out("DIR"));
    TRecordedExtraction handler(Out());
    handler.Answers = {efOverwrite, efOverwrite};
    Extract(*container, All(*container), handler);
    EXPECT_EQ(ReadFile(dir.File("outside.txt")), "keep");
    EXPECT_TRUE(fs::is_symlink(Out("LINK.TXT")));
    EXPECT_TRUE(fs::is_directory(Out("DIR")));
    EXPECT_EQ(ReadFile(Out("OK.TXT")), "ok");
    // Neither is asked about: no answer would let either be replaced.
    EXPECT_EQ(handler.Events, (Strings{"start 0", "failed LINK.TXT", "done 0", "start 1", "failed DIR", "done 1",
                                       "start 2", "written OK.TXT", "done 2"}));
}

TEST_F(Extraction, AFileInTheWayIsReplacedNotWrittenIntoAndAFifoIsLeftAlone)
{
#ifdef _WIN32
    GTEST_SKIP() << "Not on Windows: it has no FIFOs";
#else
    std::unique_ptr<TContainerFile> container = Open({{"A.TXT", "new a"}, {"B.TXT", "new b"}, {"C.TXT", "c"}});
    // A second name of a file outside the target, and a FIFO nobody writes to.
    WriteFile(dir.File("outside.txt"), "keep");
    fs::create_hard_link(dir.File("outside.txt"), Out("A.TXT"));
    ASSERT_EQ(::mkfifo(Out("B.TXT").c_str(), 0600), 0);
    TRecordedExtraction handler(Out());
    handler.Answers = {efOverwrite, efOverwrite};
    Extract(*container, All(*container), handler);
    EXPECT_EQ(ReadFile(Out("A.TXT")), "new a");
    EXPECT_EQ(ReadFile(dir.File("outside.txt")), "keep");
    EXPECT_EQ(fs::hard_link_count(dir.File("outside.txt")), 1u);
    EXPECT_TRUE(fs::is_fifo(Out("B.TXT")));
    EXPECT_EQ(handler.Events, (Strings{"start 0", "exists A.TXT", "written A.TXT", "done 0", "start 1", "failed B.TXT",
                                       "done 1", "start 2", "written C.TXT", "done 2"}));
    EXPECT_EQ(PathsBelow(Out()), (Strings{"A.TXT", "B.TXT", "C.TXT"})) << "no temporary file is left";
#endif
}

TEST_F(Extraction, ANameTakenMeanwhileInADirectoryTheExtractionMadeIsStillAskedAbout)
{
    // Such a directory held nothing when it was made, so no name is looked at before its
    // entry is written; one that another program took meanwhile is found by the rename.
    struct Case {
        const char* Name;
        bool MakeDirectory;
        std::deque<TExistingFileAnswer> Answers;
        Strings LastEvents;
        std::string Content;  // of maps/b.txt afterwards; "" for the directory
    };
    const Case cases[] = {
        {"a file, kept", false, {efSkip}, {"exists maps/b.txt", "done 1"}, "theirs"},
        {"a file, replaced", false, {efOverwrite}, {"exists maps/b.txt", "written maps/b.txt", "done 1"}, "b"},
        {"a directory", true, {}, {"failed maps/b.txt", "done 1"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Out());
        fs::create_directory(Out());
        std::unique_ptr<TContainerFile> container = Open({{"maps\\a.txt", "a"}, {"maps\\b.txt", "b"}}, true);
        TRecordedExtraction handler(Out());
        handler.Answers = c.Answers;
        handler.AfterWritten = [&] {
            if (fs::exists(Out("maps/b.txt")))
                return;
            if (c.MakeDirectory)
                fs::create_directory(Out("maps/b.txt"));
            else
                WriteFile(Out("maps/b.txt"), "theirs");
        };
        Extract(*container, {0, 1}, handler);
        Strings expected = {"start 0", "written maps/a.txt", "done 0", "start 1"};
        expected.insert(expected.end(), c.LastEvents.begin(), c.LastEvents.end());
        EXPECT_EQ(handler.Events, expected);
        EXPECT_EQ(PathsBelow(Out()), (Strings{"maps", "maps/a.txt", "maps/b.txt"})) << "no temporary file is left";
        if (!c.MakeDirectory) {
            EXPECT_EQ(ReadFile(Out("maps/b.txt")), c.Content);
        }
    }
}

// A target whose file system may lack an exclusive rename and hard links, as exFAT
// through FUSE does, or ignore case as it does, and where another program acts just
// before a file is renamed into place.
class TTargetFileSystem final : public TExtractFileSystem {
public:
    platform::TNameCase NameCase(const std::string& directory) override
    {
        Probed.push_back(directory);
        return Case;
    }
    platform::TExclusiveRename RenameExclusive(const platform::TPlacementDirectory& directory, const std::string& from,
                                               const std::string& to) override
    {
        if (!Exclusive)
            return platform::TExclusiveRename::Unsupported;
        return TExtractFileSystem::RenameExclusive(directory, from, to);
    }
    void Rename(const platform::TPlacementDirectory& directory, const std::string& from, const std::string& to) override
    {
        ++Renames;
        if (BeforeRename)
            BeforeRename(JoinBelow(directory.Path, {to}));
        TExtractFileSystem::Rename(directory, from, to);
    }
    // A file system without an exclusive rename has no unnamed files either.
    std::unique_ptr<TDiskFile> CreateUnnamed(const platform::TPlacementDirectory& directory,
                                             const std::string& shownPath) override
    {
        ++UnnamedAsked;
        if (!Unnamed || !Exclusive)
            return nullptr;
        return TExtractFileSystem::CreateUnnamed(directory, shownPath);
    }
    platform::TExclusiveRename LinkUnnamed(const platform::TPlacementDirectory& directory, TDiskFile& file,
                                           const std::string& to) override
    {
        if (BeforeRename)
            BeforeRename(JoinBelow(directory.Path, {to}));
        platform::TExclusiveRename result = TExtractFileSystem::LinkUnnamed(directory, file, to);
        if (result == platform::TExclusiveRename::Renamed)
            ++UnnamedLinked;
        return result;
    }

    platform::TNameCase Case = platform::TNameCase::Exact;
    Strings Probed;
    bool Exclusive = true;
    bool Unnamed = true;
    int UnnamedAsked = 0;
    int UnnamedLinked = 0;
    int Renames = 0;
    std::function<void(const std::string&)> BeforeRename;
};

// Whether this system makes files without a name in an ordinary directory.
bool HaveUnnamedFiles(const std::string& directory)
{
    platform::TPlacementDirectory opened = platform::OpenDirectoryBelow(directory, {});
    bool have = TDiskFile::CreateUnnamedIn(opened, directory) != nullptr;
    platform::CloseDirectory(opened);
    return have;
}

TEST_F(Extraction, EachFileIsWrittenUnnamedAndLinkedOnceCompleteOrRenamedWhereThatCannotBe)
{
    // Unnamed files where the file system has them and the name is free; a temporary
    // name and a rename where it has none, and where a file is replaced. Either way the
    // files hold their entries and nothing else is left.
    struct Case {
        const char* Label;
        bool Unnamed;
        bool FileInTheWay;
        TExistingFileAnswer Answer;
        int Linked;   // entries named by a link of an unnamed file
        int Renamed;  // entries renamed over a file
        Strings Paths;
        const char* Content;  // of sub/B.TXT
    };
    const Strings all = {"A.TXT", "sub", "sub/B.TXT"};
    const Case cases[] = {
        {"unnamed files, free names", true, false, efOverwrite, 2, 0, all, "b"},
        {"unnamed files, a file replaced", true, true, efOverwrite, 1, 1, all, "b"},
        {"unnamed files, a file kept", true, true, efSkip, 1, 0, all, "theirs"},
        {"no unnamed files, free names", false, false, efOverwrite, 0, 0, all, "b"},
        {"no unnamed files, a file replaced", false, true, efOverwrite, 0, 1, all, "b"},
    };
    bool have = HaveUnnamedFiles(Out());
    std::unique_ptr<TContainerFile> container = Open({{"A.TXT", "a"}, {"sub\\B.TXT", "b"}}, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        if (c.Unnamed && !have)
            continue;
        fs::remove_all(Out());
        fs::create_directories(Out("sub"));
        if (c.FileInTheWay)
            WriteFile(Out("sub/B.TXT"), "theirs");
        TRecordedExtraction handler(Out());
        handler.Answers = {c.Answer};
        TTargetFileSystem fileSystem;
        fileSystem.Unnamed = c.Unnamed;
        ExtractEntries(*container, All(*container), Out(), TExtractLayout(*container, epFullPath), handler, fileSystem);
        EXPECT_EQ(fileSystem.UnnamedLinked, c.Linked);
        EXPECT_EQ(fileSystem.Renames, c.Renamed);
        EXPECT_EQ(PathsBelow(Out()), c.Paths) << "no temporary file is left";
        EXPECT_EQ(ReadFile(Out("A.TXT")), "a");
        EXPECT_EQ(ReadFile(Out("sub/B.TXT")), c.Content);
    }
}

TEST_F(Extraction, ADirectoryWithoutUnnamedFilesIsAskedForThemOnce)
{
    std::unique_ptr<TContainerFile> container = Open({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d\\e", "4"}}, true);
    TRecordedExtraction handler(Out());
    TTargetFileSystem fileSystem;
    fileSystem.Unnamed = false;
    ExtractEntries(*container, All(*container), Out(), TExtractLayout(*container, epFullPath), handler, fileSystem);
    // Once in the target, once in the directory made below it.
    EXPECT_EQ(fileSystem.UnnamedAsked, 2);
    EXPECT_EQ(PathsBelow(Out()), (Strings{"a", "b", "c", "d", "d/e"}));
}

TEST_F(Extraction, NamesThatMeetOnATargetThatIgnoresTheirCaseAreNumberedApart)
{
    // The ASCII letters' case is numbered apart everywhere; other letters' only where the
    // target ignores it, which is asked once.
    struct Case {
        platform::TNameCase NameCase;
        Strings Paths;
    };
    const Case cases[] = {
        {platform::TNameCase::Exact,
         {"sound", "sound/CAF\xC3\x89.WAV", "sound/SAY~1.WAV", "sound/caf\xC3\xA9.wav", "sound/say.wav"}},
        {platform::TNameCase::FoldsAscii,
         {"sound", "sound/CAF\xC3\x89.WAV", "sound/SAY~1.WAV", "sound/caf\xC3\xA9.wav", "sound/say.wav"}},
        {platform::TNameCase::FoldsLetters,
         {"sound", "sound/CAF\xC3\x89~1.WAV", "sound/SAY~1.WAV", "sound/caf\xC3\xA9.wav", "sound/say.wav"}},
    };
    std::unique_ptr<TContainerFile> container = Open({{"sound\\caf\xC3\xA9.wav", "1"},
                                                      {"sound\\CAF\xC3\x89.WAV", "2"},
                                                      {"sound\\say.wav", "3"},
                                                      {"sound\\SAY.WAV", "4"}},
                                                     true);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.NameCase));
#ifdef _WIN32
        // Windows' own folders ignore the case of every letter, whatever the seam answers.
        if (c.NameCase != platform::TNameCase::FoldsLetters)
            continue;
#endif
        fs::remove_all(Out());
        fs::create_directory(Out());
        TRecordedExtraction handler(Out());
        TTargetFileSystem fileSystem;
        fileSystem.Case = c.NameCase;
        ExtractEntries(*container, All(*container), Out(), TExtractLayout(*container, epFullPath), handler, fileSystem);
        EXPECT_EQ(PathsBelow(Out()), c.Paths);
        EXPECT_EQ(ReadFile(Out(c.Paths[1])), "2");
        EXPECT_EQ(ReadFile(Out(c.Paths[3])), "1");
        EXPECT_EQ(fileSystem.Probed, Strings{Out()});
    }
}

#ifndef _WIN32
// A signal that ends the program while an entry is written takes its partial file along.
TEST_F(Extraction, ASignalWhileAnEntryIsWrittenLeavesNoPartialFile)
{
    // An unnamed file, and a file under a temporary name where there are none; a file
    // in the way takes the temporary name's way too, and keeps its bytes.
    struct Case {
        const char* Label;
        bool Unnamed;
        bool FileInTheWay;
    };
    const Case cases[] = {
        {"unnamed", true, false},
        {"named", false, false},
        {"a file in the way", true, true},
    };
    std::unique_ptr<TContainerFile> container = Open({{"a.txt", "a"}, {"b.txt", "b"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        fs::remove_all(Out());
        fs::create_directory(Out());
        if (c.FileInTheWay)
            WriteFile(Out("a.txt"), "theirs");
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            struct : TExtractHandler {
                void WriteData(TFile& entry, TFile& file, const TExtractTarget& target) override
                {
                    TExtractHandler::WriteData(entry, file, target);
                    raise(SIGTERM);
                }
            } handler;
            TTargetFileSystem fileSystem;
            fileSystem.Unnamed = c.Unnamed;
            ExtractEntries(*container, All(*container), Out(), TExtractLayout(*container, epFullPath), handler,
                           fileSystem);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        EXPECT_EQ(PathsBelow(Out()), c.FileInTheWay ? Strings{"a.txt"} : Strings{});
        if (c.FileInTheWay)
            EXPECT_EQ(ReadFile(Out("a.txt")), "theirs");
    }
}
#endif

TEST(ExtractionTarget, AProbeTellsATargetThatIgnoresTheCaseOfEveryLetterAndLeavesNothing)
{
    TCaseFoldingMount exfat;
    TTempDir local;
#ifdef __linux__
    EXPECT_EQ(platform::NameCaseIn(local.Path().string()), platform::TNameCase::Exact);
#endif
    EXPECT_EQ(PathsBelow(local.Path()), Strings{});
    if (!exfat.Problem().empty())
        GTEST_SKIP() << "No exFAT target: " << exfat.Problem();
    EXPECT_EQ(platform::NameCaseIn(exfat.Path()), platform::TNameCase::FoldsLetters);
    EXPECT_EQ(PathsBelow(exfat.Path()), Strings{});
}

TEST_F(Extraction, ALinkMadeAtAnEntrysNameMeanwhileIsNeverReplaced)
{
    QUIVER_SKIP_ON_WINDOWS("making a symbolic link needs a privilege there");
    // Another program makes a link at the entry's name while the entry is written, or in
    // the last moment before its file takes the name; the link is never replaced, in a
    // directory that was there and in one the extraction made.
    struct Case {
        const char* Label;
        bool Exclusive;
        bool BeforeRename;
        bool LinkMade;  // whether the other program found the name free
        Strings Events;
    };
    const Strings reported = {"start 0", "failed A.TXT", "done 0", "start 1", "failed sub/B.TXT", "done 1"};
    const Case cases[] = {
        {"an exclusive rename, a link made while the entry is written", true, false, true, reported},
        {"no exclusive rename, a link made while the entry is written", false, false, true, reported},
        // Where the rename cannot refuse a name, the name is held before the rename.
        {"no exclusive rename, a link made before the rename",
         false,
         true,
         false,
         {"start 0", "written A.TXT", "done 0", "start 1", "written sub/B.TXT", "done 1"}},
    };
    std::unique_ptr<TContainerFile> container = Open({{"A.TXT", "a"}, {"sub\\B.TXT", "b"}}, true);
    WriteFile(dir.File("outside.txt"), "keep");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        fs::remove_all(Out());
        fs::create_directory(Out());
        std::vector<std::string> linked;
        auto makeLink = [&](const std::string& path) {
            std::error_code taken;
            fs::create_symlink(dir.File("outside.txt"), path, taken);
            if (!taken)
                linked.push_back(path);
        };
        TRecordedExtraction handler(Out());
        TTargetFileSystem fileSystem;
        fileSystem.Exclusive = c.Exclusive;
        if (c.BeforeRename)
            fileSystem.BeforeRename = makeLink;
        else
            handler.WhileWriting = [&](const TExtractTarget& target) { makeLink(target.Path); };
        ExtractEntries(*container, All(*container), Out(), TExtractLayout(*container, epFullPath), handler, fileSystem);
        EXPECT_EQ(handler.Events, c.Events);
        EXPECT_EQ(linked.size(), c.LinkMade ? 2u : 0u);
        for (const std::string& link : linked)
            EXPECT_TRUE(fs::is_symlink(link)) << link << " was replaced";
        if (!c.LinkMade) {
            EXPECT_EQ(ReadFile(Out("A.TXT")), "a");
            EXPECT_EQ(ReadFile(Out("sub/B.TXT")), "b");
        }
        EXPECT_EQ(ReadFile(dir.File("outside.txt")), "keep");
        EXPECT_EQ(PathsBelow(Out()), (Strings{"A.TXT", "sub", "sub/B.TXT"})) << "no temporary file is left";
    }
}

// One entry in a directory, whose data fail halfway after Meanwhile has run: what
// another program may do while the entry is written.
class TFailingEntryContainer final : public TContainerFile {
public:
    TFailingEntryContainer(std::string path, TStreamFactory source) : TContainerFile(std::move(path), std::move(source))
    {
        FHasDirs = true;
    }
    std::unique_ptr<TFile> OpenFilebyFI(const TFileInfo*) override
    {
        auto file = std::make_unique<TMemoryFile>("x.tst>sub\\X.TXT", std::string(100000, 'x'));
        return std::make_unique<TFailingRead>(std::move(file), Meanwhile);
    }

    std::function<void()> Meanwhile;

protected:
    void ReadDirectory(TFile&) override { AddEntry("sub\\X.TXT", 100000, 0); }

private:
    class TFailingRead final : public TFile {
    public:
        TFailingRead(std::unique_ptr<TFile> file, std::function<void()> meanwhile)
            : FFile(std::move(file)), FMeanwhile(std::move(meanwhile))
        {
        }
        std::string GetFullName() const override { return FFile->GetFullName(); }
        std::string GetShortName() const override { return FFile->GetShortName(); }
        std::int64_t Fread(void* buffer, std::int64_t count) override
        {
            if (FFile->Fpos() > 0) {
                FMeanwhile();
                throw EInOutError(ioReadBeyondEnd, GetFullName());
            }
            return FFile->Fread(buffer, count);
        }
        std::int64_t Fwrite(const void*, std::int64_t) override { return 0; }
        std::int64_t Fsize() override { return FFile->Fsize(); }
        std::int64_t Fpos() override { return FFile->Fpos(); }
        void Fseek(std::int64_t position) override { FFile->Fseek(position); }

    private:
        std::unique_ptr<TFile> FFile;
        std::function<void()> FMeanwhile;
    };
};

TEST_F(Extraction, APartialFileIsRemovedFromTheDirectoryThatHoldsItNotByItsPath)
{
    QUIVER_SKIP_ON_WINDOWS("a directory holding an open file cannot be renamed there, nor a link made");
    auto container = TContainerFile::Create<TFailingEntryContainer>(
        dir.File("x.tst"), [] { return std::make_unique<TMemoryFile>("x.tst"); });
    fs::create_directory(dir.Path() / "outside");
    WriteFile(dir.File("outside/X.TXT"), "keep");
    // The directory being written into is swapped for a link to one outside.
    container->Meanwhile = [&] {
        fs::rename(Out("sub"), Out("moved"));
        fs::create_directory_symlink(dir.Path() / "outside", Out("sub"));
    };
    TRecordedExtraction handler(Out());
    // A file under a temporary name: an unnamed one has nothing to remove.
    TTargetFileSystem fileSystem;
    fileSystem.Unnamed = false;
    ExtractEntries(*container, All(*container), Out(), TExtractLayout(*container, epFullPath), handler, fileSystem);
    EXPECT_EQ(handler.Events, (Strings{"start 0", "failed sub/X.TXT", "done 0"}));
    EXPECT_EQ(ReadFile(dir.File("outside/X.TXT")), "keep");
    EXPECT_EQ(PathsBelow(Out()), (Strings{"moved", "sub"})) << "the partial file is gone from where it was made";
}

TEST_F(Extraction, AFrontEndNamesTheFilesOnDisk)
{
    std::unique_ptr<TContainerFile> container = Open({{"dir\\a.txt", "a"}, {"dir\\a.txt", "b"}, {"dir\\c", "c"}}, true);
    // A mapping that makes a name unsafe is refused like an unsafe name.
    auto mapping = [](std::string_view component) {
        return component == "c" ? std::string("..") : "x-" + std::string(component);
    };
    TExtractLayout layout(*container, epFullPath, mapping);
    EXPECT_EQ(layout.Name(1), "dir\\a~1.txt");
    EXPECT_EQ(layout.Components(1), (Strings{"x-dir", "x-a~1.txt"}));
    TRecordedExtraction handler(Out());
    ExtractEntries(*container, All(*container), Out(), layout, handler);
    EXPECT_EQ(PathsBelow(Out()), (Strings{"x-dir", "x-dir/x-a.txt", "x-dir/x-a~1.txt"}));
    EXPECT_EQ(handler.Events[7], "refused 2: Refused to extract \"dir\\c\": the name has a \"..\" component");

    TExtractLayout byFileName(*container, epFileName);
    EXPECT_EQ(byFileName.Name(1), "a~1.txt");
    EXPECT_EQ(byFileName.Components(1), (Strings{"a~1.txt"}));
}

TEST_F(Extraction, NamesTheMappingMakesOneAreNumberedApart)
{
    // As a name in the old code page and the same name in UTF-8 become one on disk.
    std::unique_ptr<TContainerFile> container = Open({{"cafe-1252", "1"}, {"cafe-utf8", "2"}, {"b", "3"}});
    auto mapping = [](std::string_view component) {
        return component.substr(0, 4) == "cafe" ? std::string("cafe") : std::string(component);
    };
    TRecordedExtraction handler(Out());
    Extract(*container, All(*container), handler, epFullPath, mapping);
    EXPECT_EQ(ReadFile(Out("cafe")), "1");
    EXPECT_EQ(ReadFile(Out("cafe~1")), "2");
    EXPECT_EQ(ReadFile(Out("b")), "3");
    EXPECT_EQ(std::count(handler.Events.begin(), handler.Events.end(), "exists cafe"), 0);
}

TEST_F(Extraction, ADirectoryIsExtractedWithWhatIsBelowItButNotItsParents)
{
    std::unique_ptr<TContainerFile> container = Open({{"maps\\e1\\a.txt", "a"},
                                                      {"maps\\e1\\sub\\b.txt", "b"},
                                                      {"maps\\e1\\a.txt", "again"},
                                                      {"maps\\e10\\c.txt", "c"},
                                                      {"maps\\..\\d.txt", "d"}},
                                                     true);
    TExtractLayout layout(*container, epFullPath);
    // A trailing separator or none: the same directory.
    layout.PlaceBelow("maps\\");
    EXPECT_EQ(layout.Components(0), (Strings{"e1", "a.txt"}));
    layout.PlaceBelow("maps");
    EXPECT_EQ(layout.Components(2), (Strings{"e1", "a~1.txt"}));
    // What is left of a name is checked as any name is.
    EXPECT_THROW(layout.Components(4), EQuiverError);
    TRecordedExtraction handler(Out());
    ExtractEntries(*container, {0, 1, 2}, Out(), layout, handler);
    EXPECT_EQ(PathsBelow(Out()), (Strings{"e1", "e1/a.txt", "e1/a~1.txt", "e1/sub", "e1/sub/b.txt"}));
    // Only the directory's own part goes, not a longer name that starts alike.
    layout.PlaceBelow("maps\\e1");
    EXPECT_EQ(layout.Components(3), (Strings{"maps", "e10", "c.txt"}));
}

TEST_F(Extraction, AChangedContainerFileIsReported)
{
    std::unique_ptr<TContainerFile> container = Open({{"A.TXT", "a"}, {"B.TXT", "b"}});
    // Changed before: nothing is read from it.
    WriteFile(dir.File("c.tst"), BuildTestContainer({{"A.TXT", "new a, longer"}}, false));
    TRecordedExtraction before(Out());
    try {
        Extract(*container, All(*container), before);
        ADD_FAILURE() << "no error";
    } catch (const EQuiverError& error) {
        EXPECT_STREQ(error.what(), "File has be changed! reload.");
    }
    EXPECT_TRUE(before.Events.empty());
    EXPECT_TRUE(PathsBelow(Out()).empty());

    // Changed while the entries were read: what was written may not be what was listed.
    // Windows lets no program write the file while it is read.
#ifndef _WIN32
    container = Open({{"A.TXT", "a"}, {"B.TXT", "b"}});
    TRecordedExtraction during(Out());
    during.AfterWritten = [&] {
        WriteFile(dir.File("c.tst"), BuildTestContainer({{"A.TXT", "new a, longer"}}, false));
    };
    Extract(*container, All(*container), during);
    EXPECT_EQ(during.Events.back(), dir.File("c.tst") +
                                        " changed while its entries were extracted; they may not match it. "
                                        "File has be changed! reload.");
    EXPECT_EQ(ReadFile(Out("A.TXT")), "a");
#endif
}

// A stop asked for while an entry is being written ends the extraction there, however
// the entry is copied: the files before it stay, it leaves nothing behind, and the
// handler is not asked whether to go on as after a failure.
TEST_F(Extraction, ACancelEndsTheExtractionAtTheEntryBeingWritten)
{
    struct Case {
        const char* Name;
        std::size_t Size;
    };
    const Case cases[] = {{"copied through the buffer", 1000}, {"copied by the kernel", 3 * 1024 * 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Out());
        fs::create_directory(Out());
        std::unique_ptr<TContainerFile> container =
            Open({{"A.TXT", "a"}, {"BIG.DAT", Pattern(c.Size, 3)}, {"C.TXT", "c"}});
        TWorkControl work;
        TWorkScope scope(work);
        TRecordedExtraction handler(Out());
        handler.AtStart = [&](std::size_t position) { work.CancelRequested = position == 1; };
        EXPECT_THROW(Extract(*container, All(*container), handler), ECancelled);
        EXPECT_EQ(PathsBelow(Out()), Strings{"A.TXT"});
        EXPECT_EQ(std::count_if(handler.Events.begin(), handler.Events.end(),
                                [](const std::string& event) { return event.rfind("failed", 0) == 0; }),
                  0);
    }
}

}  // namespace
}  // namespace quiver::test
