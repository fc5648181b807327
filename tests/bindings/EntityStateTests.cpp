/*
 * Checks the ENTITY script entries for collisions, ragdolls, world items, water and fixed-mesh
 * queries, fading, death zones, synchro strings and network synchronization, by running script
 * text through the BindingFixture and comparing what reaches the fakes. FakeBodies is installed as
 * the ScriptPhysicsHooks and writes each call as one line of text, so a test can compare exact
 * argument lists, defaults included. CountingRagdolls goes into gRagdollHooks to count deletions,
 * and NetHost replaces gWorldHost to play a server or a client. EntityState gives entities a body
 * pointer and a model a ragdoll pointer, both the address of an int token, and its TearDown clears
 * those pointers and gRagdollHooks before the fixture's own teardown.
 */
#include "bindings/BindingFixture.h"

#include "models/Model.h"
#include "models/RagdollHooks.h"
#include "world/WorldMesh.h"

#include <string>
#include <vector>

namespace {

// Records what the collision, ragdoll and item entries hand to physics.
class FakeBodies : public ScriptPhysicsHooks {
public:
    void EnableCollisions(PhysicsObject*, bool on, float interval, float second, float third) override
    {
        // Each argument is formatted in turn, so one call reads as, for example, "collisions on
        // 0.4 0.6 0".
        calls.push_back("collisions " + Show(on) + " " + Show(interval) + " " + Show(second) + " " + Show(third));
    }
    void EnableLineTraceCollisions(PhysicsObject*, bool on) override { calls.push_back("traces " + Show(on)); }
    bool CanLineTraceCollision(PhysicsObject*) override { return true; }
    void EnableRagdollCollisions(Entity*, int joint, float interval, float second) override
    {
        calls.push_back("ragdoll collisions " + std::to_string(joint) + " " + Show(interval) + " " + Show(second));
    }
    void EnableRagdollLineTraces(Entity*, bool on) override { calls.push_back("ragdoll traces " + Show(on)); }
    int EnableCollisionsToAll(World*, bool, float, float, float, float, float, int meshGroup) override
    {
        // Returns 4 for the default mesh group -1 and 1 for any other group, so a test can tell
        // whether the script's seventh argument arrived.
        return meshGroup == -1 ? 4 : 1;
    }
    bool EnableCollisionsToMesh(World*, bool, const char* name, float, float) override
    {
        // Only the name "door" counts as found, and any other name reports false.
        return std::string(name) == "door";
    }

    static std::string Show(bool b) { return b ? "on" : "off"; }
    static std::string Show(float f)
    {
        char text[32];
        // %g drops trailing zeros, so 0.4f prints as "0.4" and 1.0f prints as "1", which keeps the
        // expected strings short.
        snprintf(text, sizeof(text), "%g", f);
        return text;
    }

    std::vector<std::string> calls;
};

class CountingRagdolls : public RagdollHooks {
public:
    // Create gives no holder and Delete only counts, so these tests never build a real ragdoll.
    RagdollHolder* Create(Model*, Array<RagdollJoint>&, const char*, float, int) override { return nullptr; }
    void Delete(RagdollHolder*) override { ++deleted; }
    void SetPoseFromJoints(RagdollHolder*, const Array<Matrix4>&) override {}
    void EnableRagdoll(RagdollHolder*, const Array<Matrix4>&, int) override {}
    void DisableRagdoll(RagdollHolder*) override {}
    bool SaveRagdoll(RagdollHolder*, Stream&) override { return false; }
    bool LoadRagdoll(RagdollHolder*, Stream&) override { return false; }
    bool SaveRagdollCollisionGroups(RagdollHolder*, Stream&) override { return false; }
    bool LoadRagdollCollisionGroups(RagdollHolder*, Stream&) override { return false; }
    int deleted = 0;
};

// A host that runs a network manager, as the server or as a client.
class NetHost : public TestWorldHost {
public:
    bool HasNetManager() override { return true; }
    bool IsNetServer() override { return server; }
    void EnableNetworkSynchronization(Entity*, int mode) override { told.push_back(mode); }
    // Starts as the server; told collects each mode the binding passes on, in order.
    bool server = true;
    std::vector<int> told;
};

class EntityState : public BindingFixture {
protected:
    void TearDown() override
    {
        // These body pointers point at token, so they are cleared before the entities reach the
        // fixture's teardown.
        for (Entity* e : withBody)
            e->physicsObject = nullptr;
        if (model)
            model->ragdollHolder = nullptr;
        gRagdollHooks = nullptr;
        BindingFixture::TearDown();
    }

