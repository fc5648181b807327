/*
 * Drives the PLAYER entries ExecAction, AttachToUnderBody and DetachFromUnderBody from script text
 * and checks what reaches the physics object and the orientation hook. SetUp installs two
 * recording hook objects and gives a fresh entity a physics object pointer made from the address
 * of the fixture's int token. The recorders ignore that pointer, so it only has to be non-null.
 * Each test runs script through Run or Shown, then reads the recorders' fields.
 */
#include "bindings/BindingFixture.h"

#include "bindings/ScriptPhysicsObjectHooks.h"

#include <string>
#include <vector>

namespace {

// Records what the PLAYER movement entries hand to the physics object; its
// step clears the action bits, as the real one does.
class RecordingObjects : public ScriptPhysicsObjectHooks {
public:
    uint32_t GetActionBits(PhysicsObject*) override { return bits; }
    void SetActionBits(PhysicsObject*, uint32_t b) override { bits = b; }
    // Keeps the action bits as they stood when the step began in bitsInStep, then zeroes bits, so
    // a test can tell whether the binding wrote the bits back after the step.
    void ExecAction(PhysicsObject*, const Vector3& a, const Vector3& b) override
    {
        calls.push_back("exec");
        bitsInStep = bits;
        first = a;
        second = b;
        bits = 0;
    }
    void AttachToUnderBody(PhysicsObject*) override { calls.push_back("attach"); }
    void DetachFromUnderBody(PhysicsObject*) override { calls.push_back("detach"); }

    uint32_t bits = 0;
    uint32_t bitsInStep = 0;
    Vector3 first{0, 0, 0};
    Vector3 second{0, 0, 0};
    std::vector<std::string> calls;
};

class RecordingTurns : public ScriptPhysicsHooks {
public:
    void SetOrientation(PhysicsObject*, float angle) override { yaws.push_back(angle); }
    std::vector<float> yaws;
};

class PlayerMovement : public BindingFixture {
protected:
    void SetUp() override
    {
        BindingFixture::SetUp();
        ScriptPhysicsObjectHooks::Set(&objects);
        ScriptPhysicsHooks::Set(&turns);
        player = NewEntity();
        player->physicsObject = reinterpret_cast<PhysicsObject*>(&token);
    }
    void TearDown() override
    {
        player->physicsObject = nullptr;
        ScriptPhysicsObjectHooks::Set(nullptr);
        BindingFixture::TearDown();
    }
    std::string Index() const { return std::to_string(player->index); }

    RecordingObjects objects;
    RecordingTurns turns;
    Entity* player = nullptr;
    int token = 0;
};

TEST_F(PlayerMovement, ExecActionTurnsToTheViewAndKeepsTheActionBits)
{
    struct Case {
        const char* view;
        float yaw;
    };
    // The expected yaws equal atan2(x, z) of each view: (1,0,0) gives pi/2, (0,0,1) gives 0 and
    // (0,0,-1) gives pi.
    for (const Case& c : {Case{"1, 0, 0", 1.5707964f}, Case{"0, 0, 1", 0.0f}, Case{"0, 0, -1", 3.1415927f}}) {
        // Reset on every pass because the recorded step zeroes the bits.
        objects.bits = 34;
        turns.yaws.clear();
        Run(("PLAYER.ExecAction(" + Index() + ", 0, " + c.view + ", 4, 5, 6)").c_str());
        ASSERT_EQ(turns.yaws.size(), 1u) << c.view;
        EXPECT_FLOAT_EQ(turns.yaws[0], c.yaw) << c.view;
        // The entity turns with its body.
        Entity reference(ENTITY_PLAIN);
        reference.SetRotation(c.yaw);
        const Quaternion q = player->GetRotation();
        const Quaternion expected = reference.GetRotation();
        EXPECT_FLOAT_EQ(q.w, expected.w) << c.view;
        EXPECT_FLOAT_EQ(q.y, expected.y) << c.view;
        // 34 during the step shows the binding passed the preset bits in; 34 afterwards shows it
        // restored them once the step had cleared them.
        EXPECT_EQ(objects.bitsInStep, 34u) << c.view;
        EXPECT_EQ(objects.bits, 34u) << c.view;
    }
    // Only the last case's vectors remain: its view as the first vector and the trailing 4, 5, 6
    // as the second.
    EXPECT_EQ(objects.first, Vector3(0, 0, -1));
    EXPECT_EQ(objects.second, Vector3(4, 5, 6));
}

TEST_F(PlayerMovement, EntriesWithoutAnObjectDoNothing)
{
    player->physicsObject = nullptr;
    for (const char* entry : {"ExecAction", "AttachToUnderBody", "DetachFromUnderBody"})
        EXPECT_EQ(Shown(std::string("PLAYER.") + entry + "(" + Index() + ", 0, 1, 0, 0)"), "") << entry;
    // An index with no entity behind it is ignored the same way.
    EXPECT_EQ(Shown("PLAYER.ExecAction(9999)"), "");
    EXPECT_TRUE(objects.calls.empty());
    EXPECT_TRUE(turns.yaws.empty());
}

TEST_F(PlayerMovement, UnderBodyEntriesReachTheObject)
{
    Run(("PLAYER.AttachToUnderBody(" + Index() + ") PLAYER.DetachFromUnderBody(" + Index() + ")").c_str());
    EXPECT_EQ(objects.calls, (std::vector<std::string>{"attach", "detach"}));
}

} // namespace
