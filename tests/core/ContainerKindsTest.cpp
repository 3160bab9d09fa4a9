// The table of kinds is what the rest of the program believes about each kind: a
// container that the kind's own writer made must open as that kind, with the row's flags.

#include "containers/ContainerKinds.h"
#include "containers/Opener.h"
#include "support/ContainerBytes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace quiver {
namespace {

using test::TTempDir;

class ContainerKindRow : public ::testing::TestWithParam<TContainerKindInfo> {};

TEST_P(ContainerKindRow, AFreshContainerOpensAsItsKindWithTheRowsFlags)
{
    const TContainerKindInfo& row = GetParam();
    TTempDir dir;
    // Every kind is written, as the window and quiver-cli name new containers of it.
    ASSERT_NE(row.Creator, nullptr) << row.Name;
    ASSERT_NE(row.DefaultExt, nullptr);
    const std::string path = dir.File(std::string("fresh.") + row.DefaultExt);
    test::WriteFile(dir.File("a.txt"), "abc");
    {
        std::unique_ptr<TContainerCreator> creator = row.Creator(path);
        creator->PrepareHeader({"a.txt"});
        std::unique_ptr<TDiskFile> source = TDiskFile::Create(dir.File("a.txt"));
        creator->AddFile(*source);
        creator->Finish();
    }

    std::unique_ptr<TContainerFile> container = CreateContainer(path);
    EXPECT_EQ(container->Kind(), row.Kind);
    EXPECT_EQ(container->HasDirs(), row.HasDirs);
    EXPECT_EQ(container->CanRename(), row.CanRename);
    ASSERT_EQ(container->Files().Count(), 1u);
    EXPECT_EQ(container->Files().Info(0)->Size, 3);
}

TEST_P(ContainerKindRow, WritableKindsAreOfferedByEveryFrontEnd)
{
    const TContainerKindInfo& row = GetParam();
    bool offered = row.CliName != nullptr && row.CliDescription != nullptr && row.NewAction != nullptr &&
                   row.DefaultExt != nullptr && row.DefaultFileName != nullptr && row.SaveFilter != nullptr;
    EXPECT_EQ(offered, row.Creator != nullptr) << row.Name;
}

std::string RowName(const ::testing::TestParamInfo<TContainerKindInfo>& info)
{
    return std::string("Kind") + std::to_string(static_cast<int>(info.param.Kind));
}

INSTANTIATE_TEST_SUITE_P(EveryRow, ContainerKindRow, ::testing::ValuesIn(ContainerKinds()), RowName);

}  // namespace
}  // namespace quiver