    Entity* NewEntityWithBody()
    {
        Entity* e = NewEntity();
        // The pointer is the address of token, and FakeBodies never reads through the
        // PhysicsObject it receives.
        e->physicsObject = reinterpret_cast<PhysicsObject*>(&token);
        withBody.push_back(e);
        return e;
    }

    // A Model holding a (stand-in) ragdoll with three joints.
    Model* NewModelWithRagdoll()
    {
        model = new Model();
        world.AddEntity(model);
        // The ragdoll holder is the same token address, and CountingRagdolls::Delete only counts
        // it without reading through it.
        model->ragdollHolder = reinterpret_cast<RagdollHolder*>(&token);
        // With three joints the valid joint indices are 0 to 2, so joint 2 is the last one inside
        // and joint 3 falls outside.
        for (int i = 0; i < 3; ++i)
            model->ragdollJoints.Push(RagdollJoint{});
        return model;
    }

    // Runs the text and ignores its value; the tests use Shown wherever they check an answer.
    void Call(const std::string& text) { Run(text.c_str()); }

    FakeBodies bodies;
    std::vector<Entity*> withBody;
    Model* model = nullptr;
    int token = 0;
};

TEST_F(EntityState, MissingEntityDefaults)
{
    struct Case {
        const char* call;
        const char* expected;
    } cases[] = {
        {"ENTITY.Tick(%s, 1)", ""},
        {"ENTITY.EnableCollisions(%s)", ""},
        {"ENTITY.EnableCollisionsToRagdoll(%s, 1)", ""},
        {"ENTITY.EnableLineTraceCollisions(%s, true)", ""},
        {"ENTITY.CanLineTraceCollision(%s)", "false"},
        {"ENTITY.RemoveFromIntersectionSolver(%s)", ""},
        {"ENTITY.AddToIntersectionSolver(%s)", ""},
        {"ENTITY.RemoveRagdollFromIntersectionSolver(%s)", ""},
        {"ENTITY.RemoveRagdoll(%s)", ""},
        {"ENTITY.RecreateRagdollIfNone(%s)", ""},
        {"ENTITY.AddRagdollToIntersectionSolver(%s)", ""},
        {"ENTITY.ExplodeItem(%s, 'pack', 1, 2, 3, 1, 'x')", "nil"},
        {"ENTITY.DamageItem(%s, 'pack', 'mesh')", "0"},
        {"ENTITY.IsWater(%s)", "false"},
        {"ENTITY.IsFixedMesh(%s)", "false"},
        {"ENTITY.EnableDeathZoneTest(%s)", ""},
        {"ENTITY.EnableNetworkSynchronization(%s, true, true)", ""},
        {"ENTITY.SetSynchroString(%s, 'abc')", ""},
        {"ENTITY.GetSynchroString(%s)", ""},
    };
    ScriptPhysicsHooks::Set(&bodies);
    // No entity is created in this test, so each of these names none: zero, a negative index, one
    // past the int range, an unused index and nil.
    const char* indices[] = {"0", "-1", "2147483648", "77777", "nil"};
    for (const Case& c : cases) {
        for (const char* index : indices) {
            char call[200];
            // Each pattern holds a single %s, which takes the index text.
            snprintf(call, sizeof(call), c.call, index);
            EXPECT_EQ(Shown(call), c.expected) << call;
        }
    }
    // Across every pattern and index, no call may reach physics.
    EXPECT_TRUE(bodies.calls.empty());
    // The World-wide reports answer as when nothing was found.
    ScriptPhysicsHooks::Set(nullptr);
    EXPECT_EQ(Shown("ENTITY.EnableCollisionsToAll()"), "0");
    EXPECT_EQ(Shown("ENTITY.EnableCollisionsToMesh(true, 'door')"), "false");
}

TEST_F(EntityState, BodyEntriesPassTheirDefaults)
{
    ScriptPhysicsHooks::Set(&bodies);
    std::string i = std::to_string(NewEntityWithBody()->index);
    std::string plain = std::to_string(NewEntity()->index);
    // The first call gives the defaults on, 0.4, 0.6 and 0; the second passes false, 1 and 2 and
    // keeps the last default, 0.
    Call("ENTITY.EnableCollisions(" + i + "); ENTITY.EnableCollisions(" + i + ", false, 1, 2)");
    Call("ENTITY.EnableLineTraceCollisions(" + i + "); ENTITY.EnableLineTraceCollisions(" + i + ", true)");
    // Removal and addition show up as "traces off" and "traces on", the fifth and sixth expected
    // lines.
    Call("ENTITY.RemoveFromIntersectionSolver(" + i + "); ENTITY.AddToIntersectionSolver(" + i + ")");
    // An entity without a body counts as missing.
    Call("ENTITY.EnableCollisions(" + plain + "); ENTITY.EnableLineTraceCollisions(" + plain + ", true)");
    Call("ENTITY.RemoveFromIntersectionSolver(" + plain + ")");
    const std::vector<std::string> expected = {"collisions on 0.4 0.6 0", "collisions off 1 2 0", "traces off",
                                               "traces on", "traces off", "traces on"};
    EXPECT_EQ(bodies.calls, expected);
    // CanLineTraceCollision answers the hook's true only for an entity that has a body.
    EXPECT_EQ(Shown("ENTITY.CanLineTraceCollision(" + i + ")"), "true");
    EXPECT_EQ(Shown("ENTITY.CanLineTraceCollision(" + plain + ")"), "false");
}

TEST_F(EntityState, RagdollEntriesNeedAModelWithARagdoll)
{
    ScriptPhysicsHooks::Set(&bodies);
    CountingRagdolls ragdolls;
    gRagdollHooks = &ragdolls;
    std::string mesh = std::to_string(NewEntity()->index);
    Model* bare = new Model();
    world.AddEntity(bare);
    std::string noRagdoll = std::to_string(bare->index);
    // Neither a plain entity nor a Model without a ragdoll may reach physics or delete anything.
    for (const std::string& i : {mesh, noRagdoll}) {
        Call("ENTITY.EnableCollisionsToRagdoll(" + i + ", 1); ENTITY.RemoveRagdollFromIntersectionSolver(" + i +
             "); ENTITY.AddRagdollToIntersectionSolver(" + i + "); ENTITY.RemoveRagdoll(" + i +
             "); ENTITY.RecreateRagdollIfNone(" + i + ")");
    }
    EXPECT_TRUE(bodies.calls.empty());
    std::string m = std::to_string(NewModelWithRagdoll()->index);
    // The default joint (-1) and joints outside the model change nothing.
    Call("ENTITY.EnableCollisionsToRagdoll(" + m + "); ENTITY.EnableCollisionsToRagdoll(" + m + ", 3)");
    // Joint 2 with the defaults 0.4 and 1 gives "ragdoll collisions 2 0.4 1".
    Call("ENTITY.EnableCollisionsToRagdoll(" + m + ", 2)");
    Call("ENTITY.RemoveRagdollFromIntersectionSolver(" + m + "); ENTITY.AddRagdollToIntersectionSolver(" + m + ")");
    // The model has no body of its own, yet this general removal reaches its ragdoll and yields
    // the fourth line, "ragdoll traces off".
    Call("ENTITY.RemoveFromIntersectionSolver(" + m + ")");
    const std::vector<std::string> expected = {"ragdoll collisions 2 0.4 1", "ragdoll traces off",
                                               "ragdoll traces on", "ragdoll traces off"};
    EXPECT_EQ(bodies.calls, expected);
    // Removed once: the second removal finds no ragdoll.
    Call("ENTITY.RemoveRagdoll(" + m + "); ENTITY.RemoveRagdoll(" + m + ")");
    EXPECT_EQ(ragdolls.deleted, 1);
    // After removal the holder is null, so the reset in TearDown changes nothing.
    EXPECT_EQ(model->ragdollHolder, nullptr);
}

TEST_F(EntityState, ItemsAndCollisionReports)
{
    std::string item = std::to_string(NewEntityWithBody()->index);
    std::string plain = std::to_string(NewEntity()->index);
    // The World breaks items: a package without parts reports 0 and makes no
    // replacement; an entity without a body gives nil and 0.
    EXPECT_EQ(Shown("ENTITY.ExplodeItem(" + item + ", 'crate_parts', 10, 5)"), "0");
    EXPECT_EQ(Shown("ENTITY.ExplodeItem(" + plain + ", 'crate_parts', 10, 5)"), "nil");
    // DamageItem gives 0 with or without a body, so only ExplodeItem tells the two entities apart.
    EXPECT_EQ(Shown("ENTITY.DamageItem(" + item + ", 'crate_parts', 'lid')"), "0");
    EXPECT_EQ(Shown("ENTITY.DamageItem(" + plain + ")"), "0");
    ScriptPhysicsHooks::Set(&bodies);
    // The default mesh group -1 makes FakeBodies answer 4, and passing 2 as the seventh argument
    // makes it answer 1.
    EXPECT_EQ(Shown("ENTITY.EnableCollisionsToAll()"), "4");
    EXPECT_EQ(Shown("ENTITY.EnableCollisionsToAll(true, 1, 1, 1, 1, 1, 2)"), "1");
    EXPECT_EQ(Shown("ENTITY.EnableCollisionsToMesh(true, 'door')"), "true");
    // With the name left out, the answer is false.
    EXPECT_EQ(Shown("ENTITY.EnableCollisionsToMesh(true)"), "false");
}

TEST_F(EntityState, WaterAndFixedMeshesAreWorldMeshQueries)
{
    WorldMesh* water = new WorldMesh();
    water->flags |= MESH_FLAG_WATER;
    world.AddEntity(water);
    WorldMesh* fixed = new WorldMesh();
    // A WorldMesh with mapId 3 and no water flag is reported as fixed.
    fixed->mapId = 3;
    world.AddEntity(fixed);
    Model* m = new Model();
    // A Model that carries the water flag still answers false to both queries, so only WorldMesh
    // entities qualify.
    m->flags |= MESH_FLAG_WATER;
    world.AddEntity(m);
    struct Case {
        Entity* e;
        const char* isWater;
        const char* isFixed;
    } cases[] = {{water, "true", "false"}, {fixed, "false", "true"}, {m, "false", "false"}};
    for (const Case& c : cases) {
        std::string i = std::to_string(c.e->index);
        EXPECT_EQ(Shown("ENTITY.IsWater(" + i + ")"), c.isWater) << i;
        EXPECT_EQ(Shown("ENTITY.IsFixedMesh(" + i + ")"), c.isFixed) << i;
    }
}

TEST_F(EntityState, TickDeathZoneAndSynchroString)
{
    Entity* e = NewEntity();
    std::string i = std::to_string(e->index);
    e->lighting.fadePeriod = 2.0f;
    Call("ENTITY.Tick(" + i + ")");
    // With fadePeriod 2.0, one Tick with its default argument sets fadeStep to 0.0005.
    EXPECT_FLOAT_EQ(e->lighting.fadeStep, 0.0005f);
    Call("ENTITY.EnableDeathZoneTest(" + i + ")");
    // With no argument the test is turned on (1), and false turns it off (0).
    EXPECT_EQ(e->deathZoneTest, 1);
    Call("ENTITY.EnableDeathZoneTest(" + i + ", false)");
    EXPECT_EQ(e->deathZoneTest, 0);
    EXPECT_EQ(Shown("ENTITY.GetSynchroString(" + i + ")"), "");
    Call("ENTITY.SetSynchroString(" + i + ", 'abc')");
    EXPECT_EQ(Shown("ENTITY.GetSynchroString(" + i + ")"), "abc");
    // A 10000-character text is set and then a call with no text follows; the read comes back
    // empty, so the missing text clears the string.
    Call("ENTITY.SetSynchroString(" + i + ", string.rep('x', 10000)); ENTITY.SetSynchroString(" + i + ")");
    EXPECT_EQ(Shown("ENTITY.GetSynchroString(" + i + ")"), "");
}

TEST_F(EntityState, NetworkSynchronizationModes)
{
    Entity* e = NewEntity();
    std::string i = std::to_string(e->index);
    // Without a network manager the mode is only stored.
    Call("ENTITY.EnableNetworkSynchronization(" + i + ", true, true, 1, 2, 3)");
    // The arguments true, true, 1, 2, 3 are stored as mode 9.
    EXPECT_EQ(e->netSyncMode, 9);
    Call("ENTITY.EnableNetworkSynchronization(" + i + ", false)");
    EXPECT_EQ(e->netSyncMode, 0);
    NetHost net;
    net.world = &world;
    gWorldHost = &net;
    Call("ENTITY.EnableNetworkSynchronization(" + i + ")");
    Call("ENTITY.EnableNetworkSynchronization(" + i + ")");
    // Both calls ask for mode 1, but the host is told only once, because the second call requests
    // the mode already held.
    EXPECT_EQ(e->netSyncMode, 1);
    EXPECT_EQ(net.told, std::vector<int>{1});
    // A client ignores the change.
    net.server = false;
    Call("ENTITY.EnableNetworkSynchronization(" + i + ", false)");
    // On a client the stored mode stays 1 and nothing is added to told.
    EXPECT_EQ(e->netSyncMode, 1);
    // net is a local object that ends with this test, so the fixture's host is put back first.
    gWorldHost = &host;
}

} // namespace
