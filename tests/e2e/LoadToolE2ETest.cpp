// The load tool against the real server: many walking clients join side by
// side (none waits for another to reach play), and given the server's
// process id the tool reports the server's CPU per step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ServerProcess.h"
#include "support/RunProgram.h"

namespace {

std::string BuildDir()
{
    const char* value = std::getenv("ENGINE_BUILD_DIR");
    return value && *value ? value : ENGINE_BUILD_DIR_DEFAULT;
}

// Runs netloadtest with the arguments against the server; its exit status
// and everything it printed. The server's screen is read meanwhile, so its
// console never blocks on a full terminal.
int RunLoadTool(ServerProcess& server, const std::vector<std::string>& arguments, std::string& output)
{
    RunOptions options;
    options.captureOutput = true;
    options.errors = ErrorOutput::Capture;
    options.whileWaiting = [&server] { server.WaitForOutput("\x01never", 20); };
    ProgramRun run = RunProgram(BuildDir() + "/tools/testclient/netloadtest", arguments, options);
    output += run.output;
    return run.status;
}

TEST(LoadToolE2E, FortyWalkingClientsAllReachPlayAndTheServersCpuPerStepIsReported)
{
    // The old tool waited on each client in turn and lost the 36th. The
    // joins get far longer than an idle machine needs (a few seconds).
    ServerProcess server;
    server.WriteConfig("MaxPlayers = 40\n");
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    std::string output;
    const int status = RunLoadTool(server, {"--port", std::to_string(server.Port()), "--clients", "40", "--walk", "1",
                                    "--seconds", "1", "--join-seconds", "60", "--server-pid",
                                    std::to_string(server.Pid())},
                                   output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("all 40 clients playing after"), std::string::npos) << output;
    EXPECT_NE(output.find("still playing at the end: 40\n"), std::string::npos) << output;
    EXPECT_NE(output.find(" ms per step ("), std::string::npos) << output;
    EXPECT_NE(output.find("server to client: "), std::string::npos) << output;
    EXPECT_TRUE(server.WaitForOutput("Player 39 joined")) << server.Output();
}

TEST(LoadToolE2E, NoClientsMeasuresTheIdleServer)
{
    ServerProcess server;
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    std::string output;
    const int status = RunLoadTool(
        server, {"--port", std::to_string(server.Port()), "--clients", "0", "--seconds", "1", "--server-pid",
         std::to_string(server.Pid())},
        output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find(" ms per step ("), std::string::npos) << output;
    EXPECT_EQ(output.find("server to client: "), std::string::npos) << output;
}

} // namespace
