/*
 * Drives the world's set-up, per-frame and query paths against a live script state and checks what
 * reaches the script as game messages. Each test builds zones, portals, entities or meshes
 * directly in the fixture's World. It then calls Init, Tick, ValidatePortals or a query and reads
 * back the MSGS table or the world's fields. Hook and flag globals such as gPhysicsHooks,
 * gModelHooks and gEntityCacheEnabled outlive a test, so each test that sets one resets it before
 * it ends. TearDown releases the world and clears gWorldHost and gRegionCreator.
 */
#include "WorldTestUtil.h"

#include "script/ScriptFixture.h"
#include "world/AntiPortal.h"
#include "world/Entity.h"
#include "world/FogVolume.h"
#include "world/ModelHooks.h"
#include "world/PhysicsHooks.h"
#include "world/Portal.h"
#include "world/Region.h"
#include "world/WorldHost.h"
#include "world/Zone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A real script state whose Game_GetMsg writes every game message as one
// line "NAME|arg|arg..." into the table MSGS.
class WorldScriptTest : public ScriptFixture {
protected:
    // The base set-up runs first so Run has a state. Game_GetMsg passes each extra argument
    // through tostring, so positions appear as Lua prints them, for example 5 and 0.5.
    void SetUp() override {
        ScriptFixture::SetUp();
        Run("MSGS = {} "
            "function Game_GetMsg(name, ...) "
            "  local line = name "
            "  for i = 1, arg.n do line = line .. '|' .. tostring(arg[i]) end "
            "  table.insert(MSGS, line) "
            "end");
        // The world reaches the script through this host. Zeroing gDeathZoneTimer makes every test
        // start the death-zone interval from the same point.
        host.world = &world;
        gWorldHost = &host;
        gDeathZoneTimer = 0.0f;
    }
    void TearDown() override {
        world.Release();
        gWorldHost = nullptr;
        gRegionCreator = nullptr;
        ScriptFixture::TearDown();
    }

    // Reads MSGS from 1 to its n, in insertion order. The result holds every message so far, not
    // only new ones, which is why the tests compare running totals.
    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        ScriptValue list = Global("MSGS");
        for (int i = 1; i <= list.GetN(); i++) {
            out.push_back(list.GetIndex(i).ToString());
        }
        return out;
    }

    // Makes a plain entity of kind 0 with a unit cube around its origin, so at p = (5, 0.5, 5) it
    // spans y 0 to 1. The position is set before it joins the world.
    Entity* Spawn(const Vector3& p) {
        Entity* e = world.CreateEntity(0, nullptr, nullptr, 1.0f, false);
        e->localBox = AABB(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f));
        e->SetPosition(p);
        world.AddEntity(e);
        return e;
    }

    World world;
    TestWorldHost host;
};

// The zone has only a name and a box. Callers that push it into world.zones also store its slot in
// index, which member lists depend on.
Zone* BoxZone(const char* name, const AABB& box) {
    Zone* zone = new Zone();
    zone->name = String(name);
    zone->box = box;
    return zone;
}

// A square doorway in the plane x = x0, from (y, z) = (2, 2) to (4, 4).
Portal* PortalAt(const char* name, float x0) {
    Portal* portal = new Portal();
    portal->name = String(name);
    portal->outline.AddVertex(Vector3(x0, 2, 2));
    portal->outline.AddVertex(Vector3(x0, 4, 2));
    portal->outline.AddVertex(Vector3(x0, 4, 4));
    portal->outline.AddVertex(Vector3(x0, 2, 4));
    return portal;
}

// A slab from x0 to x1, 0 to 10 in y and z, so a PortalAt doorway at x0 or x1 lies on one of its
// faces.
AABB Box(float x0, float x1) {
    return AABB(Vector3(x0, 0, 0), Vector3(x1, 10, 10));
}

