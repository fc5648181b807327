/*
 * Drives the PHYSICS, REGION and ENTITY script entries from Lua against the fixture's level
 * physics world, then checks what they leave in bodies, meshes, regions and engine tuning. SetUp
 * installs the script, body and level physics hooks and points gEngine at an Engine holding the
 * fixture's physics engine and world. It also hangs the fixture's physics world on the World, and
 * TearDown undoes each step and restores the saved physics hooks. Bodies reach Lua as light
 * userdata through SetBodyGlobal, and Shown turns a call's results into one comma-separated string
 * so tests compare text.
 */
#include <gtest/gtest.h>

#include "physics/PhysicsObjectTestUtil.h"
#include "bindings/ScriptBodyHooks.h"
#include "engine/Engine.h"
#include "physics/links/LevelPhysicsHooks.h"
#include "physics/links/ScriptBodyLink.h"
#include "physics/links/ScriptPhysicsLink.h"
#include "world/Region.h"
#include "world/WorldTestUtil.h"

#include <string>

namespace {

// The PHYSICS, REGION and ENTITY collision entries run by real Lua on the
// Engine's level physics world, with the links the program installs.
class PhysicsLibraryTest : public PhysicsObjectTest {
protected:
    void SetUp() override
    {
        PhysicsObjectTest::SetUp();
        ScriptPhysicsHooks::Set(ScriptPhysicsLink::Get());
        ScriptBodyHooks::Set(ScriptBodyLink::Get());
        savedPhysicsHooks = gPhysicsHooks;
        gPhysicsHooks = LevelPhysicsHooks::Get();
        host.world = &world;
        gWorldHost = &host;
        game.physicsEngine = &engine;
        game.world = &world;
        gEngine = &game;
        world.physicsWorld = physics;
        // Show formats numbers with %.4g, so 0.70710678 compares as 0.7071; the percent sign is
        // doubled because DoString takes a format string.
        gScript.DoString("function Show(...) local t = {} for i = 1, select('#', ...) do "
                         "local v = select(i, ...) t[i] = type(v) == 'number' and string.format('%%.4g', v) "
                         "or tostring(v) end return table.concat(t, ',') end");
    }
    void TearDown() override
    {
        world.physicsWorld = nullptr;
        gEngine = nullptr;
        gWorldHost = nullptr;
        gPhysicsHooks = savedPhysicsHooks;
        ScriptBodyHooks::Set(nullptr);
        ScriptPhysicsHooks::Set(nullptr);
        PhysicsObjectTest::TearDown();
    }

    std::string Shown(const std::string& call)
    {
        // Show receives every value of the call, so multiple returns join with commas and a call
        // returning nothing shows as the empty string.
        gScript.DoString("SHOWN = Show(%s)", call.c_str());
        return gScript.GetGlobals().GetField("SHOWN").ToString();
    }
    void SetBodyGlobal(const char* name, void* body)
    {
        lua_State* L = gScript.GetState();
        // The raw pointer goes to Lua as light userdata, with nothing attached to keep the body
        // alive.
        lua_pushlightuserdata(L, body);
        lua_setglobal(L, name);
    }
    // Level meshes of the groups, with their fixed bodies built and the
    // world started again.
    void BuildLevel(std::initializer_list<std::pair<const char*, uint8_t>> meshes)
    {
        // y -= 10 runs before each call, so the meshes get -10, -20, -30 in turn; the level bodies
        // are built only once all meshes are registered, and the world is started again.
        float y = 0.0f;
        for (const auto& m : meshes) {
            WorldMesh* mesh = MakeFloorMesh(m.first, 5.0f, y -= 10.0f);
            mesh->meshGroup = m.second;
            world.AddEntity(mesh);
            world.RegisterMesh(mesh);
            levelMeshes.push_back(mesh);
        }
        physics->BuildLevelPhysics();
        physics->Start(true);
    }
    int KitSteps() { return Level().GetKitWorld()->GetStepCount(); }

