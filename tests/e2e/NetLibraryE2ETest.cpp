/*
 * End-to-end tests that drive the NET script library on a real server the way a game script would.
 * The fixture appends the shared network hooks and a console hook to the server's loader, so
 * typing "run <chunk>" runs the chunk inside the server's tick and then prints "RAN". StartServer
 * must come first, because it sets the port that NewClient aims loopback clients at. The tests
 * then watch the server's output and the datagrams the clients record.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include "NetworkHooks.h"
#include "ServerProcess.h"
#include "TestClient.h"
#include "net/channel/NetPeer.h"

namespace {

using Bytes = TestClient::Bytes;

// A console command "run <chunk>" runs script text, so the test drives the
// NET library the way a game script would, inside the server's tick.
const char* const kNetLibraryHooks = R"(
local consoleCommand = Hud_OnConsoleCommand
function Hud_OnConsoleCommand(text)
    local _, _, chunk = string.find(text, "^run (.*)$")
    if chunk then
        assert(loadstring(chunk))()
        MsgBox("RAN")
    else
        consoleCommand(text)
    end
end
function Game_InterpretVariable(name, value) MsgBox("VARIABLE " .. name .. "=" .. value) end
)";

class NetLibraryE2E : public ::testing::Test {
protected:
    void StartServer()
    {
        server.WriteConfig("MaxPlayers = 8\n");
        port = static_cast<uint16_t>(server.Port());
        server.AppendToLoader(std::string(NetworkHooks) + "\n" + kNetLibraryHooks);
        server.Start({"+interface", "127.0.0.1"});
        ASSERT_TRUE(server.WaitForOutput("LOADED DM_Sacred")) << server.Output();
    }

    TestClient& NewClient()
    {
        // The vector owns each client through a unique_ptr, so references handed out earlier stay
        // valid when later clients make the vector grow.
        clients.emplace_back(new TestClient(NetAddress(htonl(INADDR_LOOPBACK), port)));
        return *clients.back();
    }

    // A client that has joined and plays.
    TestClient& PlayingClient()
    {
        TestClient& client = NewClient();
        // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions
        // returning void and this one returns a reference.
        EXPECT_TRUE(client.Handshake(kNetworkTestVersion, kNetworkTestNetVersion, "")) << server.Output();
        client.Open();
        EXPECT_TRUE(client.WaitForPlaying(20000)) << server.Output();
        return client;
    }

    void RunScript(const std::string& chunk)
    {
        server.Type("run " + chunk + "\r");
        // The hook prints "RAN" only after the chunk returns, so the script's effects have run by
        // the time this wait succeeds.
        ASSERT_TRUE(server.WaitForOutput("RAN")) << server.Output();
    }

    ServerProcess server;
    uint16_t port = 0;
    std::vector<std::unique_ptr<TestClient>> clients;
};

} // namespace

TEST_F(NetLibraryE2E, SendVariableToTheServerItselfReachesTheScripts)
{
    StartServer();
    RunScript("NET.SendVariable(255, 'fraglimit', '25')");
    EXPECT_TRUE(server.WaitForOutput("VARIABLE fraglimit=25")) << server.Output();
}

TEST_F(NetLibraryE2E, DisconnectClientSendsTheCloseNoticeThreeTimesThenTheScriptsHear)
{
    StartServer();
    TestClient& client = PlayingClient();
    ASSERT_EQ(client.clientId, 0);
    RunScript("NET.DisconnectClient(0)");
    // An out-of-band datagram: the four 0xFF bytes, then message byte 1, the close notice.
    const Bytes closed{0xFF, 0xFF, 0xFF, 0xFF, 1};
    auto notices = [&] { return std::count(client.outOfBand.begin(), client.outOfBand.end(), closed); };
    // Polls in 50 ms steps for up to 10 seconds, stopping as soon as three notices have arrived.
    for (int waited = 0; waited < 10000 && notices() < 3; waited += 50)
        client.Pump(50);
    // And no more after them.
    client.Pump(300);
    EXPECT_EQ(std::count(client.outOfBand.begin(), client.outOfBand.end(), closed), 3);
    EXPECT_TRUE(server.WaitForOutput("LEFT 0")) << server.Output();
}

TEST_F(NetLibraryE2E, ABannedClientStaysConnectedAndGetsNoChallenge)
{
    StartServer();
    TestClient& client = PlayingClient();
    // The ban is issued twice; a repeated ban must still leave the client connected.
    RunScript("NET.BanClient(0) NET.BanClient(0)");
    // Still served: world frames keep coming and it still plays.
    uint64_t before = client.datagramsReceived;
    PlayerInput input;
    input.milliseconds = 22;
    for (int i = 0; i < 30; ++i) {
        client.Tick(input);
        usleep(22000);
    }
    // About 30 ticks of 22 ms each must bring back more than five datagrams.
    EXPECT_GT(client.datagramsReceived, before + 5);
    EXPECT_EQ(client.GetPeer()->state, EStatePlaying);
    // Reconnecting from that address: no challenge comes back.
    TestClient& again = NewClient();
    // Message byte 2 is the challenge request, which a banned address must get no answer to.
    again.SendRaw(TestClient::OutOfBand({2}));
    Bytes reply;
    EXPECT_FALSE(again.ReceiveRaw(reply, 1000));
    EXPECT_EQ(server.Output().find("LEFT 0"), std::string::npos);
}