// Init is expected to drop portals near no zone, join each kept portal to the zones it touches,
// fill zone member lists and switch gEntityCacheEnabled on.
TEST_F(WorldScriptTest, InitRemovesFakePortalsAndLinksTheRest) {
    Zone* a = BoxZone("a", Box(0, 10));
    Zone* b = BoxZone("b", Box(10, 20));
    Zone* d = BoxZone("d", Box(21, 30));  // one unit past b
    for (Zone* z : {a, b, d}) {
        z->index = world.zones.Push(z);
    }
    Portal* shared = PortalAt("shared", 10);    // on the face between a and b
    Portal* nearGap = PortalAt("near_gap", 20);  // on b, one unit from d
    world.portals.Push(shared);
    world.portals.Push(nearGap);
    // At x = 40 and 50 these lie far from every zone.
    world.portals.Push(PortalAt("fake1", 40));
    world.portals.Push(PortalAt("fake2", 50));
    Entity* inA = Spawn(Vector3(5, 5, 5));

    world.Init(1.0f);

    // The two fakes in a row both go: the second is moved into the first's
    // place and examined next.
    ASSERT_EQ(world.portals.Count(), 2);
    EXPECT_EQ(world.portals[0], shared);
    EXPECT_EQ(world.portals[1], nearGap);
    ASSERT_EQ(shared->zones.Count(), 2);
    EXPECT_EQ(shared->zoneIndices[0], 0);
    EXPECT_EQ(shared->zoneIndices[1], 1);
    // Within 2.0 of d, so kept, but joined only to the zone within 0.1.
    ASSERT_EQ(nearGap->zones.Count(), 1);
    EXPECT_EQ(nearGap->zones[0], b);
    EXPECT_EQ(b->portalIndices.Count(), 2);
    EXPECT_EQ(d->portals.Count(), 0);
    // (5, 5, 5) lies only inside a.
    EXPECT_EQ(a->firstMember, inA);
    EXPECT_EQ(b->firstMember, nullptr);
    EXPECT_TRUE(gEntityCacheEnabled);
    // Init left this on; turning it off keeps the global from reaching later tests.
    gEntityCacheEnabled = false;
}

// An entity has kEntityZoneLinks link records, one per zone index. A zone whose index is at or
// past that count therefore never lists members, even though all kEntityZoneLinks + 2 zones here
// share the same box.
TEST_F(WorldScriptTest, ZonesPastTheLinkRecordsGetNoMembers) {
    for (int i = 0; i < kEntityZoneLinks + 2; i++) {
        Zone* z = BoxZone("z", Box(0, 10));
        z->index = world.zones.Push(z);
    }
    Entity* e = Spawn(Vector3(5, 5, 5));
    // Fills member lists without Init's scaling or portal removal.
    world.ValidatePortals();
    EXPECT_EQ(world.zones[kEntityZoneLinks - 1]->firstMember, e);
    EXPECT_EQ(world.zones[kEntityZoneLinks]->firstMember, nullptr);
    EXPECT_EQ(world.zones[kEntityZoneLinks + 1]->firstMember, nullptr);
}

// At scale 2 the boxes become x 0–20 and 20–40 and the doorway moves to x = 20. The portal's plane
// thus lies 20 from the origin, and fabs accepts either facing.
TEST_F(WorldScriptTest, InitScalesTheLevelAndRebuildsPortalPlanes) {
    world.portals.Push(PortalAt("door", 10));
    Zone* a = BoxZone("a", Box(0, 10));
    Zone* b = BoxZone("b", Box(10, 20));
    a->index = world.zones.Push(a);
    b->index = world.zones.Push(b);
    world.Init(2.0f);
    EXPECT_EQ(world.levelScale, 2.0f);
    // The zones' boxes and the outline doubled: the portal still joins both.
    EXPECT_EQ(world.portals[0]->zones.Count(), 2);
    ASSERT_GE(world.portals[0]->planeIndex, 0);
    EXPECT_FLOAT_EQ(std::fabs(world.planes[world.portals[0]->planeIndex].w), 20.0f);
    gEntityCacheEnabled = false;
}

