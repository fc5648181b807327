// A connection that keeps its channel alive but never acknowledges the
// reliable script messages sent to it, against the real server: it is
// dropped once its backlog passes the cap, named on the console, while a
// client that takes in what it is sent plays on.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "NetworkHooks.h"
#include "ServerProcess.h"
#include "TestClient.h"
#include "net/channel/NetPeer.h"
#include "net/channel/PlayerInput.h"

namespace {

// An input with actions 2000 + id makes the server send reliable script
// messages of 1000 bytes to that client alone, 20 a tick; every client gets
// one small reliable message a tick throughout.
const char* const kFlood = R"(
local floodTarget = nil
local big = string.rep("x", 1000)
function CPlayer_SetupAction(id, actions)
    if actions >= 2000 and actions < 2255 then floodTarget = actions - 2000 end
end
local tick = Game_Tick
function Game_Tick(delta)
    tick(delta)
    local all = NET.MsgCreate()
    NET.MsgWriteVar(all, "s", "tick")
    NET.MsgSend(all, true, false, 255)
    if not floodTarget then return end
    for i = 1, 20 do
        local m = NET.MsgCreate()
        NET.MsgWriteVar(m, "s", big)
        NET.MsgSend(m, true, true, floodTarget)
    end
end
)";

using Clock = std::chrono::steady_clock;

std::unique_ptr<TestClient> Join(ServerProcess& server, uint32_t loopbackHost)
{
    auto client = std::make_unique<TestClient>(NetAddress(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(server.Port())),
                                               LoopbackAddress(loopbackHost));
    if (!client->Handshake("1.4nv2", "dn7", ""))
        return nullptr;
    client->Open();
    if (!client->WaitForPlaying(20000))
        return nullptr;
    return client;
}

} // namespace

TEST(SilentPeerE2E, APeerThatNeverAcknowledgesIsDroppedAtTheBacklogCapAndOthersPlayOn)
{
    ServerProcess server;
    server.WriteConfig("MaxPlayers = 8\n");
    server.AppendToLoader(std::string(NetworkHooks) + kFlood);
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput("LOADED DM_Sacred")) << server.Output();
    std::unique_ptr<TestClient> player = Join(server, 1);
    ASSERT_TRUE(player) << server.Output();
    std::unique_ptr<TestClient> silent = Join(server, 2);
    ASSERT_TRUE(silent) << server.Output();
    ASSERT_TRUE(server.WaitForOutput("JOINED " + std::to_string(silent->clientId))) << server.Output();

    // The player asks for the flood toward the silent client, which from
    // now on only keeps its channel alive: it sends no frames, so none of
    // its script messages is ever acknowledged.
    PlayerInput input;
    input.milliseconds = 22;
    input.actions = 2000 + silent->clientId;
    std::string dropped = "Dropped connection from '127.0.0.2:" + std::to_string(silent->GetLocalPort()) + "'";
    uint32_t framesBefore = player->GetPeer()->totals.framesReceived;
    auto end = Clock::now() + std::chrono::seconds(8);
    bool droppedSeen = false;
    while (Clock::now() < end && !droppedSeen) {
        player->Tick(input);
        silent->Pump(0);
        usleep(22000);
        droppedSeen = server.WaitForOutput(dropped, 1);
    }
    EXPECT_TRUE(droppedSeen) << server.Output();
    EXPECT_TRUE(server.WaitForOutput("LEFT " + std::to_string(silent->clientId), 2000)) << server.Output();

    // The player took in its own reliable messages all along and plays on.
    input.actions = 0;
    for (int i = 0; i < 45; ++i) {
        player->Tick(input);
        usleep(22000);
    }
    EXPECT_GT(player->GetPeer()->totals.framesReceived - framesBefore, 20u);
    EXPECT_EQ(player->GetPeer()->state, EStatePlaying);
    EXPECT_FALSE(server.WaitForOutput("LEFT " + std::to_string(player->clientId), 1)) << server.Output();
}
