#include "render/visibility/VisibilityFixture.h"

#include "render/visibility/EntityVisibility.h"
#include "render/visibility/PortalVisibility.h"
#include "world/AntiPortal.h"
#include "world/LevelFixtures.h"
#include "world/Portal.h"
#include "world/Zone.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The demo level as the build writes it: two halls side by side along x,
// joined by a doorway at x = 16 (z 6..10, y 0..4) in the dividing wall, and
// a pillar anti-portal from (8, 0, 8) to (9, 6, 9) in the first hall.
class DemoLevelVisibility : public ClientWorldTest {
protected:
    void SetUp() override
    {
        ClientWorldTest::SetUp();
        const std::string level = DemoLevelPakPath();
        ASSERT_FALSE(level.empty()) << "ENGINE_BUILD_DIR";
        ASSERT_TRUE(world.LoadMeshPakFile(level.c_str())) << level;
        world.Init(1.0f);
        ASSERT_EQ(2, world.zones.Count());
        ASSERT_EQ(1, world.portals.Count());
        ASSERT_EQ(1, world.antiPortals.Count());
        open = AddBox("open", Vector3(24, 1, 5.5f));
        shadowed = AddBox("shadowed", Vector3(24, 1, 8.5f));
        walled = AddBox("walled", Vector3(24, 1, 1));
    }

    bool Listed(const PortalVisibility& vis, const Entity* e) const
    {
        for (int i = 0; i < vis.Visible().Count(); i++)
            if (vis.Visible()[i].entity == e)
                return true;
        return false;
    }

    Entity* open = nullptr;
    Entity* shadowed = nullptr;
    Entity* walled = nullptr;
};

TEST_F(DemoLevelVisibility, ThroughTheDoorwayOnlyWhatThePillarAndWallLeave)
{
    LookFrom(Vector3(2, 3, 8.5f), AlongX());
    PortalVisibility vis(camera, &world);
    vis.Update(true, false);

    EXPECT_EQ(world.zones[0], vis.CameraZone());
    EXPECT_TRUE(Listed(vis, open));
    EXPECT_FALSE(Listed(vis, shadowed));
    EXPECT_FALSE(Listed(vis, walled));
    EXPECT_EQ(1, vis.PortalsPassed());
    EXPECT_TRUE(world.portals[0]->flags & PORTAL_PASSED);
    for (Zone* zone : world.zones) {
        EXPECT_TRUE(zone->flags & ZONE_SEEN);
        EXPECT_FALSE(zone->flags & ZONE_VISITED);
    }

    // Nearest first, and every listed entity has its view depth: the
    // nearest corner's distance ahead of the eye.
    const VisibleEntityHeap& list = vis.Visible();
    ASSERT_GT(list.Count(), 1);
    for (int i = 1; i < list.Count(); i++)
        EXPECT_LE(list[i - 1].key, list[i].key) << i;
    EXPECT_NEAR(23.75f - 2.0f, open->viewDepth, 1e-3f);

    // Looking back the other way from the same eye, the doorway is out of
    // view: the second hall is not entered.
    LookFrom(Vector3(2, 3, 8.5f), Vector3(-90, 0, 0));
    vis.Update(true, false);
    EXPECT_FALSE(Listed(vis, open));
    EXPECT_FALSE(world.zones[1]->flags & ZONE_SEEN);
    EXPECT_EQ(0, vis.PortalsPassed());
}

TEST_F(DemoLevelVisibility, AnEyeInNoZoneTakesTheFlatWalk)
{
    // Inside the west wall, outside both halls: frustum and anti-portal only,
    // so the dividing wall hides nothing but the pillar still does.
    LookFrom(Vector3(-0.5f, 3, 8.5f), AlongX());
    PortalVisibility vis(camera, &world);
    vis.Update(true, false);
    EXPECT_EQ(nullptr, vis.CameraZone());
    EXPECT_EQ(0, vis.ZoneVisits());
    EXPECT_TRUE(Listed(vis, open));
    EXPECT_TRUE(Listed(vis, walled));
    EXPECT_FALSE(Listed(vis, shadowed));
    for (Zone* zone : world.zones)
        EXPECT_FALSE(zone->flags & ZONE_SEEN);

    // Portals switched off walk flat from inside a zone too.
    LookFrom(Vector3(2, 3, 8.5f), AlongX());
    vis.Update(false, false);
    EXPECT_EQ(0, vis.ZoneVisits());
    EXPECT_TRUE(Listed(vis, walled));
    // Without anti-portals the pillar hides nothing either.
    vis.Update(false, true);
    EXPECT_TRUE(Listed(vis, shadowed));
}

TEST_F(DemoLevelVisibility, OccluderPlanesAreKeptUntilTheEyeMoves)
{
    AntiPortal& pillar = *world.antiPortals[0];
    LookFrom(Vector3(2, 3, 8.5f), AlongX());
    PortalVisibility vis(camera, &world);
    vis.Update(true, false);
    ASSERT_NE(nullptr, pillar.occluderPlanes);
    // A mark in the cache survives an update from the same eye...
    const int built = pillar.occluderPlanes->Count();
    pillar.occluderPlanes->Push(new Plane(0, 1, 0, 1000));
    vis.Update(true, false);
    ASSERT_NE(nullptr, pillar.occluderPlanes);
    EXPECT_EQ(built + 1, pillar.occluderPlanes->Count());
    // ...and goes with the smallest move of the eye.
    LookFrom(Vector3(2, 3, 8.5001f), AlongX());
    vis.Update(true, false);
    ASSERT_NE(nullptr, pillar.occluderPlanes);
    EXPECT_EQ(built, pillar.occluderPlanes->Count());
    EXPECT_FALSE(Listed(vis, shadowed));
}

TEST_F(DemoLevelVisibility, SingleEntityTestWalksPortalsButIgnoresThePillar)
{
    const Vector3 eye(2, 3, 8.5f);
    EXPECT_TRUE(IsEntityVisible(*open, eye));
    EXPECT_FALSE(IsEntityVisible(*walled, eye));
    // Anti-portals play no part in the single-entity test.
    EXPECT_TRUE(IsEntityVisible(*shadowed, eye));
    // An entity in the eye's own hall is seen even behind the eye; an eye in
    // no zone sees everything.
    Entity* behind = AddBox("behind", Vector3(1, 1, 1));
    EXPECT_TRUE(IsEntityVisible(*behind, eye));
    EXPECT_TRUE(IsEntityVisible(*walled, Vector3(-0.5f, 3, 8.5f)));
    // From the far corner of the first hall the doorway shows nothing of
    // the second hall's near corner behind the wall.
    EXPECT_FALSE(IsEntityVisible(*AddBox("corner", Vector3(17, 1, 15.5f)), Vector3(1, 1, 1)));
}

} // namespace