// With 0.05 s ticks the message comes on the third tick. The next test shows that a timer exactly
// at 1/15 does not fire, so only a stored time above 1/15 (0.10 after two ticks) triggers the
// check. Firing clears deathZoneTest, and setting it again allows one more message.
TEST_F(WorldScriptTest, DeathZoneFiresOnTheThirdTickOncePerArming) {
    Zone* death = BoxZone("death_pit", AABB(Vector3(0, -5, 0), Vector3(10, 0, 10)));
    world.deathZones.Push(death);
    // Standing on the zone's top: the test point is one unit lower.
    Entity* e = Spawn(Vector3(5, 0.5f, 5));
    e->deathZoneTest = 1;

    world.Tick(0.05f);
    world.Tick(0.05f);
    EXPECT_TRUE(Messages().empty());
    world.Tick(0.05f);
    std::vector<std::string> msgs = Messages();
    ASSERT_EQ(msgs.size(), 1u);
    // The message carries the entity index, its position and the zone name.
    EXPECT_EQ(msgs[0], "IN_DEATH_ZONE|" + std::to_string(e->index) + "|5|0.5|5|death_pit");
    EXPECT_EQ(e->deathZoneTest, 0);
    for (int i = 0; i < 6; i++) {
        world.Tick(0.05f);
    }
    EXPECT_EQ(Messages().size(), 1u);
    e->deathZoneTest = 1;
    for (int i = 0; i < 3; i++) {
        world.Tick(0.05f);
    }
    EXPECT_EQ(Messages().size(), 2u);
}

// Tick(0) adds no time, so the comparison sees exactly 1/15, which is not past the interval.
TEST_F(WorldScriptTest, DeathZoneTimerAtExactlyTheIntervalDoesNotFire) {
    world.deathZones.Push(BoxZone("death", AABB(Vector3(0, -5, 0), Vector3(10, 0, 10))));
    Spawn(Vector3(5, 0.5f, 5))->deathZoneTest = 1;
    gDeathZoneTimer = static_cast<float>(1.0 / 15.0);
    world.Tick(0.0f);
    EXPECT_TRUE(Messages().empty());
    // A disabled zone is not asked.
    world.deathZones[0]->flags &= ~ZONE_ENABLED;
    // The 0.1 s tick takes the timer past 1/15, so a check runs within these two ticks. With
    // ZONE_ENABLED cleared, the only death zone reports nothing.
    world.Tick(0.1f);
    world.Tick(0.0f);
    EXPECT_TRUE(Messages().empty());
}

// An entity whose timeToDie reaches 0 leaves in one of two ways. With ENTITY_FLAG_DYING it is
// pulled from the active list at once and hidden, keeping its index. Without the flag it is queued
// in pendingDeletions and freed only by DeleteDelayedEntities.
TEST_F(WorldScriptTest, ExpiringEntitiesLeaveByTheirKind) {
    Entity* dying = Spawn(Vector3(0, 0, 0));
    dying->flags |= ENTITY_FLAG_DYING;
    dying->timeToDie = 0.0f;
    Entity* timed = Spawn(Vector3(1, 0, 0));
    timed->timeToDie = 0.0f;
    Entity* forever = Spawn(Vector3(2, 0, 0));
    int dyingIndex = dying->index, timedIndex = timed->index;

    world.Tick(0.02f);
    // The dying one is out of the active list, invisible, and keeps its index.
    EXPECT_EQ(dying->world, nullptr);
    EXPECT_EQ(world.GetEntityByIndex(dyingIndex), dying);
    EXPECT_TRUE(dying->flags & ENTITY_FLAG_NODRAW);
    EXPECT_EQ(dying->timeToDie, -1.0f);
    // The other waits for the end of the frame.
    EXPECT_EQ(world.GetEntityByIndex(timedIndex), timed);
    EXPECT_EQ(world.pendingDeletions.Find(timed), 0);
    world.DeleteDelayedEntities();
    EXPECT_EQ(world.GetEntityByIndex(timedIndex), nullptr);
    EXPECT_EQ(forever->world, &world);
    // Each Tick advances frameCounter by one.
    EXPECT_EQ(world.frameCounter, 1u);
    // The dying entity is no longer in the world's active list, so the test destroys it itself.
    world.DestroyEntity(dying);
}

