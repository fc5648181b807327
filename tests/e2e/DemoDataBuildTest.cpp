// The build's demo-data steps (level, player model, packs), run with the built
// tools into a directory whose path has capitals, as a checkout under
// ~/Projects/Server would give them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/RunProgram.h"

namespace fs = std::filesystem;

namespace {

std::string EnvOr(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

std::string BuildDir()
{
    return EnvOr("ENGINE_BUILD_DIR", ENGINE_BUILD_DIR_DEFAULT);
}

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a built tool (path below the build directory) with its arguments in a
// working directory; its exit status.
int RunTool(const fs::path& workingDirectory, const std::string& tool, const std::vector<std::string>& arguments)
{
    RunOptions options;
    options.workingDirectory = workingDirectory.string();
    return RunProgram(BuildDir() + "/" + tool, arguments, options).status;
}

class DemoDataBuild : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool :
             { "tools/levelgen/levelgen", "tools/navgen/navgen", "tools/modelgen/modelgen", "tools/pak/pak" }) {
            if (!fs::exists(fs::path(BuildDir()) / tool))
                GTEST_SKIP() << tool << " not built";
        }
        base = fs::temp_directory_path() / ("DemoData_" + std::to_string(getpid()));
        root = base / "Projects/Server/Build";
        fs::remove_all(base);
        fs::create_directories(root);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(base, ignored);
    }

    fs::path base;
    fs::path root;
};

} // namespace

// The same steps as the build (tools/levelgen, tools/modelgen, data/), with
// the same arguments: the outputs match the build tree's byte for byte.
TEST_F(DemoDataBuild, StepsWorkUnderAPathWithCapitals)
{
    const fs::path staging = root / "levels_staging";
    const fs::path data = root / "game/data";
    fs::create_directories(staging / "dm_sacred");
    fs::create_directories(data / "models");
    const fs::path level = staging / "dm_sacred/dm_sacred.mpk";
    ASSERT_EQ(RunTool(root, "tools/levelgen/levelgen", {level}), 0);
    fs::create_directories(data / "levels/dm_sacred");
    ASSERT_EQ(RunTool(root, "tools/navgen/navgen",
                      {level, staging / "dm_sacred/dm_sacred.wps", data / "levels/dm_sacred/dm_sacred.fls",
                       staging / "dm_sacred/dm_sacred_zones.wpm", data / "levels/dm_sacred/dm_sacred_zones.flm"}),
              0);
    ASSERT_EQ(RunTool(root, "tools/pak/pak", {"create", data / "levels.pak", staging}), 0);
    ASSERT_EQ(RunTool(root, "tools/modelgen/modelgen", {data / "models"}), 0);
    const fs::path scripts = fs::path(EnvOr("ENGINE_SOURCE_DIR", ENGINE_SOURCE_DIR_DEFAULT)) / "data/lscripts";
    ASSERT_EQ(RunTool(root, "tools/pak/pak", {"create", data / "lscripts.pak", scripts, "compress"}), 0);

    const fs::path built = fs::path(BuildDir()) / "game/data";
    for (const char* file : { "levels.pak", "levels/dm_sacred/dm_sacred.fls", "levels/dm_sacred/dm_sacred_zones.flm",
                              "models/player.dhmdl",
                              "models/player.run.ani", "lscripts.pak" }) {
        const std::string bytes = FileBytes(data / file);
        EXPECT_FALSE(bytes.empty()) << file;
        EXPECT_EQ(bytes, FileBytes(built / file)) << file;
    }
}

// A tool's relative argument names a file as given, capitals and all.
TEST_F(DemoDataBuild, LevelToolKeepsTheCaseOfARelativeArgument)
{
    fs::create_directories(root / "Staging");
    ASSERT_EQ(RunTool(root, "tools/levelgen/levelgen", {"Staging/Level.MPK"}), 0);
    EXPECT_TRUE(fs::is_regular_file(root / "Staging/Level.MPK"));
}
