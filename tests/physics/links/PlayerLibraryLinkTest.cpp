// The PLAYER entries of bots and the controller's values run by real Lua on
// a real player object standing on a floor of the level's physics world.
#include <gtest/gtest.h>

#include "physics/PhysicsObjectTestUtil.h"
#include "bindings/ScriptPhysicsObjectHooks.h"
#include "engine/Engine.h"
#include "physics/links/PhysicsObjectScriptLink.h"
#include "physics/movement/PlayerController.h"
#include "physics/links/ScriptPhysicsLink.h"
#include "world/WorldTestUtil.h"

#include <cmath>
#include <string>

namespace {

// A player object stands at the origin on a fixed box floor. Script hooks, gEngine and gWorldHost
// point at this fixture's members until TearDown clears them.
class PlayerLibraryLink : public PhysicsObjectTest {
protected:
    void SetUp() override
    {
        PhysicsObjectTest::SetUp();
        ScriptPhysicsHooks::Set(ScriptPhysicsLink::Get());
        ScriptPhysicsObjectHooks::Set(PhysicsObjectScriptLink::Get());
        host.world = &world;
        gWorldHost = &host;
        game.physicsEngine = &engine;
        game.world = &world;
        gEngine = &game;
        world.physicsWorld = physics;
        KitBodyInfo info;
        // Half extents of 0.5 in y, centred at y = -0.5, put the floor's top face at y = 0, where
        // the player stands.
        info.shape = KitShape::CreateBox(Vector3(50.0f, 0.5f, 50.0f));
        info.position = Vector3(0.0f, -0.5f, 0.0f);
        info.motionType = KIT_MOTION_FIXED;
        info.filterInfo = 1;
        floor = new KitBody(info);
        Level().GetKitWorld()->AddBody(floor);
        player = NewObject(100, 1.0f, Vector3(0.0f, 0.0f, 0.0f));
        player->SetPawnHeadPos(Vector3(0.0f, 2.0f, 0.0f));
        // The entity index is kept as text so it can be spliced straight into Lua chunks.
        index = std::to_string(player->GetEntity()->index);
    }
    void TearDown() override
    {
        world.physicsWorld = nullptr;
        gEngine = nullptr;
        gWorldHost = nullptr;
        ScriptPhysicsObjectHooks::Set(nullptr);
        ScriptPhysicsHooks::Set(nullptr);
        PhysicsObjectTest::TearDown();
        // The floor is deleted only after the base TearDown, which tears down the kit world the
        // floor was added to.
        delete floor;
    }
    std::string Shown(const std::string& call)
    {
        // Wrapping the call in tostring lets any Lua value be compared as a string, for example
        // "true" or "0".
        gScript.DoString("SHOWN = tostring(%s)", call.c_str());
        return gScript.GetGlobals().GetField("SHOWN").ToString();
    }

    Engine game;
    TestWorldHost host;
    KitBody* floor = nullptr;
    PhysicsObject* player = nullptr;
    std::string index;
};

TEST_F(PlayerLibraryLink, BotActionHandsTheTurnedYawToTheController)
{
    const float pi = 3.1415927f;
    gScript.DoString("PLAYER.BotAction(%s, 0, 1.0, 0.5, 0.02)", index.c_str());
    PlayerController& c = *player->controller;
    // For a yaw argument of 1.0 the expected value is (1 - pi) * 32767 / pi, about -22337. For a
    // pitch of 0.5 it is 0.5 * 65535 / pi, about 10430.
    EXPECT_EQ(static_cast<int16_t>(c.liveInput.yaw), SaturateToInt16((1.0f - pi) * 32767.0f / pi));
    EXPECT_EQ(Shown("PLAYER.GetPitch(" + index + ")"), std::to_string(SaturateToInt16(0.5f * 65535.0f / pi)));

    // Forward with yaw 0 runs towards -z: the movement faces the other way.
    for (int i = 0; i < 30; ++i) {
        // actionBits is preset to 0x40 on every pass, so the check below proves that BotAction
        // overwrites the bits rather than leaving them.
        player->actionBits = 0x40;
        gScript.DoString("PLAYER.BotAction(%s, 2, 0, 0, 0.02)", index.c_str());
        EXPECT_EQ(player->actionBits, 0u);
        Step();
        // Thirty steps of 20 ms are 0.6 s of running. In that time the player must pass z = -3
        // while staying within 0.05 of x = 0.
        physics->UpdateObjects(20);
    }
    EXPECT_LT(player->GetPhysicsBody()->GetPosition().z, -3.0f);
    EXPECT_NEAR(player->GetPhysicsBody()->GetPosition().x, 0.0f, 0.05f);
    EXPECT_EQ(Shown("PLAYER.FloorCheck(" + index + ")"), "true");
    EXPECT_EQ(Shown("PLAYER.FloorCheckMP(" + index + ")"), "true");
}

TEST_F(PlayerLibraryLink, BotActionWithoutAControllerDoesNothing)
{
    // Kind 1 gives an object without a controller. BotAction must then leave actionBits at 8, the
    // MP byte reads 0 and FloorCheckMP is false.
    PhysicsObject* box = NewObject(1, 1.0f, Vector3(5.0f, 1.0f, 5.0f));
    box->actionBits = 8;
    gScript.DoString("PLAYER.BotAction(%d, 2, 0, 0, 0.02)", box->GetEntity()->index);
    EXPECT_EQ(box->actionBits, 8u);
    EXPECT_EQ(Shown("PLAYER.GetMPByte(" + std::to_string(box->GetEntity()->index) + ")"), "0");
    EXPECT_EQ(Shown("PLAYER.FloorCheckMP(" + std::to_string(box->GetEntity()->index) + ")"), "false");
}

TEST_F(PlayerLibraryLink, MPByteKeepsItsLowBitsAndCountsOneInfluencePerChange)
{
    PlayerController& c = *player->controller;
    const uint32_t before = c.externalInfluence;
    // 257 is 0x101, so reading back 1 shows that only the low byte is kept. Because the second,
    // identical set adds no influence, the counter rises only once.
    gScript.DoString("PLAYER.SetMPByte(%s, 257) PLAYER.SetMPByte(%s, 257)", index.c_str(), index.c_str());
    EXPECT_EQ(Shown("PLAYER.GetMPByte(" + index + ")"), "1");
    EXPECT_EQ(c.externalInfluence, before + 1);
}

TEST_F(PlayerLibraryLink, DistanceFromPointMeasuresToTheLastMove)
{
    const Vector3 b = player->GetPosition();
    // The last move runs from (b.x, b.z - 4) to b. The point (b.x + 2, b.z - 2) lies 2 from that
    // segment, at (b.x, b.z - 2), but about 2.83 from either end, so 2 shows the distance is taken
    // to the segment.
    player->playerState->lastPosition = b - Vector3(0.0f, 0.0f, 4.0f);
    char call[160];
    std::snprintf(call, sizeof call, "math.abs(PLAYER.GetDistanceFromPoint(%s, %g, %g, %g) - 2) < 1e-3", index.c_str(),
                  b.x + 2.0f, b.y, b.z - 2.0f);
    EXPECT_EQ(Shown(call), "true");
    // A fresh player must report a camera fix of 0.
    EXPECT_EQ(Shown("PLAYER.GetCameraFix(" + index + ")"), "0");
}

} // namespace