    TempWorkDir dir;
    Engine game;
    TestWorldHost host;
    PhysicsHooks* savedPhysicsHooks = nullptr;
    std::vector<WorldMesh*> levelMeshes;
};

} // namespace

TEST_F(PhysicsLibraryTest, BodyEntriesOnAnObjectsBody)
{
    PhysicsObject* ball = NewObject(1, 1.0f, Vector3(1.0f, 2.0f, 3.0f));
    KitBody* body = ball->GetPhysicsBody();
    SetBodyGlobal("BODY", body);

    EXPECT_EQ(Shown("PHYSICS.GetHavokBodyInfo(BODY)"), "1," + std::to_string(ball->GetEntity()->index));
    EXPECT_EQ(Shown("PHYSICS.GetHavokBodyPosition(BODY)"), "1,2,3");
    EXPECT_EQ(Shown("PHYSICS.IsHavokBodyInWorld(BODY)"), "true");
    EXPECT_EQ(Shown("PHYSICS.IsHavokBodyPinned(BODY)"), "false");
    EXPECT_EQ(Shown("PHYSICS.GetHavokBodyActiveGroup(BODY)"), "0");
    EXPECT_EQ(Shown("PHYSICS.GetHavokBodyBarrierInfo(BODY)"), "0");

    gScript.DoString("PHYSICS.SetHavokBodyPosition(BODY, 4, 5, 6)");
    EXPECT_EQ(Shown("PHYSICS.GetHavokBodyPosition(BODY)"), "4,5,6");
    // z defaults to 0, and the fourth value is the speed: |(3, 4, 0)| = 5.
    gScript.DoString("PHYSICS.SetHavokBodyVelocity(BODY, 3, 4)");
    EXPECT_EQ(Shown("PHYSICS.GetHavokBodyVelocity(BODY)"), "3,4,0,5");
    // Pinned (the default of argument 2): the velocity stays.
    gScript.DoString("PHYSICS.PinHavokBody(BODY) PHYSICS.SetHavokBodyVelocity(BODY, 9, 9, 9)");
    EXPECT_EQ(Shown("PHYSICS.IsHavokBodyPinned(BODY)"), "true");
    EXPECT_EQ(Shown("PHYSICS.GetHavokBodyVelocity(BODY)"), "3,4,0,5");
    gScript.DoString("PHYSICS.PinHavokBody(BODY, false)");
    EXPECT_EQ(Shown("PHYSICS.IsHavokBodyPinned(BODY)"), "false");

    // A quarter turn about y, handed out as (w, x, y, z) of the same rotation.
    gScript.DoString("PHYSICS.SetHavokBodyRotation(BODY, math.pi / 2, 0, 1, 0)");
    // q and -q are the same rotation, so the sign is forced to w >= 0 before comparing with
    // cos(pi/4) = sin(pi/4) = 0.7071.
    gScript.DoString("W, X, Y, Z = PHYSICS.GetHavokBodyRotation(BODY) "
                     "if W < 0 then W, X, Y, Z = -W, -X, -Y, -Z end");
    EXPECT_EQ(Shown("W, X + 0, Y, Z + 0"), "0.7071,0,0.7071,0"); // + 0 turns -0 into 0

    // With false the no-trace property stays off; with no second argument it is set to 1.
    gScript.DoString("PHYSICS.RemoveHavokBodyFromIS(BODY, false)");
    EXPECT_FALSE(body->HasProperty(KIT_PROPERTY_NO_TRACE));
    gScript.DoString("PHYSICS.RemoveHavokBodyFromIS(BODY)");
    EXPECT_EQ(body->GetProperty(KIT_PROPERTY_NO_TRACE), 1u);
}

