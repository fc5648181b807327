#include "render/visibility/VisibilityFixture.h"

#include "render/visibility/EntityVisibility.h"
#include "render/visibility/PlaneList.h"

namespace {

bool Inside(const Array<Plane*>& planes, const Vector3& p)
{
    return PointInsidePlanes(planes, p);
}

const AABB kUnitBox(Vector3(0, 0, 0), Vector3(1, 1, 1));

TEST(EyeBoxPlanes, EyeOnOneSideGivesFiveFacesAndFourEdges)
{
    PlaneList planes;
    BuildEyeBoxPlanes(kUnitBox, Vector3(-10, 0.5f, 0.5f), planes);
    ASSERT_EQ(9, planes.Count());
    // The faces first, in face order: x <= 1, y >= 0, y <= 1, z >= 0, z <= 1.
    const Plane faces[5] = {{1, 0, 0, 1}, {0, -1, 0, 0}, {0, 1, 0, 1}, {0, 0, -1, 0}, {0, 0, 1, 1}};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(faces[i].x, planes[i]->x) << i;
        EXPECT_EQ(faces[i].y, planes[i]->y) << i;
        EXPECT_EQ(faces[i].z, planes[i]->z) << i;
        EXPECT_EQ(faces[i].w, planes[i]->w) << i;
    }
    EXPECT_TRUE(Inside(planes, Vector3(-5, 0.5f, 0.5f)));
    EXPECT_FALSE(Inside(planes, Vector3(-5, 2, 0.5f)));
}

TEST(EyeBoxPlanes, TheVolumeHoldsTheBoxAndTheWayToTheEyeOnly)
{
    // From every side, edge and corner direction and from inside: every
    // corner of the box and the eye are in the volume; points past the box
    // (away from the eye) and beside the way are not.
    const Vector3 eyes[] = {
        {-10, 0.5f, 0.5f}, {0.5f, -5, 0.5f}, {0.5f, 0.5f, 9},  {-3, -4, 0.5f},
        {4, 0.5f, -2},     {-3, 5, 7},       {0.7f, -2, 0.2f}, {0.5f, 0.5f, 0.5f},
    };
    const Vector3 centre = kUnitBox.GetCenter();
    for (const Vector3& eye : eyes) {
        PlaneList planes;
        BuildEyeBoxPlanes(kUnitBox, eye, planes);
        for (int i = 0; i < 8; i++)
            EXPECT_TRUE(Inside(planes, kUnitBox.GetCorner(i))) << eye.x << " " << eye.y << " " << eye.z << " " << i;
        if (kUnitBox.Contains(eye)) {
            EXPECT_EQ(6, planes.Count());
            continue;
        }
        const Vector3 away = centre + (centre - eye).Normalized() * 2.0f;
        EXPECT_FALSE(Inside(planes, away)) << eye.x << " " << eye.y << " " << eye.z;
        EXPECT_TRUE(Inside(planes, eye * 0.999f + centre * 0.001f)) << eye.x << " " << eye.y << " " << eye.z;
        // Halfway to the eye, two units aside across the line of sight.
        const Vector3 mid = (eye + centre) * 0.5f;
        const Vector3 aside = Vector3::Cross(centre - eye, Vector3(0.3f, 0.5f, 0.7f)).Normalized() * 2.0f;
        EXPECT_FALSE(Inside(planes, mid + aside + aside)) << eye.x << " " << eye.y << " " << eye.z;
    }
}

// Rooms built by hand; the eye and the entity in given zones.
using EntityVisibility = ClientWorldTest;

TEST_F(EntityVisibility, TheFirstPassingPortalDecides)
{
    // From the first room two doorways lead on, to a lower room (z < 5) and
    // an upper one (z > 5); the lower one comes first in the room's list.
    level.AddZone(Vector3(0, 0, 0), Vector3(10, 10, 10));
    level.AddZone(Vector3(10, 0, 0), Vector3(20, 10, 5));
    level.AddZone(Vector3(10, 0, 5), Vector3(20, 10, 10));
    level.AddPortal(10, 0, 10, 0, 5, {0, 1});
    level.AddPortal(10, 0, 10, 5, 10, {0, 2});
    // A wide entity in the upper room whose eye-to-box volume cuts both
    // doorways; a narrow one seen through the upper doorway only.
    Entity* wide = world.CreateEntity(0, nullptr, "wide", 1.0f, false);
    wide->worldBox = AABB(Vector3(12, 4, 5.5f), Vector3(18, 6, 9.5f));
    world.AddEntity(wide);
    Entity* narrow = AddBox("narrow", Vector3(15, 5, 9));
    ASSERT_EQ(world.zones[2], wide->zoneLinks[2].zone);
    ASSERT_EQ(nullptr, wide->zoneLinks[1].zone);
    EXPECT_FALSE(IsEntityVisible(*wide, Vector3(5, 5, 2)));
    EXPECT_TRUE(IsEntityVisible(*narrow, Vector3(5, 5, 8)));
    // A disabled doorway is not looked through.
    world.portals[1]->flags |= PORTAL_DISABLED;
    EXPECT_FALSE(IsEntityVisible(*narrow, Vector3(5, 5, 8)));
}

TEST_F(EntityVisibility, ZonesPastTheLinkRecordsAreWalkedThrough)
{
    // Seventy unit rooms in a row joined by unit doorways: the eye in the
    // last room sees an entity ten rooms back through zones numbered 64 on.
    const int rooms = 70;
    for (int i = 0; i < rooms; i++)
        level.AddZone(Vector3(float(i), 0, 0), Vector3(float(i + 1), 1, 1));
    for (int i = 0; i + 1 < rooms; i++)
        level.AddPortal(float(i + 1), 0, 1, 0, 1, {i, i + 1});
    const Vector3 eye(69.5f, 0.5f, 0.5f);
    Entity* back = AddBox("back", Vector3(60.5f, 0.5f, 0.5f), 0.1f);
    EXPECT_TRUE(IsEntityVisible(*back, eye));
    // An entity in a room without a link record is never found there.
    Entity* unlinked = AddBox("unlinked", Vector3(66.5f, 0.5f, 0.5f), 0.1f);
    EXPECT_FALSE(IsEntityVisible(*unlinked, eye));
    // A narrow doorway on the way hides what the line of sight misses.
    world.portals[62]->outline.count = 0;
    for (const Vector3& v : {Vector3(63, 0, 0), Vector3(63, 0.2f, 0), Vector3(63, 0.2f, 0.2f), Vector3(63, 0, 0.2f)})
        world.portals[62]->outline.AddVertex(v);
    EXPECT_FALSE(IsEntityVisible(*back, eye));
}

} // namespace
