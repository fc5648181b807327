/*
 * Tests the script globals SetPlayerSpeed and GetPlayerSpeed against a PhysicsEngine owned by the
 * fixture, reached through gEngine, with ScriptPhysicsLink as the script hooks. SetUp points the
 * Engine at the fixture's physics engine and installs the link. TearDown clears the physics
 * engine, gEngine and the script hooks, so no global outlives the members it points at. The cases
 * check the one- and two-argument forms, calls made with no physics engine, and that
 * InstallPhysicsLink installs this link.
 */
#include "engine/Engine.h"
#include "net/replication/NetPhysicsHooks.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/links/PhysicsEngineLink.h"
#include "physics/links/ScriptPhysicsLink.h"
#include "world/PhysicsHooks.h"

#include "physics/PhysicsTestUtil.h"

// The script globals SetPlayerSpeed and GetPlayerSpeed on the Engine's real
// physics engine, with the link the program installs.
class ScriptPhysicsLinkTest : public ScriptedTest {
protected:
    void SetUp() override
    {
        ScriptedTest::SetUp();
        ScriptPhysicsHooks::Set(ScriptPhysicsLink::Get());
        engine.physicsEngine = &physics;
        gEngine = &engine;
    }
    void TearDown() override
    {
        engine.physicsEngine = nullptr;
        gEngine = nullptr;
        ScriptPhysicsHooks::Set(nullptr);
        ScriptedTest::TearDown();
    }
    double Number(const char* expression)
    {
        // A Lua expression is read back through a global and converted to a float.
        gScript.DoString("NUMBER = %s", expression);
        return gScript.GetGlobals().GetField("NUMBER").ToFloat();
    }

    Engine engine;
    PhysicsEngine physics;
};

TEST_F(ScriptPhysicsLinkTest, OneValueKeepsTheJumpStrength)
{
    physics.tuning.playerMove.JumpStrength = 1.5f;
    // The reset flag is set first, so clearing it through SetPlayerSpeed is observable below.
    physics.tuning.playerMove.ResetPlayerSpeed = true;
    gScript.DoString("SetPlayerSpeed(12)");
    EXPECT_EQ(physics.tuning.playerMove.PlayerSpeed, 12.0f);
    EXPECT_EQ(physics.tuning.playerMove.JumpStrength, 1.5f);
    // The next tick must not put the old speed back.
    EXPECT_FALSE(physics.tuning.playerMove.ResetPlayerSpeed);
    // select picks the first or the second of the two values GetPlayerSpeed returns: speed, then
    // jump strength.
    EXPECT_EQ(Number("select(1, GetPlayerSpeed())"), 12.0);
    EXPECT_EQ(Number("select(2, GetPlayerSpeed())"), 1.5);
    gScript.DoString("SetPlayerSpeed(3, 0.25)");
    EXPECT_EQ(physics.tuning.playerMove.PlayerSpeed, 3.0f);
    EXPECT_EQ(physics.tuning.playerMove.JumpStrength, 0.25f);
}

TEST_F(ScriptPhysicsLinkTest, WithoutAPhysicsEngineNothingChanges)
{
    engine.physicsEngine = nullptr;
    gScript.DoString("SetPlayerSpeed(12, 3)");
    // The fixture's engine keeps its constructed speed of 9, and with no engine the getter returns
    // 0 for both values.
    EXPECT_EQ(physics.tuning.playerMove.PlayerSpeed, 9.0f);
    EXPECT_EQ(Number("select(1, GetPlayerSpeed())"), 0.0);
    EXPECT_EQ(Number("select(2, GetPlayerSpeed())"), 0.0);
}

TEST_F(ScriptPhysicsLinkTest, ThePhysicsLinkInstallsIt)
{
    // The script hooks are cleared, so only InstallPhysicsLink can set them again. The three
    // globals it also replaces are saved here and put back afterwards.
    ScriptPhysicsHooks::Set(nullptr);
    PhysicsLink* link = gPhysicsLink;
    PhysicsHooks* hooks = gPhysicsHooks;
    NetPhysicsHooks* netHooks = gNetPhysicsHooks;
    InstallPhysicsLink();
    EXPECT_EQ(&ScriptPhysicsHooks::Get(), ScriptPhysicsLink::Get());
    gPhysicsLink = link;
    gPhysicsHooks = hooks;
    gNetPhysicsHooks = netHooks;
}
