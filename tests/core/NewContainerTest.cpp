#include "containers/NewContainer.h"

#include "containers/Errors.h"
#include "containers/Opener.h"
#include "core/TestContainer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quiver::test {
namespace {

namespace fs = std::filesystem;

TEST(CreateEmptyContainer, WritesAnEmptyContainerOfEachWritableKind)
{
    TTempDir dir;
    for (const TContainerKindInfo& kind : ContainerKinds()) {
        SCOPED_TRACE(kind.Name);
        std::string path = dir.File(std::string("new") + (kind.Extension ? kind.Extension : ""));
        if (kind.Creator == nullptr) {
            EXPECT_THROW(CreateEmptyContainer(kind.Kind, path), EQuiverError);
            EXPECT_FALSE(fs::exists(path));
            continue;
        }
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
    auto failing = [](const std::string& path) -> std::unique_ptr<TContainerCreator> {
        return std::make_unique<TTestCreator>(path, false, TCreatorFaults{-1, true});
    };
    EXPECT_THROW(CreateEmptyContainer(failing, dir.File("half.tst")), EInOutError);
    EXPECT_FALSE(fs::exists(dir.File("half.tst")));
    // Where no file can be made, the error names the path.
    try {
        CreateEmptyContainer(ckGOB, dir.File("no-such-dir/x.gob"));
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& error) {
#ifdef _WIN32
        // Windows says the path, not the file, is missing: its code 3.
        EXPECT_EQ(DescribeError(error), dir.File("no-such-dir/x.gob") + ": Invalid filename");
#else
        EXPECT_EQ(DescribeError(error), dir.File("no-such-dir/x.gob") + ": File not found");
#endif
    }
}

}  // namespace
}  // namespace quiver::test
