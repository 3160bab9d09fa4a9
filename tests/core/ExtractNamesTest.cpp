#include "containers/ExtractNames.h"

#include <gtest/gtest.h>

#include <memory>

namespace quiver {
namespace {

void Fill(TFileList& files, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        files.Add(name, 0, 0);
}

TEST(ExtractNames, EveryEntryGetsANameOfItsOwn)
{
    struct Case {
        std::vector<std::string> Names;
        bool HasDirs;
        std::vector<std::string> Expected;
    };
    const Case cases[] = {
        {{"a.txt", "b.txt"}, false, {"a.txt", "b.txt"}},
        {{"THINGS", "LINEDEFS", "THINGS", "THINGS"}, false, {"THINGS", "LINEDEFS", "THINGS~1", "THINGS~2"}},
        {{"a.txt", "A.TXT", "a.txt"}, false, {"a.txt", "A~1.TXT", "a~2.txt"}},
        // A number that an entry of the container already uses is skipped, wherever that entry stands.
        {{"x", "x", "x~1", "x~2"}, false, {"x", "x~3", "x~1", "x~2"}},
        {{"x~1", "x~1"}, false, {"x~1", "x~1~1"}},
        {{"maps\\e1m1.bsp", "MAPS\\E1M1.BSP"}, true, {"maps\\e1m1.bsp", "MAPS\\E1M1~1.BSP"}},
        // Without directories "\" is an ordinary character and a dot before it is the extension's.
        {{"a.b\\c", "a.b\\c"}, false, {"a.b\\c", "a~1.b\\c"}},
        {{"a.b\\c", "a.b\\c"}, true, {"a.b\\c", "a.b\\c~1"}},
        {{".hidden", ".hidden"}, false, {".hidden", ".hidden~1"}},
    };
    for (const Case& c : cases) {
        TFileList files;
        Fill(files, c.Names);
        TExtractNames names(files, c.HasDirs);
        std::vector<std::string> given;
        for (std::size_t i = 0; i < files.Count(); ++i)
            given.emplace_back(names.Name(i));
        EXPECT_EQ(given, c.Expected) << c.Names.front();
    }
}

}  // namespace
}  // namespace quiver
