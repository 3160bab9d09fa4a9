/*
 * Checks, against real files in a temporary directory, what creating a container does to the disk.
 * CreateEmptyContainer replaces a file of the same name, while CreateContainerFile packs a list of
 * files, refuses an existing name unless told to replace it, and returns the path of the backup it
 * kept. Results are reopened through CreateContainer or compared byte for byte with BuildGob. The
 * failure cases inspect the directory afterwards, because a failed creation must change nothing
 * there.
 */
#include "containers/NewContainer.h"

#include "containers/Errors.h"
#include "containers/Opener.h"
#include "core/TestContainer.h"
#include "support/ContainerBytes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>

namespace quiver::test {
namespace {

namespace fs = std::filesystem;

TEST(CreateEmptyContainer, WritesAnEmptyContainerOfEachWritableKind)
{
    TTempDir dir;
    for (const TContainerKindInfo& kind : ContainerKinds()) {
        SCOPED_TRACE(kind.Name);
        std::string path = dir.File(std::string("new") + (kind.Extension ? kind.Extension : ""));
        // A kind with no Creator cannot be written: creation has to throw and leave no file at the
        // path, so there is nothing to reopen.
        if (kind.Creator == nullptr) {
            EXPECT_THROW(CreateEmptyContainer(kind.Kind, path), EQuiverError);
            EXPECT_FALSE(fs::exists(path));
            continue;
        }
        // The path is occupied first, so the steps below also cover replacing a file that is no
        // container.
        WriteFile(path, "an older file of that name");
        CreateEmptyContainer(kind.Kind, path);
        std::unique_ptr<TContainerFile> container = CreateContainer(path);
        EXPECT_EQ(container->Kind(), kind.Kind);
        EXPECT_TRUE(container->Files().Empty());
    }
}

TEST(CreateEmptyContainer, AFailureLeavesNoFile)
{
    TTempDir dir;
    // Passing a factory instead of a kind lets the test supply a creator set up to fail,
    // independent of the kinds table.
    TCreatorFactory::TMake failing = [](TFile& output) -> std::unique_ptr<TContainerCreator> {
        return std::make_unique<TTestCreator>(output, false, TCreatorFaults{-1, true});
    };
    EXPECT_THROW(CreateEmptyContainer(failing, dir.File("half.tst")), EQuiverError);
    EXPECT_TRUE(fs::is_empty(dir.Path())) << "neither the container nor a temporary file";
    // Where no file can be made, the error names the path.
    try {
        CreateEmptyContainer(ckGOB, dir.File("no-such-dir/x.gob"));
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& error) {
        EXPECT_EQ(DescribeError(error), dir.File("no-such-dir/x.gob") + ": File not found");
    }
}

TEST(CreateEmptyContainer, AFailedReplacementLeavesTheOldFileByteForByte)
{
    TTempDir dir;
    TCreatorFactory::TMake failing = [](TFile& output) -> std::unique_ptr<TContainerCreator> {
        return std::make_unique<TTestCreator>(output, false, TCreatorFaults{-1, true});
    };
    WriteFile(dir.File("mine.tst"), "precious");
    EXPECT_THROW(CreateEmptyContainer(failing, dir.File("mine.tst")), EQuiverError);
    EXPECT_EQ(ReadFile(dir.File("mine.tst")), "precious");
    // Dereferencing the first iterator needs at least one entry, which mine.tst provides; the
    // count of 1 below then rules out a leftover beside it.
    EXPECT_EQ(fs::directory_iterator(dir.Path())->path().filename(), "mine.tst") << "and nothing beside it";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(CreateContainerFile, AReplacedFileIsKeptAsTheBackupAndANewOneLeavesNone)
{
    TTempDir dir;
    WriteFile(dir.File("in.txt"), "data");
    std::string made = CreateContainerFile(ckGOB, dir.File("new.gob"), {{"in.txt", nullptr, dir.File("in.txt")}},
                                           false);
    EXPECT_EQ(made, "");
    EXPECT_EQ(ReadFile(dir.File("new.gob")), BuildGob({{"in.txt", "data"}}));

    WriteFile(dir.File("old.gob"), "the user's file");
    EXPECT_EQ(ErrorOf([&] { CreateContainerFile(ckGOB, dir.File("old.gob"), {}, false); }),
              dir.File("old.gob") + " exists; not replaced");
    // The backup name puts a tilde before the extension and drops its last letter, so old.gob
    // becomes old.~go. The empty result for new.gob above means nothing was replaced.
    EXPECT_EQ(CreateContainerFile(ckGOB, dir.File("old.gob"), {}, true), dir.File("old.~go"));
    EXPECT_EQ(ReadFile(dir.File("old.~go")), "the user's file");
    EXPECT_EQ(ReadFile(dir.File("old.gob")), BuildGob({}));
}

TEST(CreateContainerFile, ALinkIsFollowedAndALinkToNothingRefused)
{
    QUIVER_SKIP_ON_WINDOWS("making a symbolic link needs a privilege there");
    TTempDir dir;
    fs::create_directory(dir.Path() / "data");
    WriteFile(dir.File("data/real.gob"), "the user's file");
    // The target is relative to the link's own directory. Replacing has to write through the link:
    // the link stays a link, and the backup appears beside the real file in data.
    fs::create_symlink("data/real.gob", dir.Path() / "link.gob");
    CreateContainerFile(ckGOB, dir.File("link.gob"), {}, true);
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.gob"));
    EXPECT_EQ(ReadFile(dir.File("data/real.gob")), BuildGob({}));
    EXPECT_EQ(ReadFile(dir.File("data/real.~go")), "the user's file");

    fs::create_symlink("data/nowhere.gob", dir.Path() / "dangling.gob");
    for (bool replace : {false, true})
        EXPECT_EQ(ErrorOf([&] { CreateContainerFile(ckGOB, dir.File("dangling.gob"), {}, replace); }),
                  dir.File("dangling.gob") + " is a symbolic link to nothing; no container was created");
    EXPECT_FALSE(fs::exists(dir.Path() / "data/nowhere.gob"));
    EXPECT_FALSE(fs::exists(dir.Path() / "data/nowhere.~go"));
    EXPECT_FALSE(fs::exists(dir.Path() / "dangling.~go"));
}

}  // namespace
}  // namespace quiver::test
