/*
 * Tests wildcard matching and a listing that merges loose disk files with the entries of a mounted
 * pack. Find wraps FileSystem::FindFiles in a std::vector and keeps the order the search returned.
 * Sorted is used wherever that order is not part of the check. The Listing fixture builds a disk
 * tree and a pack mounted at "data/", both reached through paths relative to a temporary working
 * directory.
 */
#include "FsTestUtil.h"

#include "fs/FileSearch.h"
#include "fs/FileSystem.h"

#include <algorithm>

namespace {

// The flags choose files (kFindFiles), directories (kFindDirectories) or both. A flags value of 0
// lists nothing.
std::vector<std::string> Find(FileSystem& fs, const std::string& pattern, int flags)
{
    Array<String> names;
    fs.FindFiles(pattern.c_str(), names, flags);
    std::vector<std::string> out;
    for (const String& name : names)
        out.emplace_back(name.c_str());
    return out;
}

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(MatchWildcard, LooseSemantics)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        { "*.lua", "main.lua", true },
        { "*.lua", "main.luc", false },
        { "x*b*a*y", "xaby", true },  // middle fragments in any order
        { "*d", "x", true },          // the text's first character is never compared from the end
        { "*d", "xd", true },
        { "*d", "xe", false },
        { "abc", "abc", true },
        { "abc", "ab", false },
        { "ab", "abc", false },
        { "a?c", "abc", true },
        { "?bc", "xbc", true },
        { "A*", "abc", false },       // case matters
        { "a*z*", "abcd", false },    // fragment z occurs nowhere
        { "a*", "a", true },
        { "*", "", true },
        { "../data/scripts/*.lua", "../data/scripts/main.lua", true },
        { "../data/scripts/*.lua", "../data/scripts/main.txt", false },
        { "../data/textures/*", "../data/textures/walls/", true },
    };
    // The pattern and text are printed on failure so the failing row can be found in the table.
    for (const Case& c : cases)
        EXPECT_EQ(MatchWildcard(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

TEST(MatchWildcard, PatternLists)
{
    // Patterns are separated by ";" and one match is enough. An empty list, a list of empty
    // patterns, and null all match nothing.
    EXPECT_TRUE(MatchPatternList("a.tga", "*.dds;*.tga"));
    EXPECT_TRUE(MatchPatternList("a.dds", "*.dds;*.tga"));
    EXPECT_FALSE(MatchPatternList("a.bmp", "*.dds;*.tga"));
    EXPECT_FALSE(MatchPatternList("a.tga", ""));
    EXPECT_FALSE(MatchPatternList("", ";"));
    EXPECT_FALSE(MatchPatternList("x", nullptr));
}

class Listing : public testing::Test {
protected:
    void SetUp() override
    {
        // On disk: a.lua, MAIN.LUA, notes.txt and the directory sub. In the pack: a.lua (shadowed
        // by disk), b.lua, the directory entries "Sub/" and "Packed/", c.txt, and other/d.lua
        // outside scripts.
        WriteBytes(dir / "data/scripts/a.lua", "disk a");
        WriteBytes(dir / "data/scripts/MAIN.LUA", "disk main");
        WriteBytes(dir / "data/scripts/notes.txt", "");
        std::filesystem::create_directories(dir / "data/scripts/sub");
        WriteBytes(dir / "s.pak", BuildPack({ { "scripts/a.lua", "pack a" }, { "scripts/b.lua", "pack b" },
                                                { "scripts/Sub/", "" }, { "scripts/Packed/", "" },
                                                { "scripts/c.txt", "" }, { "other/d.lua", "" } },
                                      true));
        ASSERT_NE(fs.RegisterPack(new PakArchive(), (dir / "s.pak").c_str(), "data/", false), nullptr);
    }

    // Data paths relative to the working directory, as the game gives them.
    TempDir dir;
    // Member order matters. dir is built before cwd changes into it and is destroyed after cwd has
    // restored the old directory, because members are destroyed in reverse order.
    WorkingDirectory cwd { dir.path };
    FileSystem fs;
};

TEST_F(Listing, DiskShadowsArchiveAndEachNameOnce)
{
    const std::string pattern = "data/scripts/*.lua";
    auto names = Find(fs, pattern, kFindFiles);
    // a.lua exists on disk and in the pack but is listed once, and MAIN.LUA keeps its disk case.
    EXPECT_EQ(Sorted(names), (std::vector<std::string> { "MAIN.LUA", "a.lua", "b.lua" }));
    // Disk matches first, archive matches in indexing order; a second search
    // lists the same names.
    EXPECT_EQ(names.back(), "b.lua");
    EXPECT_EQ(Find(fs, pattern, kFindFiles), names);
}

TEST_F(Listing, DirectoriesAndFlags)
{
    // Archive names keep their stored case; the disk directory "sub" hides "Sub/".
    const std::string pattern = "Data/Scripts/*";
    // The pattern's mixed case still finds the lower-case disk directory. The pack's "Sub/" is
    // hidden by disk "sub" even though the case differs.
    EXPECT_EQ(Sorted(Find(fs, pattern, kFindDirectories)), (std::vector<std::string> { "Packed", "sub" }));
    auto files = Sorted(Find(fs, pattern, kFindFiles));
    EXPECT_EQ(files, (std::vector<std::string> { "MAIN.LUA", "a.lua", "b.lua", "c.txt", "notes.txt" }));
    EXPECT_TRUE(Find(fs, pattern, 0).empty());
    // Both flags give 7 names: the five files plus the two directories.
    EXPECT_EQ(Find(fs, pattern, kFindFiles | kFindDirectories).size(), 7u);
}

TEST_F(Listing, ArchiveOnlyAndMissingDirectories)
{
    EXPECT_EQ(Find(fs, "data/other/*.lua", kFindFiles), (std::vector<std::string> { "d.lua" }));
    EXPECT_TRUE(Find(fs, "data/none/*", kFindFiles | kFindDirectories).empty());
    // FindFirst returns null when the directory does not exist. FindNext accepts null and returns
    // 0, and FindClose accepts null.
    EXPECT_EQ(fs.FindFirst("data/none/*"), nullptr);
    EXPECT_EQ(fs.FindNext(nullptr), 0);
    fs.FindClose(nullptr);

    FileSearch* search = fs.FindFirst("data/other/*");
    ASSERT_NE(search, nullptr);
    EXPECT_STREQ(fs.GetFoundName(search), "d.lua");
    EXPECT_FALSE(fs.IsFoundDirectory(search));
    // After the single entry d.lua, FindNext returns -1 to say the search is done.
    EXPECT_EQ(fs.FindNext(search), -1);
    fs.FindClose(search);
}
