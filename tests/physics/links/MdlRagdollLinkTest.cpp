// The MDL and ENTITY ragdoll entries run by real scripts through the links
// the program installs, on a hand-built ragdoll in a real level world.
#include "bindings/ScriptPhysicsHooks.h"
#include "bindings/ScriptPhysicsObjectHooks.h"
#include "engine/Engine.h"
#include "physics/links/PhysicsObjectScriptLink.h"
#include "physics/links/ScriptPhysicsLink.h"
#include "physics/world/havokCollisionListener.h"

#include "physics/PhysicsObjectTestUtil.h"
#include "physics/RagdollTestUtil.h"

#include <string>

namespace {

class MdlRagdollLink : public PhysicsObjectTest {
protected:
    // The hooks go in before the ragdoll is built, and gEngine points at an Engine whose world is
    // the test world, so script entries reach it; m holds the model's index as text for script
    // calls.
    void SetUp() override
    {
        PhysicsObjectTest::SetUp();
        ScriptPhysicsHooks::Set(ScriptPhysicsLink::Get());
        ScriptPhysicsObjectHooks::Set(PhysicsObjectScriptLink::Get());
        engine.world = &world;
        gEngine = &engine;
        model = BuildTestRagdoll(Level(), world, Vector3(0.0f, 5.0f, 0.0f));
        ragdoll = RagdollOf(model);
        m = std::to_string(model->index);
    }
    void TearDown() override
    {
        // SetUp undone in reverse: the ragdoll leaves the world before the globals and hooks are
        // cleared.
        DeleteTestRagdoll(world, model);
        engine.world = nullptr;
        gEngine = nullptr;
        ScriptPhysicsHooks::Set(nullptr);
        ScriptPhysicsObjectHooks::Set(nullptr);
        PhysicsObjectTest::TearDown();
    }
    std::string Run(const std::string& expression)
    {
        // The double parentheses keep only the first value of the expression, so tostring gets one
        // argument.
        gScript.DoString("RESULT = tostring((%s))", expression.c_str());
        return gScript.GetGlobals().GetField("RESULT").ToString();
    }

    Engine engine;
    Model* model = nullptr;
    HavokRagdoll* ragdoll = nullptr;
    std::string m;
};

TEST_F(MdlRagdollLink, LinearDampingOfTwoStoresOne)
{
    // Damping is held to [0, 1]: 2.0 stores 1.0, -1.0 stores 0.0, and a missing value gives 0.05.
    Run("MDL.SetRagdollLinearDamping(" + m + ", 2.0)");
    EXPECT_EQ(ragdoll->linearDamping, 1.0f);
    Run("MDL.SetRagdollAngularDamping(" + m + ", -1.0)");
    EXPECT_EQ(ragdoll->angularDamping, 0.0f);
    Run("MDL.SetRagdollLinearDamping(" + m + ")");
    EXPECT_FLOAT_EQ(ragdoll->linearDamping, 0.05f);
}

TEST_F(MdlRagdollLink, JointsLinkedThroughTheScripts)
{
    // Equal indices alone don't decide: -1 with -1 reads false while 4 with 4 reads true.
    EXPECT_EQ(Run("MDL.JointsLinked(" + m + ", -1, -1)"), "false");
    EXPECT_EQ(Run("MDL.JointsLinked(" + m + ", 4, 4)"), "true") << "equal joints, even without a body";
    EXPECT_EQ(Run("MDL.JointsLinked(" + m + ", 1, 9)"), "true") << "through the spring";
    EXPECT_EQ(Run("MDL.JointsLinked(" + m + ", 1, 4)"), "false");
}

// A body handed out by LineTrace comes back to GetJointFromHavokBody; a
// forged handle (the address of something that is no body) finds nothing.
TEST_F(MdlRagdollLink, BodyHandlesGoOutAndComeBackThroughTheRegistry)
{
    // The ray runs from x = 10 to x = -10 at height 5 through the ragdoll at (0, 5, 0), hitting
    // joint 9's body; the owner comes back as the model's index.
    gScript.DoString("HIT, D, PX, PY, PZ, NX, NY, NZ, BODY, OWNER = MDL.LineTrace(%s, 10, 5, 0, -10, 5, 0)",
                     m.c_str());
    EXPECT_EQ(Run("HIT"), "true");
    EXPECT_EQ(Run("OWNER"), m);
    EXPECT_EQ(Run("MDL.GetJointFromHavokBody(" + m + ", BODY)"), "9");
    // The ragdoll's own address as light userdata is no registered body, so the lookup answers -1;
    // a short ray up from the origin misses.
    gScript.DoString("FORGED = ToLightUD(%lld)", static_cast<long long>(reinterpret_cast<intptr_t>(ragdoll)));
    EXPECT_EQ(Run("MDL.GetJointFromHavokBody(" + m + ", FORGED)"), "-1");
    EXPECT_EQ(Run("MDL.LineTrace(" + m + ", 0, 0, 0, 0, 1, 0)"), "false");
}

TEST_F(MdlRagdollLink, RotatingGroupsTakeTheNextTwoInTurn)
{
    Model* second = BuildTestRagdoll(Level(), world, Vector3(0.0f, 5.0f, 4.0f));
    const std::string s = std::to_string(second->index);
    // The counter is read before either call: the first ragdoll given group 15 gets 10 + c and the
    // second 10 + (c + 1) % 10, so c = 9 gives 19 and 10.
    const int c = gNextRagdollGroup;
    Run("MDL.SetRagdollCollisionGroup(" + m + ", 15)");
    Run("MDL.SetRagdollCollisionGroup(" + s + ", 15)");
    EXPECT_EQ(Run("MDL.GetRagdollCollisionGroup(" + m + ")"), std::to_string(10 + c));
    EXPECT_EQ(Run("MDL.GetRagdollCollisionGroup(" + s + ")"), std::to_string(10 + (c + 1) % 10));
    DeleteTestRagdoll(world, second);
}

TEST_F(MdlRagdollLink, ExplosionFreezingAndTheEntityEntries)
{
    // The ragdoll is enabled first so body 2 can take the upward push.
    EnableTestRagdoll(ragdoll);
    Run("MDL.RagdollSelfExplosion(" + m + ", 1.2, 4, 0, 100, 5)");
    EXPECT_GT(ragdoll->bodies[2].body->GetLinearVelocity().y, 0.5f);
    EXPECT_TRUE(Messages().empty()) << "the script's explosion does no damage";

    Run("ENTITY.EnableCollisionsToRagdoll(" + m + ", 3)");
    ASSERT_NE(ragdoll->bodies[1].listener, nullptr);
    Run("ENTITY.PO_SetMass(" + m + ", 20)");
    EXPECT_FLOAT_EQ(ragdoll->GetMass(), 20.0f);
    Run("ENTITY.RemoveRagdollFromIntersectionSolver(" + m + ")");
    EXPECT_FALSE(ragdoll->CanLineTraceCollision());

    Run("MDL.EternallyFreeze(" + m + ")");
    EXPECT_TRUE(ragdoll->flags & RAGDOLL_FROZEN);
    EXPECT_EQ(Run("MDL.IsPinned(" + m + ")"), "true");
}

} // namespace
