// The PLAYER entries of bots, floor tests and the controller's values, run
// by real Lua; a recording stand-in shows what reaches the physics object.
#include "bindings/BindingFixture.h"

#include "bindings/PlayerEntries.h"
#include "bindings/ScriptLibraries.h"
#include "bindings/ScriptPhysicsObjectHooks.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

class RecordingPlayer : public ScriptPhysicsObjectHooks {
public:
    // The floor answers come from one switch for both floor checks.
    bool FloorCheck(PhysicsObject*) override { return floor; }
    bool FloorCheckMP(PhysicsObject*, float d) override
    {
        // Keeps the depth so the test can see the default of 0.65 that FloorCheckMP fills in.
        depth = d;
        return floor;
    }
    // Only the entity set as local counts as the local player, which BotAction then leaves alone.
    bool IsLocalPlayer(Entity* e) override { return e == local; }
    void RunPlayerInput(PhysicsObject*, uint32_t bits, float y, float p, float t) override
    {
        inputs.push_back({bits, y, p, t});
    }
    int GetPitch(PhysicsObject*) override { return -5; }
    int GetMPByte(PhysicsObject*) override { return mpByte; }
    void SetMPByte(PhysicsObject*, uint8_t v) override { mpByte = v; }
    // Sums the coordinates, so (1, 2, 3) gives 6, which shows all three arguments arrived.
    float GetDistanceFromPoint(PhysicsObject*, const Vector3& p) override { return p.x + p.y + p.z; }
    float GetCameraFix(PhysicsObject*) override { return 0.25f; }

    struct Input {
        uint32_t bits;
        float yaw, pitch, frame;
    };
    bool floor = true;
    float depth = 0.0f;
    Entity* local = nullptr;
    int mpByte = 0;
    std::vector<Input> inputs;
};

class RecordingTurns : public ScriptPhysicsHooks {
public:
    // Records each orientation the bindings hand to the physics hooks.
    void SetOrientation(PhysicsObject*, float angle) override { yaws.push_back(angle); }
    std::vector<float> yaws;
};

class PlayerLibrary2 : public BindingFixture {
protected:
    void SetUp() override
    {
        BindingFixture::SetUp();
        ScriptPhysicsObjectHooks::Set(&objects);
        ScriptPhysicsHooks::Set(&turns);
        player = NewEntity();
        // The address of an int gives the player a non-null physics object; the recorders take the
        // pointer without using it.
        player->physicsObject = reinterpret_cast<PhysicsObject*>(&token);
    }
    void TearDown() override
    {
        // The pointer is cleared and the object hooks uninstalled before the base teardown.
        player->physicsObject = nullptr;
        ScriptPhysicsObjectHooks::Set(nullptr);
        BindingFixture::TearDown();
    }
    std::string Call(const std::string& entry, const std::string& rest = "")
    {
        // Builds "PLAYER.entry(index rest)"; rest must start with ", " when it carries arguments.
        return Shown("PLAYER." + entry + "(" + std::to_string(player->index) + rest + ")");
    }

    RecordingPlayer objects;
    RecordingTurns turns;
    Entity* player = nullptr;
    int token = 0;
};

TEST_F(PlayerLibrary2, BotActionTurnsTheYawByHalfATurn)
{
    const float pi = 3.1415927f;
    struct Case {
        float yaw;
        float handed;
    };
    const Case cases[] = {
        {0.0f, pi}, {1.0f, 1.0f - pi}, {-1.0f, pi - 1.0f}, {pi, 0.0f}, {3.0f * pi, 0.0f}, {-pi, 0.0f},
    };
    // BotInputYaw shifts the yaw by pi and wraps it into (-pi, pi], e.g. 1 + pi - 2pi = 1 - pi,
    // and 3pi + pi wraps to 0.
    for (const Case& c : cases)
        EXPECT_NEAR(BotInputYaw(c.yaw), c.handed, 1e-5f) << c.yaw;

    // The arguments are the bits, yaw, pitch and frame time; only the yaw is changed before it
    // reaches RunPlayerInput.
    Call("BotAction", ", 34, 1.0, 0.5, 0.04");
    ASSERT_EQ(objects.inputs.size(), 1u);
    EXPECT_EQ(objects.inputs[0].bits, 34u);
    EXPECT_FLOAT_EQ(objects.inputs[0].yaw, 1.0f - pi);
    EXPECT_FLOAT_EQ(objects.inputs[0].pitch, 0.5f);
    EXPECT_FLOAT_EQ(objects.inputs[0].frame, 0.04f);
    // No arguments: no bits, yaw 0 handed on as pi.
    Call("BotAction");
    ASSERT_EQ(objects.inputs.size(), 2u);
    EXPECT_EQ(objects.inputs[1].bits, 0u);
    EXPECT_FLOAT_EQ(objects.inputs[1].yaw, pi);
}