TEST_F(PhysicsLibraryTest, StaleAndForgedBodiesActAsNil)
{
    PhysicsObject* ball = NewObject(1, 1.0f, Vector3(1.0f, 2.0f, 3.0f));
    SetBodyGlobal("STALE", ball->GetPhysicsBody());
    Entity* owner = ball->GetEntity();
    // Deleting the physics object leaves STALE pointing at a body that no longer exists, and
    // FORGED points at an int that was never a body.
    delete owner->physicsObject;
    owner->physicsObject = nullptr;
    int notABody = 0;
    SetBodyGlobal("FORGED", &notABody);

    struct Case {
        const char* call;
        const char* shown;
    };
    const Case cases[] = {
        {"GetHavokBodyPosition(%s)", "0,0,0"},     {"GetHavokBodyRotation(%s)", "1,0,0,0"},
        {"GetHavokBodyVelocity(%s)", "0,0,0,0"},   {"GetHavokBodyInfo(%s)", "0"},
        {"GetHavokBodyBarrierInfo(%s)", "0"},      {"IsHavokBodyPinned(%s)", "true"},
        {"IsHavokBodyInWorld(%s)", "false"},       {"GetHavokBodyActiveGroup(%s)", "0"},
        {"SetHavokBodyPosition(%s, 1, 2, 3)", ""}, {"SetHavokBodyRotation(%s, 1, 0, 1, 0)", ""},
        {"SetHavokBodyVelocity(%s, 1, 2, 3)", ""}, {"PinHavokBody(%s)", ""},
        {"RemoveHavokBodyFromIS(%s)", ""},
    };
    // Nil, stale, forged and a made-up address all give the same answers: zeros, rotation (1, 0,
    // 0, 0), pinned true, not in world, and nothing from the setters.
    for (const char* handle : {"nil", "STALE", "FORGED", "ToLightUD(4096)"}) {
        for (const Case& c : cases) {
            char call[128];
            snprintf(call, sizeof(call), c.call, handle);
            EXPECT_EQ(Shown(std::string("PHYSICS.") + call), c.shown) << call;
        }
    }
    // The forged handle was never written through.
    EXPECT_EQ(notABody, 0);
}

TEST_F(PhysicsLibraryTest, LevelBodiesByGroupAndByMesh)
{
    // Groups 2, 3 and 2: disabling group 2 takes floor_a and floor_c out of the world and hides
    // them, while floor_b of group 3 stays.
    BuildLevel({{"floor_a", 2}, {"floor_b", 3}, {"floor_c", 2}});
    KitBody* a = physics->FindMeshBody(levelMeshes[0]);
    KitBody* b = physics->FindMeshBody(levelMeshes[1]);
    KitBody* c = physics->FindMeshBody(levelMeshes[2]);
    ASSERT_TRUE(a && b && c);
    SetBodyGlobal("FLOOR", a);
    EXPECT_EQ(Shown("PHYSICS.GetHavokBodyActiveGroup(FLOOR)"), "2");
    EXPECT_EQ(Shown("PHYSICS.GetHavokBodyInfo(FLOOR)"), "0");
    EXPECT_EQ(Shown("PHYSICS.IsHavokBodyPinned(FLOOR)"), "false");

    gScript.DoString("PHYSICS.StaticMeshGroupEnable(2, false)");
    EXPECT_FALSE(a->IsInWorld());
    EXPECT_FALSE(c->IsInWorld());
    EXPECT_TRUE(b->IsInWorld());
    EXPECT_TRUE(levelMeshes[0]->flags & ENTITY_FLAG_NODRAW);
    EXPECT_FALSE(levelMeshes[1]->flags & ENTITY_FLAG_NODRAW);
    gScript.DoString("PHYSICS.StaticMeshGroupEnable(2)");
    EXPECT_TRUE(a->IsInWorld());
    EXPECT_TRUE(c->IsInWorld());
    EXPECT_FALSE(levelMeshes[0]->flags & ENTITY_FLAG_NODRAW);

    // One mesh by its entity; its drawing is left alone.
    gScript.DoString("PHYSICS.StaticMeshEnable(%d, false)", levelMeshes[1]->index);
    EXPECT_FALSE(b->IsInWorld());
    EXPECT_FALSE(levelMeshes[1]->flags & ENTITY_FLAG_NODRAW);
    gScript.DoString("PHYSICS.StaticMeshEnable(%d)", levelMeshes[1]->index);
    EXPECT_TRUE(b->IsInWorld());
    // An entity without a level body, and no entity: nothing.
    PhysicsObject* ball = NewObject(1, 1.0f, Vector3(0.0f, 50.0f, 0.0f));
    gScript.DoString("PHYSICS.StaticMeshEnable(%d, false) PHYSICS.StaticMeshEnable(0, false)",
                     ball->GetEntity()->index);
    EXPECT_TRUE(ball->GetPhysicsBody()->IsInWorld());
}

