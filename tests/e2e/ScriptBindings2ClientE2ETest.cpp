#include "e2e/FixtureScripts.h"
#include "e2e/ServerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

namespace {

// Every entry of the client-side libraries is called with good and bad
// arguments (nil, 0, -1, 2^31, NaN, huge numbers, long and colour-coded
// texts, tables, functions, forged handles): nothing but the argument error
// is raised, the answers are the server's fixed ones, the tables hold their
// entry counts, and the server then quits with status 0.
TEST(ScriptBindings2ClientE2E, EveryClientEntrySurvivesGoodAndBadArguments)
{
    const std::string fixture = FixtureText("client_library_cases.lua");
    ASSERT_NE(fixture.find("RunClientLibraryCases"), std::string::npos);
    ServerProcess server;
    server.AppendToLoader(fixture);
    server.Start();
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    server.Type("clientcases\r");
    const std::string expected =
        "Script Message: Client library cases: INP=28 MOUSE=15 CONSOLE=17 MPSTATS=15 MBOARD=5 DMENU=145 R3D=41 "
        "SOUND=32 SOUND3D=20 SOUND2D=15 SND=6 HUD=15 CAM=19 answers=21/21 failures=0 calls=";
    ASSERT_TRUE(server.WaitForOutput(expected, 300000)) << OutputTail(server.Output());
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(30000), 0) << OutputTail(server.Output());
}

// The console's status line carries the frame rate the engine counts.
TEST(ScriptBindings2ClientE2E, StatusShowsTheFrameRate)
{
    ServerProcess server;
    server.Start();
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    // The count covers a whole second of frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    server.Type("status\r");
    ASSERT_TRUE(server.WaitForOutput(" s  FPS: ")) << server.Output();
    std::smatch match;
    const std::string output = server.Output();
    ASSERT_TRUE(std::regex_search(output, match, std::regex(" s  FPS: ([0-9]+)"))) << output;
    EXPECT_GT(std::stoi(match[1]), 0) << output;
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0);
}

} // namespace