// Bodies stand somewhere other than their entities.
class BodyPositions : public NullPhysicsHooks {
public:
    Vector3 GetPhysicsObjectPosition(PhysicsObject*) override { return Vector3(5, 0.5f, 5); }
};

// Of these overrides, the test relies only on GetRagdollRootPosition, which reports (6, 0.25, 6)
// inside the zone for any entity.
class RagdollModels : public ModelHooks {
public:
    Entity* CreateModel(World&, const char*, float) override { return nullptr; }
    void ClearMeshCache(World&) override {}
    Matrix4 GetJointMatrix(Entity*, int) override { return Matrix4::Identity(); }
    bool GetRagdollRootPosition(Entity*, Vector3& out) override {
        out = Vector3(6, 0.25f, 6);
        return true;
    }
};

// An entity with a physics object is tested at its body's position, and an ENTITY_MODEL at its
// ragdoll root. Both entities' own positions lie far outside the zone.
TEST_F(WorldScriptTest, DeathZoneTestsWhereTheBodyIs) {
    world.deathZones.Push(BoxZone("lava", AABB(Vector3(0, -5, 0), Vector3(10, 0, 10))));
    BodyPositions physics;
    RagdollModels models;
    gPhysicsHooks = &physics;
    gModelHooks = &models;
    int body = 0;
    Entity* crate = Spawn(Vector3(50, 50, 50));
    // The fake hooks never dereference this pointer; it only has to be non-null.
    crate->physicsObject = reinterpret_cast<PhysicsObject*>(&body);
    crate->deathZoneTest = 1;
    Entity* model = new Entity(ENTITY_MODEL);
    world.AddEntity(model);
    model->SetPosition(Vector3(-50, 50, 50));
    model->deathZoneTest = 1;
    // A timer well past 1/15 lets a zero-length Tick run the check.
    gDeathZoneTimer = 1.0f;
    world.Tick(0.0f);
    std::vector<std::string> msgs = Messages();
    ASSERT_EQ(msgs.size(), 2u);
    // The active list runs newest first.
    EXPECT_EQ(msgs[0], "IN_DEATH_ZONE|" + std::to_string(model->index) + "|6|0.25|6|lava");
    EXPECT_EQ(msgs[1], "IN_DEATH_ZONE|" + std::to_string(crate->index) + "|5|0.5|5|lava");
    // Cleared before teardown because the pointer refers to a local int.
    crate->physicsObject = nullptr;
    world.DestroyEntity(model);
    gPhysicsHooks = nullptr;
    gModelHooks = nullptr;
}

// floor spans x 4–8 and meets the fog box 0–4 at x = 4, while roof starts at 5 on every axis and
// stays apart. Only the volume whose name lacks fast collects it.
TEST_F(WorldScriptTest, FogVolumesCollectTheMeshesTheyTouchUnlessFast) {
    WorldMesh* source = MakeBoxMesh("hall_volfog", 0, 0, 0, 4, 4, 4);
    FogVolume* slow = new FogVolume(*source, 1);
    delete source;
    source = MakeBoxMesh("hall_fast_volfog", 0, 0, 0, 4, 4, 4);
    FogVolume* fast = new FogVolume(*source, 1);
    delete source;
    world.SetSlot(slow, world.fogVolumes.Push(slow));
    world.SetSlot(fast, world.fogVolumes.Push(fast));
    world.AddEntity(slow);
    world.AddEntity(fast);
    WorldMesh* touching = MakeBoxMesh("floor", 4, 0, 0, 8, 1, 4);
    WorldMesh* apart = MakeBoxMesh("roof", 5, 5, 5, 8, 8, 8);
    world.RegisterMesh(touching);
    world.RegisterMesh(apart);
    world.AddEntity(touching);
    world.AddEntity(apart);
    world.AddStaticMeshesToVolumetrics();
    ASSERT_EQ(slow->staticMeshes.Count(), 1);
    EXPECT_EQ(slow->staticMeshes[0], touching);
    EXPECT_EQ(fast->staticMeshes.Count(), 0);
}

