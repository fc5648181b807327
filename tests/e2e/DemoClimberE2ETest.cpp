// The demo's climbing bot on the real server: driven by the script movement
// step, it walks from its spot in hall B to the ladder on the east wall
// ("zone_ladder_east": x 31..32, z 2..3, from the floor up to 6) and climbs it;
// the console command "climber" brings it in and sends it away.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ServerProcess.h"

namespace {

struct Point {
    float x = 0, y = 0, z = 0;
};

// The position of the first "Climber <what> at x,y,z" after the offset.
bool Stage(const std::string& output, const std::string& what, size_t from, Point& p, size_t& at)
{
    const std::string wanted = "Climber " + what + " at ";
    at = output.find(wanted, from);
    return at != std::string::npos &&
           std::sscanf(output.c_str() + at + wanted.size(), "%f,%f,%f", &p.x, &p.y, &p.z) == 3;
}

TEST(DemoClimberE2E, ClimberWalksToTheLadderAndClimbsIt)
{
    ServerProcess server;
    server.WriteConfig("MaxPlayers = 8\n");
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    // It runs only when asked for.
    server.WaitForOutput("\x01never", 500);
    EXPECT_EQ(server.Output().find("Climber starts"), std::string::npos);
    server.Type("climber\r");
    ASSERT_TRUE(server.WaitForOutput("Climber is at the top of the ladder", 20000)) << server.Output();

    const std::string& out = server.Output();
    Point start, ladder, top;
    size_t at = 0;
    ASSERT_TRUE(Stage(out, "starts", 0, start, at)) << out;
    ASSERT_TRUE(Stage(out, "is on the ladder", at, ladder, at)) << out;
    ASSERT_TRUE(Stage(out, "is at the top of the ladder", at, top, at)) << out;
    // It walked along +x to the ladder's zone and stayed on its line.
    EXPECT_NEAR(start.x, 26.0f, 0.1f);
    EXPECT_GT(ladder.x, 30.0f);
    EXPECT_NEAR(ladder.z, 2.5f, 0.5f);
    EXPECT_NEAR(ladder.y, start.y, 0.3f) << "it reached the ladder on foot";
    // Then up: well above the ladder's bottom, still at the ladder.
    EXPECT_GT(top.y, start.y + 3.5f) << out;
    EXPECT_GT(top.x, 30.0f);
    EXPECT_NEAR(top.z, 2.5f, 0.5f);

    // Back down the ladder, and "climber" sends it away.
    EXPECT_TRUE(server.WaitForOutput("Climber is back down", 10000)) << server.Output();
    server.Type("climber\r");
    EXPECT_TRUE(server.WaitForOutput("Climber sent away", 5000)) << server.Output();

    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

} // namespace
