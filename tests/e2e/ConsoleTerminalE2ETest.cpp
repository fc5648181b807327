// The console and its terminal: Ctrl-S never stops the game.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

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
    EXPECT_EQ(server.WaitForExit(5000), 0) << server.Output();
    EXPECT_TRUE(server.FileExists("Bin/config.ini"));
    // The shell gets its terminal back as it was: a pseudo-terminal starts
    // with flow control on.
    EXPECT_TRUE(FlowControlOn(server));
}

} // namespace