// Records what the regions ask of the physics world.
class FakeRegionPhysics : public NullPhysicsHooks {
public:
    // Returns the address of its own phantom field as the shape for four or more points, or null
    // for fewer. It counts destroy and move calls.
    void* BuildRegionFromPoint(PhysicsWorld*, const Array<Vector3>& points, Region*, float) override {
        return points.Count() >= 4 ? &phantom : nullptr;
    }
    void DestroyRegionPhantom(PhysicsWorld*, void*) override { destroyed++; }
    void SetRegionPhantomPosition(PhysicsWorld*, void*, const Vector3&) override { moved++; }
    Vector3 GetRegionPhantomPosition(PhysicsWorld*, void*) override { return Vector3(7, 8, 9); }

    int phantom = 0;
    int destroyed = 0;
    int moved = 0;
};

// A region starts hidden and stays hidden even when asked to draw. Each phantom event sends
// REGION_ENTERED or REGION_LEFT with the region's index and then the other entity's.
TEST_F(WorldScriptTest, RegionsReportEntriesAndExitsWithBothEntities) {
    // TearDown clears gRegionCreator afterwards.
    InstallRegionCreator();
    Region* region = static_cast<Region*>(world.CreateEntity(ENTITY_REGION, nullptr, nullptr, 1.0f, false));
    ASSERT_NE(region, nullptr);
    world.AddEntity(region);
    EXPECT_TRUE(region->flags & ENTITY_FLAG_NODRAW);
    region->EnableDraw(true);
    EXPECT_TRUE(region->flags & ENTITY_FLAG_NODRAW);
    Entity* player = Spawn(Vector3(1, 2, 3));

    Region::OnPhantomEvent(region, true, player);
    Region::OnPhantomEvent(region, false, player);
    std::string pair = std::to_string(region->index) + "|" + std::to_string(player->index);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"REGION_ENTERED|" + pair, "REGION_LEFT|" + pair}));
}

// The expected results are a shape only when the world has a physics world, one move per real
// change of position, and one destroy per discarded shape, including the one the destructor
// discards.
TEST_F(WorldScriptTest, RegionShapeGoesThroughThePhysicsWorld) {
    Array<Vector3> points;
    for (int i = 0; i < 4; i++) {
        points.Push(Vector3(static_cast<float>(i), 0, static_cast<float>(i % 2)));
    }
    {
        // No physics world: no shape, and nothing to tear down.
        Region shapeless;
        EXPECT_FALSE(shapeless.BuildFromPoint(points, 1.0f));
    }
    FakeRegionPhysics physics;
    gPhysicsHooks = &physics;
    // The fake hooks never read this pointer; it only has to be non-null.
    world.physicsWorld = reinterpret_cast<PhysicsWorld*>(&physics.phantom);
    {
        Region region;
        ASSERT_TRUE(region.BuildFromPoint(points, 1.0f));
        region.SetPosition(Vector3(0, 0, 0));  // where it already is
        EXPECT_EQ(physics.moved, 0);
        region.SetPosition(Vector3(1, 0, 0));
        EXPECT_EQ(physics.moved, 1);
        EXPECT_EQ(region.GetPhantomPosition(), Vector3(7, 8, 9));
        // Rebuilding replaces the shape; too few points leave none.
        Array<Vector3> three;
        three.Push(Vector3(0, 0, 0));
        // Rebuilding first destroys the old shape. With a single point the fake returns none, so
        // phantom stays null.
        EXPECT_FALSE(region.BuildFromPoint(three, 1.0f));
        EXPECT_EQ(physics.destroyed, 1);
        EXPECT_EQ(region.phantom, nullptr);
        ASSERT_TRUE(region.BuildFromPoint(points, 1.0f));
    }
    // The second destroy comes from the Region's destructor tearing down the rebuilt shape.
    EXPECT_EQ(physics.destroyed, 2);
    world.physicsWorld = nullptr;
    gPhysicsHooks = nullptr;
}

