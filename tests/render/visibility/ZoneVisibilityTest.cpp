#include "render/visibility/PlaneList.h"
#include "render/visibility/ZoneVisibility.h"
#include "render/visibility/ZoneLevelFixture.h"
#include "world/Portal.h"
#include "world/World.h"
#include "world/Zone.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Four 10-unit box zones along x, portals at x = 10, 20 and 30 spanning the
// given y ranges and all of z.
struct Corridor : ZoneLevel {
    explicit Corridor(const float (&y)[3][2], bool reversed = false)
    {
        reverseOutlines = reversed;
        for (int i = 0; i < 4; i++)
            AddZone(Vector3(10.0f * i, 0, 0), Vector3(10.0f * i + 10, 10, 10));
        for (int i = 0; i < 3; i++)
            portals[i] = AddPortal(10.0f * (i + 1), y[i][0], y[i][1], 0, 10, {i, i + 1});
    }
    Portal* portals[3];
};

TEST(ZoneVisibilitySets, CorridorSeesAlongLinesOfSightOnly)
{
    struct Case {
        const char* layout;
        float y[3][2];
        std::vector<int> expected[4];
    } cases[] = {
        {"doorways in line", {{4, 6}, {4, 6}, {4, 6}}, {{0, 1, 2, 3}, {1, 0, 2, 3}, {2, 1, 0, 3}, {3, 2, 1, 0}}},
        // No straight line passes low, high, low doorways: the end zones
        // see two zones further at most.
        {"zigzag doorways", {{0, 1}, {9, 10}, {0, 1}}, {{0, 1, 2}, {1, 0, 2, 3}, {2, 1, 0, 3}, {3, 2, 1}}},
    };
    for (const Case& c : cases) {
        for (bool reversed : {false, true}) {
            Corridor level(c.y, reversed);
            BuildZoneVisibility(level.world);
            for (int z = 0; z < 4; z++)
                EXPECT_EQ(level.Visible(z), c.expected[z]) << c.layout << (reversed ? ", reversed" : "") << ", zone " << z;
        }
    }
}

TEST(ZoneVisibilitySets, DisabledPortalStopsTheWalkOnlyBeyondTheNeighbour)
{
    const float inLine[3][2] = {{4, 6}, {4, 6}, {4, 6}};
    struct Case {
        int disabled;
        std::vector<int> fromFirst;
    } cases[] = {
        {-1, {0, 1, 2, 3}},
        {0, {0, 1, 2, 3}},  // between the source and its neighbour
        {1, {0, 1, 2, 3}},  // the neighbour's own doorway is not tested either
        {2, {0, 1, 2}},     // two steps away: the walk stops there
    };
    for (const Case& c : cases) {
        Corridor level(inLine);
        if (c.disabled >= 0)
            level.portals[c.disabled]->flags |= PORTAL_DISABLED;
        BuildZoneVisibilityFrom(level.world, 0);
        EXPECT_EQ(level.Visible(0), c.fromFirst) << "portal " << c.disabled << " disabled";
    }
}