TEST_F(PhysicsLibraryTest, WorldSettingsAndWarmUpSteps)
{
    struct Case {
        const char* call;
        int steps;
    };
    // 0.5 s gives 30 steps, 0.01 s still gives one, 0 gives none and no argument gives 120.
    for (const Case& c : {Case{"PHYSICS.WarmUp(0.5)", 30}, Case{"PHYSICS.WarmUp(0.01)", 1},
                          Case{"PHYSICS.WarmUp(0)", 0}, Case{"PHYSICS.WarmUp()", 120}}) {
        int before = KitSteps();
        gScript.DoString("%s", c.call);
        EXPECT_EQ(KitSteps() - before, c.steps) << c.call;
    }

    // A negative distance stores 0; no argument gives 1000000.
    gScript.DoString("PHYSICS.SetMaxRecursiveActivationDistance(-5)");
    EXPECT_EQ(Level().recursiveActivationDistance, 0.0f);
    gScript.DoString("PHYSICS.SetMaxRecursiveActivationDistance()");
    EXPECT_EQ(Level().recursiveActivationDistance, 1000000.0f);

    gScript.DoString("PHYSICS.SetGravity() PHYSICS.SetBunnyHopAcceleration(0.25)");
    EXPECT_EQ(engine.tuning.globalData.Gravity, 0.0f);
    EXPECT_EQ(engine.tuning.multiPlayerMove.BunnyHopAcceleration, 0.25f);

    // The second call replaces every field of group 4. Notify and the first threshold come from
    // it, and the rest take 8, 150, 5000, 10, 10, 10 rather than the first call's 2 to 7.
    gScript.DoString("PHYSICS.ActiveMeshGroupSetActivationParams(4, true, 1, 2, 3, 4, 5, 6, 7)");
    gScript.DoString("PHYSICS.ActiveMeshGroupSetActivationParams(4, false, 9)");
    ASSERT_EQ(Level().meshGroupParams.count(4), 1u);
    const ActiveMeshGroupParams& p = Level().meshGroupParams[4];
    EXPECT_EQ(p.Notify, 0);
    EXPECT_EQ(p.ListenerThreshold1, 9.0f);
    EXPECT_EQ(p.ListenerThreshold2, 8.0f);
    EXPECT_EQ(p.MinMass, 150.0f);
    EXPECT_EQ(p.MaxMass, 5000.0f);
    EXPECT_EQ(p.ListenerChance, 10.0f);
    EXPECT_EQ(p.DeleteTime, 10.0f);
    EXPECT_EQ(p.DeleteTimeSpread, 10.0f);

    // Without a level physics world the world entries do nothing.
    world.physicsWorld = nullptr;
    int before = KitSteps();
    // With the world detached the distance stays 1000000 rather than 3.
    gScript.DoString("PHYSICS.WarmUp(1) PHYSICS.SetMaxRecursiveActivationDistance(3)");
    EXPECT_EQ(KitSteps(), before);
    EXPECT_EQ(Level().recursiveActivationDistance, 1000000.0f);
}

