#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "LoadMapMessage.h"
#include "ServerProcess.h"
#include "TestClient.h"
#include "net/channel/NetPeer.h"

namespace {

const char* const kVersion = "1.4nv2";
const char* const kNetVersion = "dn7";

// The versions the test client speaks, and a line once the map is loaded.
const char* const kVersionAndLoaded = R"(
DH_VERSION = "1.4"
DH_NETVERSION = "dn7"
local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    MsgBox("LOADED " .. name)
end
)";

// The demo's movement tuning (tweak.lua, applied before each level), field
// by field of the block.
struct Expected {
    const char* name;
    float value;
};
const Expected kDemoBlock[38] = {
    {"MultiPlayerMove.AbsoluteVerticalVelocityBelowWhichDoubleJumpHappens", 1.0f},
    {"MultiPlayerMove.SecondsWhenYouCanBunnyHopAfterLanding", 0.2f},
    {"MultiPlayerMove.SecondsWhenYouCanBunnyHopBeforeLanding", 0.2f},
    {"MultiPlayerMove.PlayerSpeed", 10.0f},
    {"MultiPlayerMove.AccelerationWhenWalking", 1.0f},
    {"MultiPlayerMove.BunnyHopAcceleration", 0.1f},
    {"MultiPlayerMove.JumpStrength", 1.2f},
    {"MultiPlayerMove.StairsUpSpeed", 1.0f},
    {"MultiPlayerMove.StairsDownSpeed", 1.0f},
    {"MultiPlayerMove.MaximalItemPushMass", 2500.0f},
    {"MultiPlayerMove.MaximalBunnyHopSpeed", 40.0f},
    {"GlobalData.Gravity", 19.62f},
    {"MultiPlayerMinimalFallSpeedToDisableJump", -10.0f},
    {"MultiPlayerMove.SlowdownDuringJump", 20.0f},
    {"MultiPlayerMove.StrongAirControl", 0.2f},
    {"MultiPlayerMove.WeakAirControl", 0.002f},
    {"PlayerMove.IceSlideModifier", 0.1f},
    {"MultiPlayerMove.SlopeAngleToSlide", 45.0f},
    {"MultiPlayerMove.MinimalTimeBetweenBunnyHops", 0.3f},
    {"MultiPlayerMove.BunnyHopDifficulty", 0.0f},
    {"MultiPlayerMove.ShockedTime", 0.1f},
    {"MultiPlayerMove.ExplosionShockedTime", 0.1f},
    {"MultiPlayerMove.MinimalExplosionImpulse", 0.9f},
    {"PromodePlayerMove.PlayerSpeed", 8.0f},
    {"PromodePlayerMove.StrafeSpeedModifier", 1.75f},
    {"PromodePlayerMove.JumpStrength", 1.35f},
    {"PromodePlayerMove.MinimalFallSpeedToDisableJump", -10.0f},
    {"PromodePlayerMove.GroundFriction", 4.0f},
    {"PromodePlayerMove.StopSpeedFactor", 0.5f},
    {"PromodePlayerMove.GroundFrictionModifierNearFalls", 2.0f},
    {"PromodePlayerMove.AirAcceleration", 10.0f},
    {"PromodePlayerMove.GroundAcceleration", 10.0f},
    {"PromodePlayerMove.AirMaxAccelerationSpeedModifier", 0.15f},
    {"PromodePlayerMove.Gravity", 19.62f},
    {"PromodePlayerMove.DoubleJump", 0.0f},
    {"PromodePlayerMove.SecondsYouHaveSameSpeedAfterLanding", 0.1f},
    {"PromodePlayerMove.HorizontalSpeedAfterLandingMultiplier", 0.2f},
    {"MultiPlayerMove.DecelerationWhenWalking", 1.0f},
};

// The real server on the demo data, bound to 127.0.0.1, and one client that
// connects and plays; the map messages it saw are read from the raw bytes.
class MapMessageE2E : public ::testing::Test {
protected:
    void StartServer(const std::string& scripts)
    {
        server.WriteConfig("MaxPlayers = 8\n");
        server.AppendToLoader(std::string(kVersionAndLoaded) + scripts);
        server.Start({"+interface", "127.0.0.1"});
        ASSERT_TRUE(server.WaitForOutput("LOADED DM_Sacred")) << server.Output();
    }