TEST_F(PlayerLibrary2, BotActionLeavesTheLocalPlayerAlone)
{
    objects.local = player;
    Call("BotAction", ", 2, 1.0, 0, 0.1");
    // For the local player no input reaches the object.
    EXPECT_TRUE(objects.inputs.empty());
}

TEST_F(PlayerLibrary2, ExecMultiPlayerActionOnlyTurns)
{
    Call("ExecMultiPlayerAction", ", 0, 1, 0, 0, 9, 9, 9");
    ASSERT_EQ(turns.yaws.size(), 1u);
    // One orientation of pi/2 is handed on, and no player input is run.
    EXPECT_FLOAT_EQ(turns.yaws[0], 1.5707964f);
    EXPECT_TRUE(objects.inputs.empty());
}

TEST_F(PlayerLibrary2, ValuesReachTheObject)
{
    EXPECT_EQ(Call("FloorCheck"), "true");
    EXPECT_EQ(Call("FloorCheckMP"), "true");
    // With no depth argument FloorCheckMP passes 0.65.
    EXPECT_FLOAT_EQ(objects.depth, 0.65f);
    Call("FloorCheckMP", ", 1.5");
    EXPECT_FLOAT_EQ(objects.depth, 1.5f);
    EXPECT_EQ(Call("GetPitch"), "-5");
    EXPECT_EQ(Call("GetCameraFix"), "0.25");
    EXPECT_EQ(Call("GetDistanceFromPoint", ", 1, 2, 3"), "6");
    struct Case {
        const char* value;
        int stored;
    };
    // The byte keeps the low 8 bits: 257 gives 1 and -1 gives 255, and no argument stores 0.
    for (const Case& c : {Case{"257", 1}, Case{"255", 255}, Case{"-1", 255}, Case{"", 0}}) {
        // Preset to 99 so each case shows its own write.
        objects.mpByte = 99;
        Call("SetMPByte", std::string(*c.value ? ", " : "") + c.value);
        EXPECT_EQ(Call("GetMPByte"), std::to_string(c.stored)) << c.value;
    }
}

TEST_F(PlayerLibrary2, WithoutAnObjectEachEntryGivesItsDefault)
{
    struct Case {
        const char* entry;
        const char* answer;
    };
    // Without a physics object the distance answers 1e+07, and the other entries answer false, 0
    // or nothing.
    const Case cases[] = {
        {"FloorCheck", "false"},       {"FloorCheckMP", "false"},
        {"ExecMultiPlayerAction", ""}, {"BotAction", ""},
        {"GetPitch", "0"},             {"GetMPByte", "0"},
        {"SetMPByte", ""},             {"GetDistanceFromPoint", "1e+07"},
        {"GetCameraFix", "0"},
    };
    Entity* bare = NewEntity();
    // Index 0, a negative index and an entity without a physics object all take the default path.
    for (const std::string& e : {std::string("0"), std::string("-1"), std::to_string(bare->index)}) {
        for (const Case& c : cases)
            EXPECT_EQ(Shown(std::string("PLAYER.") + c.entry + "(" + e + ", 2, 1, 0, 0)"), c.answer)
                << c.entry << " " << e;
    }
    EXPECT_TRUE(objects.inputs.empty());
    EXPECT_TRUE(turns.yaws.empty());
    // The byte kept its starting value of 0 because SetMPByte never reached the object.
    EXPECT_EQ(objects.mpByte, 0);
}

TEST_F(PlayerLibrary2, TheTableListsTheEntriesInOrder)
{
    const std::vector<std::string> names = {
        "ExecAction",   "FloorCheck",     "FloorCheckMP", "ExecMultiPlayerAction", "BotAction",
        "AttachToUnderBody", "DetachFromUnderBody", "RecordMovement", "TestMovement", "GetPitch",
        "GetMPByte",    "SetMPByte",      "GetDistanceFromPoint", "GetCameraFix"};
    std::vector<std::string> listed;
    // Reads the C table up to its entry with a null name.
    for (const luaL_Reg* entry = gLibPLAYER; entry->name; ++entry)
        listed.push_back(entry->name);
    EXPECT_EQ(listed, names);
    // Counting the keys from Lua shows that no entries beyond the table's 14 are registered.
    Run("COUNT = 0 for name, entry in pairs(PLAYER) do COUNT = COUNT + 1 end");
    EXPECT_EQ(Shown("COUNT"), "14");
}

} // namespace
