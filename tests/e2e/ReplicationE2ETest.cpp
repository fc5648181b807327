#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "NetworkHooks.h"
#include "ServerProcess.h"
#include "TestClient.h"
#include "net/channel/NetPeer.h"

namespace {

// The test versions and the demo rules left as they are (the players are
// made when a client joins), with the lines the test waits for.
const char* const ReplicationHooks = R"(
DH_VERSION = "1.4"
DH_NETVERSION = "dn7"
local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    MsgBox("LOADED " .. name)
end
local joined = Game.AfterNewClientConnected
function Game:AfterNewClientConnected(id)
    joined(self, id)
    MsgBox("JOINED " .. id)
end
)";

// The real server on the demo data, with its patrolling bot, and test
// clients that read the replication records with their own decoder.
class ReplicationE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.WriteConfig("MaxPlayers = 8\n");
        server.AppendToLoader(ReplicationHooks);
        server.Start({"+interface", "127.0.0.1"});
        ASSERT_TRUE(server.WaitForOutput("LOADED DM_Sacred")) << server.Output();
    }

    TestClient& JoinedClient()
    {
        clients.emplace_back(new TestClient(NetAddress(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(server.Port()))));
        TestClient& client = *clients.back();
        EXPECT_TRUE(client.Handshake(kNetworkTestVersion, kNetworkTestNetVersion, "")) << server.Output();
        client.Open();
        EXPECT_TRUE(client.WaitForPlaying(20000)) << server.Output();
        return client;
    }

    // Input frames at the client's tick until the condition holds.
    bool TickUntil(TestClient& client, const std::function<bool()>& done, int ticks = 150)
    {
        PlayerInput input;
        input.milliseconds = 22;
        for (int i = 0; i < ticks; ++i) {
            client.Tick(input);
            if (done())
                return true;
            usleep(22000);
        }
        return false;
    }

    static const DecodedRecord* FindCreation(const TestClient& client, const std::string& name, size_t from = 0)
    {
        for (size_t i = from; i < client.records.size(); ++i)
            if (client.records[i].create && client.records[i].entityName == name)
                return &client.records[i];
        return nullptr;
    }

    ServerProcess server;
    std::vector<std::unique_ptr<TestClient>> clients;
};

} // namespace

TEST_F(ReplicationE2E, TheBotIsCreatedFollowsItsPatrolAndLeavesAndReturnsByConsole)
{
    TestClient& client = JoinedClient();
    // The creation batch, read before play began.
    const DecodedRecord* bot = FindCreation(client, "bot");
    ASSERT_NE(bot, nullptr) << server.Output();
    EXPECT_EQ(bot->entityClass, 1);
    EXPECT_EQ(bot->fileName, "player");
    EXPECT_TRUE(bot->animated);
    EXPECT_GE(bot->animationSlots, 1);
    EXPECT_TRUE(bot->hasSynchroString);
    EXPECT_EQ(bot->synchroString, "bot");
    int32_t botId = bot->netId;
    // The level's movable crate: by its physics object's id, as a rigid body.
    const DecodedRecord* crate = FindCreation(client, "crate_phys");
    ASSERT_NE(crate, nullptr) << server.Output();
    EXPECT_EQ(crate->entityClass, 0);
    EXPECT_NE(crate->objectId, -1);
    EXPECT_EQ(crate->kind, 1);

    // While the client sends input, its world frames move the bot along its
    // patrol, on the floor of the halls (where exactly is NavDemoE2E's).
    std::set<float> xs;
    ASSERT_TRUE(TickUntil(client, [&] {
        for (const DecodedRecord& r : client.records)
            if (!r.create && r.netId == botId && r.hasPosition)
                xs.insert(std::round(r.position.x * 10.0f) / 10.0f);
        return xs.size() >= 5;
    })) << server.Output();
    for (const DecodedRecord& r : client.records) {
        if (r.create || r.netId != botId || !r.hasPosition)
            continue;
        EXPECT_EQ(r.updateFlags & 0x10, 0x10);
        EXPECT_GT(r.position.x, 0.0f);
        EXPECT_LT(r.position.x, 32.0f);
        EXPECT_GT(r.position.z, 0.0f);
        EXPECT_LT(r.position.z, 16.0f);
        EXPECT_NEAR(r.position.y, 0.0f, 0.01f);
    }

    // "bot" on the console: the next frames list the bot's id as deleted.
    server.Type("bot\r");
    ASSERT_TRUE(server.WaitForOutput("Bot sent away")) << server.Output();
    ASSERT_TRUE(TickUntil(client, [&] {
        for (int32_t id : client.deletedIds)
            if (id == botId)
                return true;
        return false;
    })) << server.Output();

    // Typed again: a creation record brings it back.
    size_t seen = client.records.size();
    server.Type("bot\r");
    ASSERT_TRUE(server.WaitForOutput("Bot is back")) << server.Output();
    ASSERT_TRUE(TickUntil(client, [&] { return FindCreation(client, "bot", seen) != nullptr; })) << server.Output();
    const DecodedRecord* back = FindCreation(client, "bot", seen);
    EXPECT_EQ(back->synchroString, "bot");
    EXPECT_TRUE(back->animated);
}

TEST_F(ReplicationE2E, ASecondClientSeesTheFirstClientsPlayerWithItsMovement)
{
    TestClient& first = JoinedClient();
    ASSERT_TRUE(server.WaitForOutput("JOINED 0")) << server.Output();
    TestClient& second = JoinedClient();
    ASSERT_TRUE(server.WaitForOutput("JOINED 1")) << server.Output();
    int32_t firstPlayer = -1;
    ASSERT_TRUE(TickUntil(second, [&] {
        first.Tick(PlayerInput());
        for (const DecodedRecord& r : second.records)
            if (r.create && r.synchroString == "player" && r.kind == 2 && r.hasMovement)
                firstPlayer = r.netId;
        return firstPlayer >= 0;
    })) << server.Output();
    // Its updates to the second client are remote-player blocks.
    ASSERT_TRUE(TickUntil(second, [&] {
        first.Tick(PlayerInput());
        for (const DecodedRecord& r : second.records)
            if (!r.create && r.netId == firstPlayer && (r.updateFlags & 0x04))
                return true;
        return false;
    })) << server.Output();
}
