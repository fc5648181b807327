#include "WpmFixture.h"
#include "ZoneFixture.h"

namespace {

// Zone b (World zone 1) of three zones in a row, between door0 (x = 10,
// zones a and b: b is slot 1) and door1 (x = 20, zones b and c: b is slot
// 0). Waypoints of b: 0 at door0, 1 in the middle, 3 and 4 at door1, and 2
// a detour from 0 to 3 that alone is restricted.
class ZonePortals : public ::testing::Test {
protected:
    void SetUp() override
    {
        FillZone(zone, { Vector3(10, 0, 5), Vector3(15, 0, 5), Vector3(15, 0, 8), Vector3(20, 0, 5),
                         Vector3(20, 0, 4.5f) });
        Join(zone, 0, 1);
        Join(zone, 1, 3);
        Join(zone, 1, 4);
        Join(zone, 0, 2);
        Join(zone, 2, 3);
        zone.restrictedSet.Set(2);
        zone.restrictedSet.Set(3);

        Points(records[0], zw.world.portals[0], { { 99 }, { 0 } });
        Points(records[1], zw.world.portals[1], { { 3, 4 }, { 0, 0 } });
        records[2].worldPortal = zw.AddDoor("closed", 1, 2); // no points
    }

    static void Points(PathfinderPortal& record, Portal* portal, std::vector<std::vector<int>> rows)
    {
        record.worldPortal = portal;
        record.pointCount = int(rows[0].size());
        record.pointTable = new int32_t[rows.size() * rows[0].size()];
        int at = 0;
        for (const auto& row : rows)
            for (int w : row)
                record.pointTable[at++] = w;
    }

    void Build()
    {
        Array<PathfinderPortal*> portals;
        Array<int> slots;
        for (int i = 0; i < 3; i++)
            portals.Push(&records[i]);
        for (int s : { 1, 0, 0 })
            slots.Push(s);
        zone.BuildPortalCosts(portals, slots);
    }

    float Cost(int from, int to, bool restricted)
    {
        float cost = -1.0f;
        EXPECT_EQ(zone.GetPortalCost(&records[from], to, cost, restricted), &records[to]);
        return cost;
    }

    ZoneWorld zw{ { "a", "b", "c" } };
    PathfinderZone zone;
    PathfinderPortal records[3];
};

} // namespace

TEST_F(ZonePortals, CrossingCostsAreZoneSearchesBetweenThePortalRows)
{
    Build();
    ASSERT_EQ(zone.zonePortals.Count(), 3);
    struct Case {
        int from, to;
        float cost;
        bool restrictedPassable;
    } cases[] = {
        { 0, 1, 10.0f, true },  // over the restricted detour
        { 1, 0, 10.0f, false }, // 0 is not restricted: unreachable that way
        { 0, 0, FLT_MAX, false },
        { 0, 2, FLT_MAX, false }, // no points
        { 2, 1, FLT_MAX, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        EXPECT_FLOAT_EQ(Cost(c.from, c.to, false), c.cost);
        // The restricted flag only blocks: the cost is the unrestricted one.
        EXPECT_EQ(Cost(c.from, c.to, true), c.restrictedPassable ? c.cost : FLT_MAX);
    }
}

TEST_F(ZonePortals, ARowNamingNoWaypointOfTheZoneGivesNoCrossing)
{
    records[1].pointTable[1] = 77;
    Build();
    EXPECT_EQ(Cost(0, 1, false), FLT_MAX);
    EXPECT_EQ(Cost(1, 0, false), FLT_MAX);
}

TEST_F(ZonePortals, LookupsThatFindNothingGiveNoPassage)
{
    Build();
    PathfinderPortal stranger;
    float cost = 0.0f;
    EXPECT_EQ(zone.GetPortalCost(&stranger, 1, cost, false), nullptr);
    EXPECT_EQ(cost, FLT_MAX);
    cost = 0.0f;
    EXPECT_EQ(zone.GetPortalCost(&records[0], 3, cost, false), nullptr);
    EXPECT_EQ(cost, FLT_MAX);
    EXPECT_EQ(zone.GetPortalCost(&records[0], -1, cost, false), nullptr);
}

TEST_F(ZonePortals, PortalsSortNearestFirstWithoutThoseLackingPoints)
{
    Build();
    Array<PathfinderPortal*> out;
    out.Push(&records[2]);
    zone.SortPortalsByDistance(Vector3(19, 0, 5), out);
    ASSERT_EQ(out.Count(), 3) << "appended, not replaced";
    EXPECT_EQ(out[1], &records[1]);
    EXPECT_EQ(out[2], &records[0]);

    // A zone whose portals all lack points yields nothing.
    records[0].Free();
    records[1].Free();
    Build();
    Array<PathfinderPortal*> none;
    zone.SortPortalsByDistance(Vector3(19, 0, 5), none);
    EXPECT_EQ(none.Count(), 0);
}

TEST(ZonePortalOrder, EqualDistancesFollowTheShrinkingCopysOrder)
{
    // Centres 1, 2, 2, 2 away from the origin, in the list order A B C D:
    // after A the copy holds D B C (the last moved into A's slot), and after
    // D it holds C B.
    World world;
    PathfinderPortal records[4];
    const Vector3 centres[4] = { Vector3(1, 0, 0), Vector3(0, 0, 2), Vector3(-2, 0, 0), Vector3(0, 0, -2) };
    PathfinderZone zone;
    Array<PathfinderPortal*> portals;
    Array<int> slots;
    for (int i = 0; i < 4; i++) {
        auto* portal = new Portal();
        portal->box = AABB(centres[i], centres[i]);
        portal->zoneIndices.Push(0);
        world.portals.Push(portal);
        records[i].worldPortal = portal;
        records[i].pointCount = 1;
        records[i].pointTable = new int32_t[1]{ 0 };
        portals.Push(&records[i]);
        slots.Push(0);
    }
    zone.BuildPortalCosts(portals, slots);
    Array<PathfinderPortal*> out;
    zone.SortPortalsByDistance(Vector3(0, 0, 0), out);
    ASSERT_EQ(out.Count(), 4);
    EXPECT_EQ(out[0], &records[0]);
    EXPECT_EQ(out[1], &records[3]);
    EXPECT_EQ(out[2], &records[2]);
    EXPECT_EQ(out[3], &records[1]);
    world.Release();
}
