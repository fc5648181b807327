/*
 * Runs hketool as a child process and checks the lines it prints for the inspect and level
 * commands. RunTool captures standard output and splits it into lines, and CountPrefix and Has
 * search those lines. The level test depends on the order of its runs: each scale's second run
 * expects the cache its first run wrote into the shared temporary directory.
 */
#include "physics/PhysicsTestUtil.h"
#include "support/RunProgram.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

// The lines hketool prints on standard output, run from the working
// directory.
std::vector<std::string> RunTool(const std::vector<std::string>& arguments,
                                 ErrorOutput errors = ErrorOutput::Inherit)
{
    // Output must be captured for the result to carry it. Standard error is inherited by default;
    // a caller passes Discard when a failing run's messages are expected.
    RunOptions options;
    options.captureOutput = true;
    options.errors = errors;
    std::vector<std::string> lines;
    std::istringstream output(RunProgram(HKETOOL, arguments, options).output);
    // getline drops each newline, and a last line without one still counts. Empty output gives an
    // empty vector.
    for (std::string line; std::getline(output, line);)
        lines.push_back(line);
    return lines;
}

int CountPrefix(const std::vector<std::string>& lines, const std::string& prefix)
{
    int n = 0;
    for (const std::string& l : lines)
        n += l.rfind(prefix, 0) == 0;
    return n;
}

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    // Only whole, exact lines match, with no trimming.
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}

} // namespace

// The demo player's ragdoll scene: a body per skinned bone of the player
// model at its bind position, four joints, nothing reported.
TEST(HkeToolTest, InspectListsThePlayerScene)
{
    const std::vector<std::string> lines = RunTool({"inspect", PLAYER_SCENE});
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "RESULT 0");
    EXPECT_EQ(CountPrefix(lines, "REPORT "), 0);
    EXPECT_EQ(CountPrefix(lines, "BODY "), 5);
    EXPECT_EQ(CountPrefix(lines, "PRIM "), 5);
    EXPECT_TRUE(Has(lines, "BODY 0 pelvis motion=3 mass=11.5000 filter=0x00000000 pos=0.0000,9.0000,0.0000 inactive=0"));
    EXPECT_TRUE(Has(lines, "PRIM 0 GeometricPrimitive pelvis_box shape=box"));
    EXPECT_TRUE(Has(lines, "ACTION 0 FastConstraintSolver solver kit=0"));
    EXPECT_TRUE(Has(lines, "BODY 4 leg_r motion=3 mass=6.0000 filter=0x00000000 pos=1.2000,8.0000,0.0000 inactive=0"));
    EXPECT_TRUE(Has(lines, "CONSTRAINT 0 Ragdoll pelvis_spine limited=0 breakable=0 threshold=0.0000"));
    EXPECT_TRUE(Has(lines, "CONSTRAINT 1 PointToPoint spine_head limited=1 breakable=0 threshold=0.0000"));
    EXPECT_TRUE(Has(lines, "CONSTRAINT 2 Hinge pelvis_leg_l limited=0 breakable=0 threshold=0.0000"));
    EXPECT_TRUE(Has(lines, "CONSTRAINT 3 Hinge pelvis_leg_r limited=0 breakable=0 threshold=0.0000"));
    EXPECT_EQ(lines.back(), "COUNTS bodies=5 actions=1 constraints=4");
}

// Level bodies of the scene: built on the first run, read on the second,
// built again at another scale.
TEST(HkeToolTest, LevelBuildsThenReadsTheCache)
{
    // The four cases share this directory and run in order: each scale's "read" run relies on the
    // cache its "built" run left here.
    TempWorkDir dir;
    struct Case {
        const char* scale;
        const char* mopp;
    };
    for (Case c : {Case{"", "built"}, Case{"", "read"}, Case{"2.0", "built"}, Case{"2.0", "read"}}) {
        SCOPED_TRACE(std::string(c.scale) + " " + c.mopp);
        std::vector<std::string> arguments{"level", PLAYER_SCENE};
        // An empty scale passes no third argument, so the tool uses its own default.
        if (*c.scale)
            arguments.push_back(c.scale);
        const std::vector<std::string> lines = RunTool(arguments);
        // Five level bodies, then one summary line.
        ASSERT_EQ(lines.size(), 6u);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(lines[i], "LEVELBODY " + std::to_string(i) + " vertices=8 triangles=12 group=1 mopp=" + c.mopp);
        EXPECT_EQ(lines[5], "LEVELBODIES 5");
    }
}

TEST(HkeToolTest, MissingFiles)
{
    TempWorkDir dir;
    // Level still prints a zero count for a file that is absent, while inspect prints nothing on
    // standard output.
    EXPECT_TRUE(Has(RunTool({"level", "missing.hke"}), "LEVELBODIES 0"));
    EXPECT_TRUE(RunTool({"inspect", "missing.hke"}, ErrorOutput::Discard).empty());
}