    // Handshake, open and play; the first map message the server sent.
    LoadMapMessage JoinAndReadMapMessage(TestClient& client)
    {
        EXPECT_TRUE(client.Handshake(kVersion, kNetVersion, "")) << client.lastError << server.Output();
        client.Open();
        EXPECT_TRUE(client.WaitForPlaying(20000)) << server.Output();
        EXPECT_FALSE(client.loadMaps.empty());
        return client.loadMaps.empty() ? LoadMapMessage() : client.loadMaps.front();
    }

    ServerProcess server;
};

} // namespace

TEST_F(MapMessageE2E, TheDemoServerSendsNameItsMoveSettingsMapSizeAndRate)
{
    // The demo applies its Tweak tables before the level loads: the block
    // carries the demo's tuning.
    StartServer("");
    TestClient client(NetAddress(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(server.Port())));
    LoadMapMessage loadMap = JoinAndReadMapMessage(client);

    EXPECT_EQ(loadMap.mapName, "DM_Sacred");
    EXPECT_EQ(loadMap.blockLength, kMoveSettingsBlockSize);
    ASSERT_EQ(loadMap.fields.size(), 38u);
    for (const Expected& e : kDemoBlock)
        EXPECT_EQ(loadMap.Field(e.name), e.value) << e.name;
    // The demo's Game_GetLevelMapSize answers 0.
    EXPECT_EQ(loadMap.mapSize, 0u);
    EXPECT_EQ(loadMap.stepsPerSecond, 45u);
    EXPECT_EQ(client.stepRate, 45u);
    EXPECT_EQ(client.loadedMap, "DM_Sacred");
}

TEST_F(MapMessageE2E, ScriptTweaksAndAnotherPhysicsRateReachTheMapMessage)
{
    // A level script applies its tweaks and sets its physics rate; a tweak
    // table without a key gives that key 0, a missing table keeps its values.
    StartServer(R"(
Tweak.MultiPlayerMove = { PlayerSpeed = 12.5, JumpStrength = 1.5, DecelerationWhenWalking = 2 }
Tweak.PromodePlayerMove = { DoubleJump = true, Gravity = 30 }
local loadDemoLevel = Game.LoadLevel
function Game:LoadLevel(name)
    WORLD.ApplyTweaks()
    WORLD.SetPhysicsFPS(60)
    loadDemoLevel(self, name)
end
)");
    TestClient client(NetAddress(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(server.Port())));
    LoadMapMessage loadMap = JoinAndReadMapMessage(client);

    EXPECT_EQ(loadMap.mapName, "DM_Sacred");
    ASSERT_EQ(loadMap.fields.size(), 38u);
    const Expected tweaked[] = {
        {"MultiPlayerMove.PlayerSpeed", 12.5f},
        {"MultiPlayerMove.JumpStrength", 1.5f},
        {"MultiPlayerMove.DecelerationWhenWalking", 1.0f},
        {"MultiPlayerMove.MaximalBunnyHopSpeed", 0.0f},
        {"MultiPlayerMove.ShockedTime", 0.00001f},
        {"PromodePlayerMove.DoubleJump", 1.0f},
        {"PromodePlayerMove.Gravity", 30.0f},
        {"PromodePlayerMove.PlayerSpeed", 0.0f},
        // The demo's own PlayerMove table stands.
        {"PlayerMove.IceSlideModifier", 0.1f},
        {"GlobalData.Gravity", 19.62f},
        {"MultiPlayerMinimalFallSpeedToDisableJump", -10.0f},
    };
    for (const Expected& e : tweaked)
        EXPECT_EQ(loadMap.Field(e.name), e.value) << e.name;
    EXPECT_EQ(loadMap.stepsPerSecond, 60u);
    EXPECT_EQ(client.stepRate, 60u);
}