// Each query returns the first zone in its list that matches. x = 10, on the face hall and annex
// share, therefore gives 0.
TEST_F(WorldScriptTest, ZoneQueriesStopAtTheFirstHit) {
    world.zones.Push(BoxZone("hall", Box(0, 10)));
    world.zones.Push(BoxZone("annex", Box(10, 20)));
    world.ladderZones.Push(BoxZone("ladder", Box(0, 1)));
    world.iceZones.Push(BoxZone("ice", Box(5, 6)));
    EXPECT_EQ(world.FindZoneAt(Vector3(10, 5, 5)), 0);
    EXPECT_EQ(world.FindZoneAt(Vector3(15, 5, 5)), 1);
    EXPECT_EQ(world.FindZoneAt(Vector3(25, 5, 5)), -1);
    EXPECT_TRUE(world.IsInLadderZone(Vector3(0.5f, 5, 5)));
    EXPECT_FALSE(world.IsInLadderZone(Vector3(2, 5, 5)));
    // The box 4–5 touches the ice zone at its face x = 5.
    EXPECT_TRUE(world.IsBoxInIceZone(AABB(Vector3(4, 4, 4), Vector3(5, 5, 5))));
    EXPECT_FALSE(world.IsInIceZone(Vector3(7, 5, 5)));
    EXPECT_EQ(world.GetDeathZoneTouchingBox(AABB(Vector3(0, 0, 0), Vector3(1, 1, 1))), nullptr);
}

// Without a camera, Pick returns null in both modes and also clears pickedEntity.
TEST_F(WorldScriptTest, PickWithoutACameraFindsNothing) {
    Entity* e = Spawn(Vector3(0, 0, 0));
    world.pickedEntity = e;
    EXPECT_EQ(world.Pick(nullptr, 320, 240, 0), nullptr);
    EXPECT_EQ(world.Pick(nullptr, 320, 240, 1), nullptr);
    EXPECT_EQ(world.pickedEntity, nullptr);
}

// With identity matrices, the viewport centre looks straight ahead and meets the unit cube at z =
// 5; the corner pixel misses it.
TEST_F(WorldScriptTest, PickInBoxModeFindsTheEntityAhead) {
    Entity* e = Spawn(Vector3(0, 0, 5));
    PickCamera camera;
    camera.viewportWidth = 640;
    camera.viewportHeight = 480;
    camera.projection = Matrix4::Identity();
    camera.view = Matrix4::Identity();
    camera.position = Vector3(0, 0, 0);
    EXPECT_EQ(world.Pick(&camera, 320, 240, 0), e);
    EXPECT_EQ(world.Pick(&camera, 0, 0, 0), nullptr);
}

// A switch zone's key is its second word, which matches the second word of an antiportal mesh's
// name. Standing in a switch zone enables the antiportals with its key and disables the others.
// UpdateSwitchZones returns that zone's index, or -1 and the name (none) outside every switch
// zone.
TEST_F(WorldScriptTest, SwitchZonesToggleTheirAntiPortals) {
    world.switchZones.Push(BoxZone("switch_red_1", Box(0, 10)));
    world.switchZones.Push(BoxZone("switch_blue_1", Box(20, 30)));
    WorldMesh* red = MakeBoxMesh("wall_red_antypswitch", 0, 0, 0, 1, 1, 1);
    WorldMesh* blue = MakeBoxMesh("wall_blue_antypswitch", 0, 0, 0, 1, 1, 1);
    ASSERT_TRUE(world.AddAntiPortalFromMesh(*red, true));
    ASSERT_TRUE(world.AddAntiPortalFromMesh(*blue, true));
    delete red;
    delete blue;
    EXPECT_EQ(world.UpdateSwitchZones(Vector3(5, 5, 5)), 0);
    EXPECT_FALSE(world.antiPortals[0]->disabled);
    EXPECT_TRUE(world.antiPortals[1]->disabled);
    EXPECT_EQ(world.UpdateSwitchZones(Vector3(25, 5, 5)), 1);
    EXPECT_TRUE(world.antiPortals[0]->disabled);
    EXPECT_FALSE(world.antiPortals[1]->disabled);
    // x = 15 falls in the gap between the two switch zones.
    EXPECT_EQ(world.UpdateSwitchZones(Vector3(15, 5, 5)), -1);
    EXPECT_STREQ(world.currentSwitchZoneName.c_str(), "(none)");
}

}  // namespace
