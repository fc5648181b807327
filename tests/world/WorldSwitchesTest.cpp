// Portal and anti-portal switches by name, default texture maps, the late
// buffer list and the box query over the zones' member lists.
#include "WorldTestUtil.h"

#include "world/AntiPortal.h"
#include "world/Portal.h"
#include "world/Zone.h"

#include <gtest/gtest.h>

namespace {

// These helpers push straight into the World's lists. Zones record the position returned by Push
// as their index.
class WorldSwitches : public HostedWorldTest {
protected:
    Portal* AddPortal(const char* name)
    {
        Portal* p = new Portal();
        p->name = String(name);
        world.portals.Push(p);
        return p;
    }
    AntiPortal* AddAntiPortal(const char* name)
    {
        AntiPortal* a = new AntiPortal();
        a->name = String(name);
        world.antiPortals.Push(a);
        return a;
    }
    Zone* AddZone(float x0, float x1)
    {
        Zone* z = new Zone();
        z->box = AABB(Vector3(x0, 0, 0), Vector3(x1, 10, 10));
        z->index = world.zones.Push(z);
        return z;
    }
};

// Every portal of a name is switched, but IsPortalEnabled reports the first one listed; a name
// that no portal has reports enabled.
TEST_F(WorldSwitches, EveryPortalOfTheNameSwitchesAndTheFirstAnswers)
{
    Portal* a = AddPortal("door");
    Portal* other = AddPortal("gate");
    Portal* b = AddPortal("door");
    EXPECT_TRUE(world.IsPortalEnabled(String("nowhere"))) << "a name no portal has answers enabled";

    world.EnablePortal(String("door"), false);
    EXPECT_TRUE(a->flags & PORTAL_DISABLED);
    EXPECT_TRUE(b->flags & PORTAL_DISABLED);
    EXPECT_FALSE(other->flags & PORTAL_DISABLED);
    EXPECT_FALSE(world.IsPortalEnabled(String("door")));
    EXPECT_TRUE(world.IsPortalEnabled(String("gate")));
    EXPECT_TRUE(world.IsPortalEnabled(String("Door"))) << "names compare case-sensitively";

    // Other bits of the flag byte stay; the first portal of the name answers.
    a->flags |= 0x80;
    world.EnablePortal(String("door"), true);
    EXPECT_EQ(a->flags, 0x80);
    EXPECT_EQ(b->flags, 0);
    // Disabling the first "door" makes the name report disabled even though the second is enabled.
    // "Door" matches neither, so that call changes nothing.
    a->flags |= PORTAL_DISABLED;
    EXPECT_FALSE(world.IsPortalEnabled(String("door")));
    world.EnablePortal(String("Door"), true);
    EXPECT_FALSE(world.IsPortalEnabled(String("door")));
}

// Both anti-portals named "wall" are disabled, and an unknown name reports enabled.
TEST_F(WorldSwitches, AntiPortalSwitchesByName)
{
    AntiPortal* a = AddAntiPortal("wall");
    AntiPortal* b = AddAntiPortal("wall");
    world.EnableAntiPortal(String("wall"), false);
    EXPECT_TRUE(a->disabled);
    EXPECT_TRUE(b->disabled);
    EXPECT_FALSE(world.IsAntiPortalEnabled(String("wall")));
    EXPECT_TRUE(world.IsAntiPortalEnabled(String("none")));
}

// The deleted anti-portal leaves every zone that lists it and the World's own
// list; each list closes the gap with its last entry.
TEST_F(WorldSwitches, DeletedAntiPortalLeavesTheZonesAndTheWorld)
{
    AntiPortal* a = AddAntiPortal("wall");
    AntiPortal* b = AddAntiPortal("block");
    AntiPortal* c = AddAntiPortal("wall");
    AntiPortal* d = AddAntiPortal("pillar");
    Zone* first = AddZone(0, 10);
    Zone* second = AddZone(10, 20);
    for (AntiPortal* ap : {a, b, d})
        first->antiPortals.Push(ap);
    second->antiPortals.Push(b);
    second->antiPortals.Push(a);

    // Zone first lists [a,b,d]; removing a at 0 moves d into its place, giving [d,b]. Zone second
    // lists [b,a]; removing its last entry gives [b]. The World list [a,b,c,d] becomes [d,b,c],
    // and c, the second "wall", stays.
    world.DeleteAntiPortal(String("wall"));
    ASSERT_EQ(first->antiPortals.Count(), 2);
    EXPECT_EQ(first->antiPortals[0], d);
    EXPECT_EQ(first->antiPortals[1], b);
    ASSERT_EQ(second->antiPortals.Count(), 1);
    EXPECT_EQ(second->antiPortals[0], b);
    // Only the first of the name goes; the last entry fills its place.
    ASSERT_EQ(world.antiPortals.Count(), 3);
    EXPECT_EQ(world.antiPortals[0], d);
    EXPECT_EQ(world.antiPortals[1], b);
    EXPECT_EQ(world.antiPortals[2], c);

    // An unknown name deletes nothing.
    world.DeleteAntiPortal(String("nothing"));
    EXPECT_EQ(world.antiPortals.Count(), 3);
}

TEST_F(WorldSwitches, DefaultDetailAndNormalMapsReachEveryMesh)
{
    WorldMesh* plain = MakeQuadMesh("plain", 0);
    WorldMesh* same = MakeQuadMesh("same", 1);
    same->detailMap.name = String("ROCK");
    for (WorldMesh* m : {plain, same}) {
        world.AddEntity(m);
        world.RegisterMesh(m);
    }
    // A null entry in the mesh list must be skipped by the setters below.
    world.meshes.Push(nullptr);

    // Every mesh gets the scales. Only a mesh whose detail name differs even ignoring case gets
    // the new name and bit 8; "ROCK" is kept with its flags at 0.
    world.SetDefaultDetailMaps(String("rock"), 8.2f, 7.1f);
    for (WorldMesh* m : {plain, same}) {
        EXPECT_EQ(m->detailMap.scaleU, 8.2f);
        EXPECT_EQ(m->detailMap.scaleV, 7.1f);
    }
    EXPECT_STREQ(plain->detailMap.name.c_str(), "rock");
    EXPECT_EQ(plain->mapFlags, 8u);
    EXPECT_STREQ(same->detailMap.name.c_str(), "ROCK") << "a name equal but for case stays";
    EXPECT_EQ(same->mapFlags, 0u);

    // Normal maps reach every mesh with bit 2. With this host, cube maps set neither the name nor
    // bit 4.
    world.SetDefaultNormalMaps(String("bumps"));
    world.SetDefaultCubeMaps(String("sky"));
    for (WorldMesh* m : {plain, same}) {
        EXPECT_STREQ(m->normalMapName.c_str(), "bumps");
        EXPECT_TRUE(m->mapFlags & 2u);
        EXPECT_FALSE(m->mapFlags & 4u) << "cube maps are a renderer's";
        EXPECT_EQ(m->cubeMapName.Count(), 0);
    }
}

// A host reporting a renderer, swapped in to show LateVBsEnd acting only then.
class RendererHost : public TestWorldHost {
public:
    bool HasRenderer() override { return true; }
};

TEST_F(WorldSwitches, LateBuffersAreARenderersWork)
{
    WorldMesh* m = MakeQuadMesh("late", 0);
    world.AddEntity(m);
    world.lateMeshes.Push(m);
    // Without a renderer, LateVBsEnd leaves lateMeshes untouched; with one, it empties the list.
    world.LateVBsEnd();
    EXPECT_EQ(world.lateMeshes.Count(), 1) << "nothing builds them on the server";
    RendererHost renderer;
    renderer.world = &world;
    gWorldHost = &renderer;
    world.LateVBsEnd();
    EXPECT_EQ(world.lateMeshes.Count(), 0);
    // The fixture host is restored so that TearDown and later tests see the usual global.
    gWorldHost = &host;
}

// Zones left [0,10] and right [8,20] overlap, and far lies away at [100,110]. The query box runs
// in x from 6 to 12.
TEST_F(WorldSwitches, BoxQueryListsEachMatchingMemberOnce)
{
    Zone* left = AddZone(0, 10);
    Zone* right = AddZone(8, 20);
    Zone* far = AddZone(100, 110);
    auto place = [&](Entity* e, float x0, float x1, std::initializer_list<Zone*> in) {
        e->worldBox = AABB(Vector3(x0, 1, 1), Vector3(x1, 2, 2));
        world.AddEntity(e);
        for (Zone* z : in)
            z->AddEntity(e);
        return e;
    };
    // Spanning is a member of both zones, yet it must be reported only once.
    Entity* spanning = place(MakeQuadMesh("spanning", 0), 8.5f, 9.5f, {left, right});
    // Touching spans 5 to 6 in x and meets the query box only at x=6, which still counts.
    Entity* touching = place(MakeQuadMesh("touching", 0), 5.0f, 6.0f, {left});
    Entity* outside = place(MakeQuadMesh("outside", 0), 1.0f, 2.0f, {left});
    // Light is an ENTITY_PLAIN inside the box, so the type filter keeps it out of the mesh query.
    Entity* light = place(new Entity(ENTITY_PLAIN), 6.0f, 7.0f, {left});
    Entity* remote = place(MakeQuadMesh("remote", 0), 101.0f, 102.0f, {far});

    const AABB box(Vector3(6.0f, 0, 0), Vector3(12.0f, 5, 5));
    Entity* out[8] = {};
    const int n = world.CollectEntitiesInBox(ENTITY_WORLDMESH, box, out, 8);
    ASSERT_EQ(n, 2);
    std::vector<Entity*> found(out, out + n);
    EXPECT_NE(std::find(found.begin(), found.end(), spanning), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), touching), found.end()) << "a shared face counts";
    (void)outside, (void)light, (void)remote;

    // The last argument caps how many entities are written and counted.
    EXPECT_EQ(world.CollectEntitiesInBox(ENTITY_WORLDMESH, box, out, 1), 1);
    EXPECT_EQ(world.CollectEntitiesInBox(ENTITY_PLAIN, box, out, 8), 1);
    EXPECT_EQ(out[0], light);
    // A box that meets no zone finds nothing, since the query looks only at zone member lists.
    EXPECT_EQ(world.CollectEntitiesInBox(ENTITY_WORLDMESH, AABB(Vector3(50, 0, 0), Vector3(60, 5, 5)), out, 8), 0);
}

} // namespace
