/*
 * Runs the separately built pack tool as a child process to create packs from a tree and extract
 * them again, checking exit statuses and the bytes produced.
 */
#include "FsTestUtil.h"
#include "support/RunProgram.h"

#include <cstdlib>
#include <vector>

namespace {

std::string ToolPath()
{
    // The tool lies under the build directory named by this variable; when the variable is unset
    // the path is empty and the test is skipped.
    const char* build = std::getenv("ENGINE_BUILD_DIR");
    return build ? std::string(build) + "/tools/pak/pak" : std::string();
}

int RunTool(const std::vector<std::string>& arguments)
{
    RunOptions options;
    // The tool's error output is discarded; only the exit status is returned.
    options.errors = ErrorOutput::Discard;
    return RunProgram(ToolPath(), arguments, options).status;
}

} // namespace

TEST(PakTool, CreateThenExtractRoundTrip)
{
    if (ToolPath().empty() || !std::filesystem::exists(ToolPath()))
        GTEST_SKIP() << "pak tool not built";
    TempDir dir;
    WriteBytes(dir / "src/Levels/Demo/Map.DAT", std::string(20000, 'm'));
    WriteBytes(dir / "src/readme.txt", "demo");
    for (const char* compress : { "compress", "raw" }) {
        const std::string pack = dir / (std::string(compress) + ".pak");
        ASSERT_EQ(RunTool({"create", pack, dir / "src", compress}), 0);
        EXPECT_EQ(ReadBytes(pack)[0], compress[0] == 'c' ? 1 : 0);
        const std::string out = dir / (std::string("out_") + compress);
        ASSERT_EQ(RunTool({"extract", pack, out}), 0);
        // Extracted names come out lower-cased.
        EXPECT_EQ(ReadBytes(out + "/levels/demo/map.dat"), std::string(20000, 'm'));
        EXPECT_EQ(ReadBytes(out + "/readme.txt"), "demo");
    }
    EXPECT_NE(RunTool({"create", dir / "x.pak", dir / "missing"}), 0);
    // An empty tree packs into an empty pack; one that cannot be written fails.
    std::filesystem::create_directories(dir / "empty");
    ASSERT_EQ(RunTool({"create", dir / "empty.pak", dir / "empty"}), 0);
    // With no third argument the pack is raw: flag 0, directory offset 5 and a count of 0.
    EXPECT_EQ(ReadBytes(dir / "empty.pak"), std::string("\0\x05\0\0\0\0\0\0\0", 9));
    EXPECT_NE(RunTool({"create", dir / "no/such/x.pak", dir / "empty"}), 0);
    EXPECT_NE(RunTool({"extract", dir / "missing.pak", dir / "out"}), 0);
    EXPECT_NE(RunTool({"frobnicate", "a", "b"}), 0);
}
