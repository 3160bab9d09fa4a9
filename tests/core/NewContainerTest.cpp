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

}  // namespace
}  // namespace quiver::test