TEST_F(PhysicsLibraryTest, RegionShapeFromScriptPoints)
{
    Region* region = new Region();
    world.AddEntity(region);
    // i % 2, floor(i / 2) % 2 and floor(i / 4) pick the bits of i, so i = 0 to 7 gives the eight
    // corners of a 2-unit cube.
    gScript.DoString("CORNERS = {} for i = 0, 7 do CORNERS[i + 1] = {X = i %% 2 * 2, Y = math.floor(i / 2) %% 2 * 2, "
                     "Z = math.floor(i / 4) * 2} end");
    gScript.DoString("REGION.BuildFromPoint(%d, CORNERS)", region->index);
    ASSERT_NE(region->phantom, nullptr);
    // The old phantom leaves when a new shape comes; lower-case keys read as
    // (0, 0, 0) points, which make no shape.
    void* old = region->phantom;
    // All five points land at the origin, so no shape forms: the phantom becomes null and the old
    // one is no longer live.
    gScript.DoString("REGION.BuildFromPoint(%d, {{x = 0, y = 0, z = 0}, {x = 2, y = 0, z = 0}, {x = 0, y = 2, z = 0}, "
                     "{x = 0, y = 0, z = 2}, {x = 2, y = 2, z = 2}})",
                     region->index);
    EXPECT_EQ(region->phantom, nullptr);
    EXPECT_FALSE(KitBody::IsLive(old));
    // Elements that are not tables are points at the origin: with the
    // corners they still span a shape.
    gScript.DoString("local t = {'x', 5} for i, c in ipairs(CORNERS) do t[i + 2] = c end "
                     "REGION.BuildFromPoint(%d, t)",
                     region->index);
    EXPECT_NE(region->phantom, nullptr);
    EXPECT_EQ(gScript.GetTop(), 0);

    // Argument 2 must be a table, whatever the entity.
    for (const char* arg : {"nil", "5", "'corners'"}) {
        // pcall catches the argument error, and the phantom built before stays.
        gScript.DoString("OK, ERR = pcall(REGION.BuildFromPoint, %d, %s)", region->index, arg);
        EXPECT_EQ(Shown("OK"), "false") << arg;
        EXPECT_NE(Shown("ERR").find("bad argument #2"), std::string::npos) << Shown("ERR");
    }
    EXPECT_NE(region->phantom, nullptr);
    // Not a region: nothing.
    PhysicsObject* ball = NewObject(1, 1.0f, Vector3(0.0f, 50.0f, 0.0f));
    gScript.DoString("REGION.BuildFromPoint(%d, CORNERS)", ball->GetEntity()->index);
    EXPECT_NE(region->phantom, nullptr);
}

TEST_F(PhysicsLibraryTest, EntityCollisionEntriesReachTheLevelObjects)
{
    PhysicsObject* crate = NewObject(1, 1.0f, Vector3(0.0f, 5.0f, 0.0f));
    crate->GetEntity()->name = String("crate");
    NewObject(1, 1.0f, Vector3(10.0f, 5.0f, 0.0f))->SetMass(50.0f);
    // Defaults: masses strictly between 0.1 and 10 only.
    EXPECT_EQ(Shown("ENTITY.EnableCollisionsToAll()"), "0");
    // The call returns how many objects got a listener: 1, the crate, while the object of mass 50
    // is not counted.
    EXPECT_EQ(Shown("ENTITY.EnableCollisionsToAll(true, 0.5, 1, 60, 100, 1000)"), "1");
    EXPECT_TRUE(crate->HasCollisionListener());
    // By name: disabling returns true when 'crate' is found, and a name nobody has returns false.
    EXPECT_EQ(Shown("ENTITY.EnableCollisionsToMesh(false, 'crate')"), "true");
    EXPECT_FALSE(crate->HasCollisionListener());
    EXPECT_EQ(Shown("ENTITY.EnableCollisionsToMesh(true, 'nothing')"), "false");
    world.physicsWorld = nullptr;
    // Without a level physics world no object is touched and the count is 0.
    EXPECT_EQ(Shown("ENTITY.EnableCollisionsToAll(true, 0.5, 1, 0, 1000, 1000)"), "0");
}
