#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ServerProcess.h"
#include "TestClient.h"
#include "math/Vector3.h"

namespace {

constexpr uint32_t kForward = 2;
constexpr uint32_t kStrafe = 16;
constexpr uint32_t kJump = 32;

// The demo server on 127.0.0.1 with clients that walk: every client that
// connects gets a player from the demo scripts, and the console command
// `players` prints where each one is. The demo's arena runs faster and
// jumps higher than the engine's defaults; the figures here are those of
// the defaults (9 units a second, take-off at 8 x 1.1).
class PlayerMovementE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.WriteConfig("MaxPlayers = 8\n");
        server.AppendToLoader("Tweak.MultiPlayerMove.PlayerSpeed = 9.0\n"
                              "Tweak.MultiPlayerMove.JumpStrength = 1.1\n");
        server.Start({"+interface", "127.0.0.1"});
        ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    }

    void TearDown() override
    {
        for (auto& c : clients)
            c->Close();
        server.Type("quit\r");
        EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
    }

    TestClient& Join()
    {
        uint32_t address = LoopbackAddress(static_cast<uint32_t>(clients.size()) + 1);
        clients.emplace_back(new TestClient(NetAddress(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(server.Port())),
                                            address));
        TestClient& c = *clients.back();
        EXPECT_TRUE(c.Handshake("nv2", "", "")) << c.lastError << server.Output();
        c.Open();
        EXPECT_TRUE(c.WaitForPlaying(5000)) << server.Output();
        return c;
    }

    // Input frames of 20 ms, one every 20 ms, for the given time.
    void Hold(TestClient& c, uint32_t actions, int ms)
    {
        PlayerInput input;
        input.milliseconds = 20;
        input.actions = actions;
        for (int t = 0; t < ms; t += 20) {
            c.Tick(input);
            usleep(20000);
        }
    }

    // Keeps every client's channel alive for a while.
    void Idle(int ms)
    {
        for (int t = 0; t < ms; t += 20) {
            for (auto& c : clients)
                c->Pump(0);
            usleep(20000);
        }
    }

    // The position `players` prints for a client; false when it lists none.
    // Each listing is numbered, so an old one that the console redraws is
    // not taken for the new one.
    bool Position(int clientId, Vector3& out)
    {
        std::string head = "Players, listing " + std::to_string(++listings) + ":";
        server.Type("players\r");
        std::string wanted = "Player " + std::to_string(clientId) + " at ";
        for (int tries = 0; tries < 100; ++tries) {
            server.WaitForOutput("\x01never", 20);
            for (auto& c : clients)
                c->Pump(0);
            const std::string& text = server.Output();
            size_t start = text.rfind(head);
            size_t end = start == std::string::npos ? start : text.find(" players listed", start);
            if (end == std::string::npos)
                continue;
            size_t at = text.find(wanted, start);
            return at < end &&
                   std::sscanf(text.c_str() + at + wanted.size(), "%f,%f,%f", &out.x, &out.y, &out.z) == 3;
        }
        return false;
    }

    ServerProcess server;
    std::vector<std::unique_ptr<TestClient>> clients;
    int listings = 0;
};

TEST_F(PlayerMovementE2E, KeysMoveThePlayerAlongTheView)
{
    TestClient& c = Join();
    Idle(500);
    Vector3 start;
    ASSERT_TRUE(Position(c.clientId, start)) << server.Output();

    // Forward at yaw word 0 for one second: +z, about 8.4.
    Hold(c, kForward, 1000);
    Idle(300);
    Vector3 afterForward;
    ASSERT_TRUE(Position(c.clientId, afterForward)) << server.Output();
    EXPECT_NEAR(afterForward.z - start.z, 8.4f, 0.5f) << server.Output();
    EXPECT_NEAR(afterForward.x, start.x, 0.05f);

    // Strafe bit 16: towards -x.
    Hold(c, kStrafe, 500);
    Idle(300);
    Vector3 afterStrafe;
    ASSERT_TRUE(Position(c.clientId, afterStrafe));
    EXPECT_LT(afterStrafe.x, afterForward.x - 1.0f);
    // The run along z brakes at 60 units/s^2 while the strafe takes over.
    EXPECT_NEAR(afterStrafe.z, afterForward.z, 1.0f);
}

TEST_F(PlayerMovementE2E, HeldJumpRisesOnce)
{
    TestClient& c = Join();
    // Standing under its own input first: before a client's first input its
    // player rests on its body, not yet on its controller.
    Hold(c, 0, 500);
    Vector3 ground;
    ASSERT_TRUE(Position(c.clientId, ground)) << server.Output();
    // Near the top of the jump (8.8 up against 29.43 down: 0.3 s).
    Hold(c, kJump, 300);
    Vector3 top;
    ASSERT_TRUE(Position(c.clientId, top));
    EXPECT_GE(top.y - ground.y, 1.0f);
    EXPECT_LE(top.y - ground.y, 1.5f);
    // Still held: down again and no second jump.
    Hold(c, kJump, 1000);
    Vector3 landed;
    ASSERT_TRUE(Position(c.clientId, landed));
    EXPECT_NEAR(landed.y, ground.y, 0.05f);
}

TEST_F(PlayerMovementE2E, EachClientsPlayerLeavesWithIt)
{
    TestClient& first = Join();
    TestClient& second = Join();
    Idle(300);
    Vector3 p;
    ASSERT_TRUE(Position(first.clientId, p)) << server.Output();
    ASSERT_TRUE(Position(second.clientId, p)) << server.Output();
    first.Close();
    ASSERT_TRUE(server.WaitForOutput("Player " + std::to_string(first.clientId) + " left")) << server.Output();
    EXPECT_FALSE(Position(first.clientId, p)) << server.Output();
    EXPECT_TRUE(Position(second.clientId, p)) << server.Output();
}

} // namespace