TEST(ZoneVisibilitySets, LoneZonesPairsAndRepeatedRuns)
{
    ZoneLevel level;
    level.AddZone(Vector3(0, 0, 0), Vector3(10, 10, 10));
    level.AddZone(Vector3(10, 0, 0), Vector3(20, 10, 10));
    level.AddZone(Vector3(50, 0, 0), Vector3(60, 10, 10));
    level.AddPortal(10, 2, 8, 2, 8, {0, 1});
    BuildZoneVisibility(level.world);
    EXPECT_EQ(level.Visible(0), (std::vector<int>{0, 1}));
    EXPECT_EQ(level.Visible(1), (std::vector<int>{1, 0}));
    EXPECT_EQ(level.Visible(2), (std::vector<int>{2}));
    // Lists are not cleared: a second run adds each zone to itself again.
    BuildZoneVisibility(level.world);
    EXPECT_EQ(level.Visible(0), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(level.Visible(2), (std::vector<int>{2, 2}));
}

TEST(ZoneVisibilitySets, NeighbourPortalInTheSourcePlaneIsNotFollowed)
{
    // B is tall; A and C lie side by side beyond x = 10, each with a
    // doorway into B in that one plane.
    ZoneLevel level;
    int a = level.AddZone(Vector3(0, 0, 0), Vector3(10, 10, 10));
    int b = level.AddZone(Vector3(10, 0, 0), Vector3(20, 20, 10));
    int c = level.AddZone(Vector3(0, 10, 0), Vector3(10, 20, 10));
    Portal* ab = level.AddPortal(10, 4, 6, 2, 8, {a, b});
    Portal* bc = level.AddPortal(10, 14, 16, 2, 8, {b, c});
    ASSERT_EQ(ab->planeIndex, bc->planeIndex);
    BuildZoneVisibility(level.world);
    EXPECT_EQ(level.Visible(a), (std::vector<int>{a, b}));
    EXPECT_EQ(level.Visible(b), (std::vector<int>{b, a, c}));
    EXPECT_EQ(level.Visible(c), (std::vector<int>{c, b}));
}

TEST(ZoneVisibilitySets, PortalsLeadingNowhereAreNotFollowed)
{
    // Dead-end doorways at every level of the walk: on the source zone, on
    // its neighbour and two zones away. None may be taken as a way through.
    const float inLine[3][2] = {{4, 6}, {4, 6}, {4, 6}};
    Corridor level(inLine);
    level.AddPortal(0, 4, 6, 0, 10, {0});
    level.AddPortal(15, 4, 6, 0, 10, {1});
    level.AddPortal(25, 4, 6, 0, 10, {2});
    Portal* nowhere = level.AddPortal(35, 4, 6, 0, 10, {3});
    nowhere->zoneIndices.Push(3);  // listed twice, still no other zone
    BuildZoneVisibility(level.world);
    EXPECT_EQ(level.Visible(0), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(level.Visible(3), (std::vector<int>{3, 2, 1, 0}));
}

TEST(ZoneVisibilitySets, DegenerateDoorwaysDoNotRecurseWithoutEnd)
{
    // Two doorways between B and C shrunk to one point, in planes of their
    // own: their anti-penumbra has no usable planes and clips nothing, so
    // the walk could run B, C, B, C, ... for ever.
    ZoneLevel level;
    int a = level.AddZone(Vector3(0, 0, 0), Vector3(10, 10, 10));
    int b = level.AddZone(Vector3(10, 0, 0), Vector3(20, 10, 10));
    int c = level.AddZone(Vector3(20, 0, 0), Vector3(30, 10, 10));
    level.AddPortal(10, 4, 6, 4, 6, {a, b});
    level.AddPortal(20, 4, 6, 4, 6, {b, c});
    for (int i = 0; i < 2; i++) {
        Portal* point = new Portal();
        for (int k = 0; k < 3; k++)
            point->outline.AddVertex(Vector3(25, 5, 5));
        point->box = AABB(Vector3(25, 5, 5), Vector3(25, 5, 5));
        point->planeIndex = level.world.planes.Push(i == 0 ? Plane(0, 1, 0, 5) : Plane(0, 0, 1, 5));
        level.Join(point, {c, b});
    }
    BuildZoneVisibility(level.world);
    EXPECT_EQ(level.Visible(a), (std::vector<int>{a, b, c}));
    EXPECT_EQ(level.Visible(c), (std::vector<int>{c, b, a}));
}

TEST(ZoneVisibilitySets, AntiPenumbraBoundsTheLinesOfSightThroughBothPortals)
{
    // Source doorway at x = 0 (y, z in -1..1), target at x = 10 (y, z in
    // -2..2), wound so that the source lies in front of the target's plane.
    ZoneLevel level;
    level.AddZone(Vector3(-10, -10, -10), Vector3(0, 10, 10));
    level.AddZone(Vector3(0, -10, -10), Vector3(10, 10, 10));
    Portal* source = level.AddPortal(0, -1, 1, -1, 1, {0, 1});
    ConvexPolygon target;
    target.AddVertex(Vector3(10, -2, -2));
    target.AddVertex(Vector3(10, -2, 2));
    target.AddVertex(Vector3(10, 2, 2));
    target.AddVertex(Vector3(10, 2, -2));
    PlaneList planes;
    BuildAntiPenumbra(*source, target, planes);
    ASSERT_EQ(planes.Count(), 4);
    for (const Plane* plane : planes)
        for (int k = 0; k < 4; k++)
            EXPECT_LE(plane->Distance(target.vertices[k]), 1e-4f);
    // The steepest line of sight, from y = -1 through y = 2, reaches y = 5 at
    // x = 20 (and so in z); past it nothing beyond the target is seen.
    struct Case {
        Vector3 p;
        bool inside;
    } cases[] = {
        {Vector3(20, 0, 0), true},     {Vector3(20, 4.9f, 0), true},  {Vector3(20, 0, -4.9f), true},
        {Vector3(20, 5.5f, 0), false}, {Vector3(20, -5.5f, 0), false}, {Vector3(20, 0, 5.5f), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointInsidePlanes(planes, c.p), c.inside) << c.p.x << "," << c.p.y << "," << c.p.z;
}

}  // namespace
