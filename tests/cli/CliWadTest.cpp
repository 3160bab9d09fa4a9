// End-to-end tests of WAD editing with the built quiver-cli, and of what other Doom
// tools make of its results: deutex lists them lump for lump, and a Doom engine plays
// a map made from a folder of lumps. Each skips, saying so, where its tool is missing.

#include "cli/CliRunner.h"
#include "support/ContainerBytes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

namespace quiver::test {
namespace {

namespace fs = std::filesystem;

std::uint32_t Field(const std::string& bytes, std::size_t at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// The lumps of a WAD's bytes, in directory order.
std::vector<TNamedData> LumpsOf(const std::string& bytes)
{
    std::vector<TNamedData> lumps;
    for (std::size_t i = 0; i < Field(bytes, 4); ++i) {
        const std::size_t record = Field(bytes, 8) + 16 * i;
        const std::string name = bytes.substr(record + 8, 8);
        lumps.push_back(
            {name.substr(0, name.find('\0')), bytes.substr(Field(bytes, record), Field(bytes, record + 4))});
    }
    return lumps;
}

class CliWadTest : public ::testing::Test {
protected:
    TRunResult Run(const std::vector<std::string>& args) { return RunQuiverCli(args, dir.Path().string()); }
    void Write(const std::string& name, const std::string& bytes)
    {
        fs::create_directories((dir.Path() / name).parent_path());
        WriteFile(dir.File(name), bytes);
    }
    std::string List(const std::string& container) { return Run({"list", container}).Out; }
    void Expect(const std::vector<std::string>& args, const std::string& listing)
    {
        SCOPED_TRACE(args[0]);
        TRunResult result = Run(args);
        EXPECT_EQ(result.Status, 0) << result.Err;
        EXPECT_EQ(List("doom.wad"), listing);
    }

    TTempDir dir;
};

TEST_F(CliWadTest, NewAddDeleteRenameAndMoveByNameAndByPosition)
{
    // A map's lumps in a folder, which lists them by name: the header would not lead.
    for (const char* lump : {"linedefs", "map01", "sidedefs", "things", "vertexes"})
        Write(std::string("mymap/") + lump + ".lmp",
              lump == std::string("map01") ? "" : std::string(lump).substr(0, 2));
    Write("in/flat.raw", "flat");
    Write("in/f_start", "");
    Write("in/f_end", "");
    Write("in/Things.bak", "t2");

    Expect({"new", "wad", "doom.wad", "mymap"}, "0\tMAP01\n2\tTHINGS\n2\tLINEDEFS\n2\tSIDEDEFS\n2\tVERTEXES\n");
    EXPECT_EQ(ReadFile(dir.File("doom.wad")).substr(0, 4), "PWAD");
    Expect({"add", "doom.wad", "in/f_start", "in/f_end"},
           "0\tMAP01\n2\tTHINGS\n2\tLINEDEFS\n2\tSIDEDEFS\n2\tVERTEXES\n0\tF_START\n0\tF_END\n");
    Expect({"add", "doom.wad", "--namespace", "F", "in/flat.raw"},
           "0\tMAP01\n2\tTHINGS\n2\tLINEDEFS\n2\tSIDEDEFS\n2\tVERTEXES\n0\tF_START\n4\tFLAT\n0\tF_END\n");
    // A second THINGS; the first stays where it is.
    Expect({"add", "doom.wad", "--after", "vertexes", "in/Things.bak"},
           "0\tMAP01\n2\tTHINGS\n2\tLINEDEFS\n2\tSIDEDEFS\n2\tVERTEXES\n2\tTHINGS\n0\tF_START\n4\tFLAT\n0\tF_END\n");
    Expect({"rename", "--index", "5", "doom.wad", "things2"},
           "0\tMAP01\n2\tTHINGS\n2\tLINEDEFS\n2\tSIDEDEFS\n2\tVERTEXES\n2\tTHINGS2\n0\tF_START\n4\tFLAT\n0\tF_END\n");
    Expect({"move", "--to-index", "0", "doom.wad", "F_START", "FLAT", "--index", "8"},
           "0\tF_START\n4\tFLAT\n0\tF_END\n0\tMAP01\n2\tTHINGS\n2\tLINEDEFS\n2\tSIDEDEFS\n2\tVERTEXES\n2\tTHINGS2\n");
    Expect({"rename", "doom.wad", "things2", "THINGS"},
           "0\tF_START\n4\tFLAT\n0\tF_END\n0\tMAP01\n2\tTHINGS\n2\tLINEDEFS\n2\tSIDEDEFS\n2\tVERTEXES\n2\tTHINGS\n");
    Expect({"add", "doom.wad", "--index", "1", "in/flat.raw"},
           "0\tF_START\n4\tFLAT\n4\tFLAT\n0\tF_END\n0\tMAP01\n2\tTHINGS\n2\tLINEDEFS\n2\tSIDEDEFS\n2\tVERTEXES\n2\t"
           "THINGS\n");
    Expect({"delete", "doom.wad", "--index", "1"},
           "0\tF_START\n4\tFLAT\n0\tF_END\n0\tMAP01\n2\tTHINGS\n2\tLINEDEFS\n2\tSIDEDEFS\n2\tVERTEXES\n2\tTHINGS\n");
    // By name, every lump of that name goes.
    Expect({"delete", "doom.wad", "things"},
           "0\tF_START\n4\tFLAT\n0\tF_END\n0\tMAP01\n2\tLINEDEFS\n2\tSIDEDEFS\n2\tVERTEXES\n");
    // A WAD has no subdirectories for --no-auto-dir to leave out: the lumps come as always.
    Expect({"add", "--no-auto-dir", "doom.wad", "mymap/things.lmp", "mymap/map01.lmp"},
           "0\tF_START\n4\tFLAT\n0\tF_END\n0\tMAP01\n2\tLINEDEFS\n2\tSIDEDEFS\n2\tVERTEXES\n2\tTHINGS\n0\tMAP01\n");
}

TEST_F(CliWadTest, WhatCannotBeDoneChangesNothing)
{
    const std::string wad = BuildWad({{"MAP01", ""}, {"THINGS", "t1"}, {"MAP02", ""}, {"THINGS", "t2"}});
    Write("doom.wad", wad);
    Write("in/toolongname.lmp", "x");
    Write("in/ok.lmp", "o");
    Write("dark.gob", BuildGob({{"A.TXT", "a"}}));
    struct Case {
        std::vector<std::string> Args;
        int Status;
        const char* Err;
    };
    const Case cases[] = {
        {{"add", "doom.wad", "in/ok.lmp", "in/toolongname.lmp"},
         1,
         "The name \"toolongname\" cannot be a WAD lump name: it is longer than the 8 characters a WAD lump name "
         "can hold"},
        {{"add", "doom.wad", "in/ok.lmp", "--after", "things"},
         1,
         "doom.wad holds 2 entries named things; give the one meant by its index"},
        {{"add", "doom.wad", "in/ok.lmp", "--index", "5"}, 1, "Index 5 is out of range"},
        {{"add", "doom.wad", "in/ok.lmp", "--index", "1", "--after", "MAP01"}, 2, "give --after or --index, not both"},
        {{"add", "dark.gob", "in/ok.lmp", "--index", "0"},
         2,
         "--index places entries by position, which only WAD containers keep; dark.gob is not one"},
        {{"rename", "doom.wad", "MAP01", "MAP1.WAD"},
         1,
         "Can't rename to \"MAP1.WAD\": a WAD lump name holds only A-Z, 0-9 and [ ] - _ \\, not \".\""},
        {{"move", "--to-index", "0", "doom.wad", "THINGS"}, 1, "doom.wad holds 2 entries named THINGS"},
        {{"move", "--to-index", "x", "doom.wad", "--index", "1"}, 2, "--to-index needs a number from 0 up, not 'x'"},
    };
    for (const Case& c : cases) {
        TRunResult result = Run(c.Args);
        EXPECT_EQ(result.Status, c.Status) << c.Args[0] << " " << c.Args.back();
        EXPECT_NE(result.Err.find(c.Err), std::string::npos) << result.Err;
        EXPECT_EQ(ReadFile(dir.File("doom.wad")), wad);
    }
    EXPECT_FALSE(fs::exists(dir.Path() / "doom.~wa"));
}

TEST_F(CliWadTest, DeutexReadsAnEditedFreedoomLumpForLump)
{
    const std::string freedoom = FindFreedoomWad("freedoom2.wad");
    if (freedoom.empty())
        GTEST_SKIP() << "freedoom2.wad not found: install Debian's freedoom package";
    const std::string deutex = FindProgram("deutex");
    if (deutex.empty())
        GTEST_SKIP() << "deutex not found: install Debian's deutex package";
    fs::copy_file(freedoom, dir.Path() / "freedoom2.wad");
    Write("in/newflat.raw", Pattern(64 * 64, 5));
    ASSERT_EQ(Run({"delete", "freedoom2.wad", "--index", "100"}).Status, 0);
    ASSERT_EQ(Run({"add", "freedoom2.wad", "--namespace", "F", "in/newflat.raw"}).Status, 0);

    // deutex looks for the game's main WAD under a name of its own.
    fs::create_directory(dir.Path() / "iwad");
    fs::copy_file(freedoom, dir.Path() / "iwad" / "doom2.wad");
    TRunResult listed = RunProgram(deutex, {"-doom2", "iwad", "-wadir", "freedoom2.wad"}, dir.Path().string());
    ASSERT_EQ(listed.Status, 0) << listed.Err;
    // Its listing: the name, the size, a tab and what it took the lump for.
    std::vector<std::pair<std::string, std::size_t>> seen;
    const std::regex line(R"(^(\S{1,8}) +(\d+)\t.*$)");
    std::stringstream lines(listed.Out);
    for (std::string text; std::getline(lines, text);) {
        std::smatch match;
        if (std::regex_match(text, match, line))
            seen.emplace_back(match[1], std::stoul(match[2]));
    }
    std::vector<std::pair<std::string, std::size_t>> expected;
    for (const TNamedData& lump : LumpsOf(ReadFile(dir.File("freedoom2.wad"))))
        expected.emplace_back(lump.Name, lump.Data.size());
    ASSERT_EQ(expected.size(), LumpsOf(ReadFile(freedoom)).size());
    EXPECT_EQ(seen, expected);
}

TEST_F(CliWadTest, ADoomEnginePlaysAMapMadeFromAFolderOfLumps)
{
    const std::string freedoom = FindFreedoomWad("freedoom2.wad");
    if (freedoom.empty())
        GTEST_SKIP() << "freedoom2.wad not found: install Debian's freedoom package";
    const std::string engine = FindProgram("dsda-doom");
    if (engine.empty())
        GTEST_SKIP() << "dsda-doom not found: install Debian's dsda-doom package to play the WAD";
    // MAP01's lumps, one file each, which the folder lists in name order.
    const std::vector<TNamedData> lumps = LumpsOf(ReadFile(freedoom));
    std::size_t header = 0;
    while (lumps[header].Name != "MAP01")
        ++header;
    Write("map01/map01.lmp", "");
    for (std::size_t i = header + 1; i < header + 11; ++i)
        Write("map01/" + lumps[i].Name + ".lmp", lumps[i].Data);
    ASSERT_EQ(Run({"new", "wad", "new.wad", "map01"}).Status, 0);

    // A demo of one second on MAP01 in the Doom II v1.9 format: header, 35 empty tics, end.
    TByteBuilder demo;
    demo.Bytes({109, 2, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0}).Fill(4 * 35, 0).Byte(0x80);
    Write("demo.lmp", demo.Text());
    // The engine stops with an error when a map's lumps are missing or out of order.
    TRunResult played = RunProgram("/usr/bin/timeout",
                                   {"120", engine, "-iwad", freedoom, "-file", "new.wad", "-nosound", "-nomusic",
                                    "-nodraw", "-timedemo", "demo.lmp"},
                                   dir.Path().string(),
                                   {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + dir.Path().string()});
    EXPECT_EQ(played.Status, 0) << played.Out << played.Err;
    EXPECT_NE((played.Out + played.Err).find("Timed 35 gametics"), std::string::npos) << played.Out << played.Err;
}

}  // namespace
}  // namespace quiver::test
