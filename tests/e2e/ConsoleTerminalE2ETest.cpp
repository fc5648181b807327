// The console and its terminal: Ctrl-S, or a terminal that stops taking
// output, never stops the game.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "ConsoleFloodScripts.h"
#include "ServerProcess.h"
#include "TestClient.h"

namespace {

// The versions a test client speaks.
const char* const ClientVersions = R"(
DH_VERSION = "1.4"
DH_NETVERSION = "dn7"
)";

// The game goes on when a client gets its handshake answered.
bool ServerAnswersAClient(const ServerProcess& server)
{
    TestClient client(NetAddress(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(server.Port())));
    return client.Handshake("1.4nv2", "dn7", "", 3000);
}

bool FlowControlOn(const ServerProcess& server)
{
    return (server.TerminalModes().c_iflag & IXON) != 0;
}

TEST(ConsoleTerminalE2E, CtrlSNeitherFreezesTheGameNorHoldsUpAStop)
{
    ServerProcess server;
    server.AppendToLoader(ClientVersions);
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred (")) << server.Output();
    EXPECT_FALSE(FlowControlOn(server));

    server.Type("\x13");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(ServerAnswersAClient(server)) << server.Output();
    server.Type("status\r");
    EXPECT_TRUE(server.WaitForOutput("Map: DM_Sacred  Mode:")) << server.Output();

    server.RemoveFile("Bin/config.ini");
    server.Signal(SIGTERM);
    EXPECT_EQ(server.WaitForExit(15000), 0) << server.Output();
    EXPECT_TRUE(server.FileExists("Bin/config.ini"));
    // The shell gets its terminal back as it was: a pseudo-terminal starts
    // with flow control on.
    EXPECT_TRUE(FlowControlOn(server));
}

// A pseudo-terminal whose reader stops: its buffers fill after some 64 KiB.
TEST(ConsoleTerminalE2E, TerminalThatStopsReadingHoldsUpNeitherTheGameNorAStop)
{
    ServerProcess server;
    server.AppendToLoader(std::string(ClientVersions) + FloodCommand);
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred (")) << server.Output();

    // Nothing reads the terminal from here on.
    server.Type("flood\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_TRUE(ServerAnswersAClient(server));
    server.Type("status\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // Read again: the console shows its whole screen anew, the flood's end
    // and the answer to what was typed meanwhile.
    const size_t resumed = server.Output().size();
    ASSERT_TRUE(server.WaitForOutput("Map: DM_Sacred  Mode:")) << server.Output().substr(resumed);
    const std::string redrawn = server.Output().substr(resumed);
    EXPECT_NE(redrawn.find("\x1b[H\x1b[2J"), std::string::npos) << redrawn;
    EXPECT_NE(redrawn.find("FLOOD 1500 "), std::string::npos) << redrawn;

    // Stalled again, a stop is acted on: the settings are saved while the
    // terminal still takes nothing, also with lines the console never drew
    // waiting to be said on it.
    ASSERT_TRUE(FloodAndHoldConsole(server));
    server.Signal(SIGTERM);
    EXPECT_TRUE(FileAppears(server, "Bin/config.ini", 15000));
    EXPECT_EQ(server.WaitForExit(15000), 0) << server.OutputAfterConsole();
    // Read again, the terminal gets them after the console's end.
    const std::string after = server.OutputAfterConsole();
    EXPECT_NE(after.find("Script Message: HELD 1 "), std::string::npos) << after;
    EXPECT_NE(after.find("Script Message: HELD 40 "), std::string::npos) << after;
    EXPECT_NE(after.find("Script interrupted at "), std::string::npos) << after;
    EXPECT_TRUE(FlowControlOn(server));
}

// A stop with the terminal stalled, its buffers full and undrawn lines
// waiting for it: whatever the terminal does next, the stop saves, closes
// the game and ends by itself with status 0. What the terminal does not take
// within a short bound is dropped; no script is blamed for its stall.
TEST(ConsoleTerminalE2E, StopEndsByItselfWhateverAStalledTerminalDoes)
{
    struct Case {
        const char* name;
        // -1: never read again before the end.
        int readAgainAfterMs;
    } cases[] = {
        {"never read again", -1},
        {"read again 4 s after the signal", 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerProcess server;
        server.AppendToLoader(std::string(ClientVersions) + FloodCommand + CloseMarker);
        server.Start({"+interface", "127.0.0.1"});
        ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred (")) << server.Output();

        // Nothing reads the terminal from here on.
        ASSERT_TRUE(FloodAndHoldConsole(server));
        server.Signal(SIGTERM);
        const auto signalled = std::chrono::steady_clock::now();
        int status;
        if (c.readAgainAfterMs < 0) {
            // Well past the stop's deadline for a script, and its forced end.
            status = server.WaitForExitUnread(20000);
            const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - signalled)
                                     .count();
            std::printf("Signal to exit, the terminal never read: %lld ms\n", ms);
            // The final output's own bound (2 s) and the stop's work, with
            // room for a slow machine.
            EXPECT_LE(ms, 5000);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.readAgainAfterMs));
            status = server.WaitForExit(20000);
        }
        EXPECT_EQ(status, 0) << server.OutputAfterConsole();
        EXPECT_TRUE(server.FileExists("Bin/config.ini"));
        EXPECT_TRUE(server.FileExists("Bin/closed"));
        EXPECT_EQ(server.Output().find("A script held the server"), std::string::npos)
            << server.OutputAfterConsole();
        EXPECT_TRUE(FlowControlOn(server));
    }
}

} // namespace
