// The load tool against the real server: many walking clients join side by
// side (none waits for another to reach play), and given the server's
// process id the tool reports the server's CPU per step.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ServerProcess.h"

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
    const std::string program = BuildDir() + "/tools/testclient/netloadtest";
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    for (;;) {
        pollfd toolOutput{pipeFds[0], POLLIN, 0};
        if (poll(&toolOutput, 1, 0) > 0) {
            char buffer[4096];
            const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            output.append(buffer, static_cast<size_t>(n));
            continue;
        }
        server.WaitForOutput("\x01never", 20);
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LoadToolE2E, FortyWalkingClientsAllReachPlayAndTheServersCpuPerStepIsReported)
{
    // The old tool waited on each client in turn and lost the 36th.
    ServerProcess server;
    server.WriteConfig("MaxPlayers = 40\n");
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    std::string output;
    const int status = RunLoadTool(server, {"--port", std::to_string(server.Port()), "--clients", "40", "--walk", "1",
                                    "--seconds", "1", "--server-pid", std::to_string(server.Pid())},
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
