/*
 * Checks how a Pathfinder reads and writes its waypoint file through the WpmFixture helpers. The
 * plain form takes zones and portals by position. The named form matches them to the World's zones
 * and portals by name, and saving writes the named form. Each test builds bytes with PlainWpm or
 * NamedWpm and loads them into a Pathfinder bound to a two-zone World. It then inspects the zones,
 * the portal records and each zone's portal list. A refused load, including any truncation of a
 * good file, must leave no zones and no portals, even after an earlier good load.
 */
#include "WpmFixture.h"

#include <cfloat>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class PathfinderFileTest : public ::testing::Test {
protected:
    ZoneWorld zw{{"a", "b"}};
    Pathfinder pf{zw.world};

    // The state every refused load must leave: both counts zero and both arrays null, so no data
    // from an earlier load survives.
    void ExpectEmpty()
    {
        EXPECT_EQ(pf.zoneCount, 0);
        EXPECT_EQ(pf.zones, nullptr);
        EXPECT_EQ(pf.portalCount, 0);
        EXPECT_EQ(pf.portals, nullptr);
    }
};

TEST_F(PathfinderFileTest, PlainFormTakesZonesAndPortalsInFileOrder)
{
    // The third argument stays false so portals load, and the fourth scales every waypoint
    // position by 2.
    ASSERT_TRUE(LoadWpm(pf, PlainWpm(TwoZones(), {Door({{2}, {0}}, 1)}), false, 2.0f));
    ASSERT_EQ(pf.zoneCount, 2);
    ASSERT_EQ(pf.portalCount, 1);
    EXPECT_EQ(pf.zones[0].GetWaypointCount(), 3);
    EXPECT_EQ(pf.zones[1].GetWaypointCount(), 4);
    // b3 reads (18,0,9) when loaded without a scale in the query test; the 2.0 here doubles each
    // coordinate.
    EXPECT_EQ(*pf.zones[1].GetWaypointPos(3), Vector3(36, 0, 18)); // scaled
    const PathfinderPortal& door = *pf.GetPortal(0);
    EXPECT_EQ(door.worldPortal, zw.world.portals[0]);
    EXPECT_EQ(door.pointCount, 1);
    // The table has one row per side of the door and one column per shared point: a's waypoint 2
    // in row 0 against b's waypoint 0 in row 1.
    EXPECT_EQ(door.Row(0)[0], 2);
    EXPECT_EQ(door.Row(1)[0], 0);
    EXPECT_EQ(door.wide, 1);
    // The zones' portal numbers became the records.
    ASSERT_EQ(pf.zones[0].zonePortals.Count(), 1);
    // Each zone's file portal number 0 resolves to the same record pointer.
    EXPECT_EQ(pf.zones[0].zonePortals[0], pf.GetPortal(0));
    EXPECT_EQ(pf.zones[1].zonePortals[0], pf.GetPortal(0));
}

TEST_F(PathfinderFileTest, NamedFormMatchesZonesByNameInAnyOrder)
{
    // The file knows only a and b, in its own order; the World's zone 2 is
    // its a either way.
    const struct {
        const char* what;
        std::vector<std::string> worldZones;
    } cases[] = {
        {"another order", {"c", "b", "a"}},
        {"the last zone of a name wins", {"a", "b", "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The 0 gives a World without its own portals, which test 218 relies on as well; door0 is
        // then the only door.
        ZoneWorld other(c.worldZones, 0);
        other.AddDoor("door0", 1, 2);
        Pathfinder named(other.world);
        ASSERT_TRUE(LoadWpm(named, NamedWpm({"a", "b"}, TwoZones(), {"door0"}, {Door({{0}, {2}})})));
        // The Pathfinder takes the World's three zones, not the file's two, so World zone 0 ("c",
        // or the first "a" when the last one wins) stays without waypoints.
        ASSERT_EQ(named.zoneCount, 3);
        EXPECT_EQ(named.zones[0].GetWaypointCount(), 0);
        EXPECT_EQ(named.zones[1].GetWaypointCount(), 4); // b
        EXPECT_EQ(named.zones[2].GetWaypointCount(), 3); // a
        ASSERT_EQ(named.portalCount, 1);
        EXPECT_EQ(named.zones[2].zonePortals[0], named.GetPortal(0));
    }
}

TEST_F(PathfinderFileTest, NamedPortalTheWorldLacksIsReadAndDropped)
{
    std::vector<WpmZone> zones = TwoZones();
    // Both zones list file portal 0 ("gone") and 1 ("door0").
    for (WpmZone& z : zones) {
        z.portals = {0, 1};
        // Four costs, one for each pair of the zone's two file portals.
        z.costs = {FLT_MAX, 3.0f, 4.0f, FLT_MAX};
    }
    ASSERT_TRUE(LoadWpm(pf, NamedWpm({"a", "b"}, zones, {"gone", "door0"}, {Door({{1}, {1}}), Door({{2}, {0}})})));
    // Only door0 is in the World, so it becomes record 0, and its row 0 reads 2 from the second
    // Door, not 1 from the dropped one.
    ASSERT_EQ(pf.portalCount, 1);
    EXPECT_EQ(pf.GetPortal(0)->Row(0)[0], 2);
    // Each zone's two portal numbers shrink to the one surviving record.
    ASSERT_EQ(pf.zones[0].zonePortals.Count(), 1);
    EXPECT_EQ(pf.zones[0].zonePortals[0], pf.GetPortal(0));
}

TEST_F(PathfinderFileTest, SkippingPortalsLeavesZonesWithoutPortals)
{
    // With true the portal section is skipped and only the zones load.
    ASSERT_TRUE(LoadWpm(pf, PlainWpm(TwoZones(), {Door({{2}, {0}})}), true));
    EXPECT_EQ(pf.portalCount, 0);
    EXPECT_EQ(pf.zones[0].zonePortals.Count(), 0);
    EXPECT_EQ(pf.zones[1].zonePortals.Count(), 0);
    PathfinderPath path;
    path.Init(&pf, PathfinderHeuristic, false);
    // With no portal the zones stay unconnected, so a path from a (2,0,5) to b (18,0,5) costs
    // FLT_MAX.
    EXPECT_EQ(pf.FindShortestPath(Vector3(2, 0, 5), Vector3(18, 0, 5), PathfinderHeuristic, path, false), FLT_MAX);
}

TEST_F(PathfinderFileTest, NoZonesInEitherForm)
{
    // Empty input in either form is accepted and leaves zones null rather than a zero-length
    // array.
    EXPECT_TRUE(LoadWpm(pf, PlainWpm({}, {})));
    EXPECT_EQ(pf.zones, nullptr);
    EXPECT_TRUE(LoadWpm(pf, NamedWpm({}, {}, {}, {})));
    EXPECT_EQ(pf.zones, nullptr);
}

TEST_F(PathfinderFileTest, SaveWritesTheNamedFormThatLoadsBack)
{
    ASSERT_TRUE(LoadWpm(pf, PlainWpm(TwoZones(), {Door({{2}, {0}}, 1)})));
    NavTempDir dir;
    const std::string path = dir / "saved.wpm";
    // Save writes at scale 1.0, and the reload below uses the same scale, so positions should come
    // back unchanged.
    ASSERT_TRUE(pf.Save(path.c_str(), 1.0f));
    Pathfinder again(zw.world);
    ASSERT_TRUE(again.Load(path.c_str(), 1.0f, false));
    ASSERT_EQ(again.zoneCount, 2);
    ASSERT_EQ(again.portalCount, 1);
    EXPECT_EQ(again.zones[1].GetWaypointCount(), 4);
    // Waypoint 1 of zone 0 keeps its two links across the save.
    EXPECT_EQ(again.GetPathsNumber(0, 1), 2);
    EXPECT_EQ(again.GetPortal(0)->wide, 1);
    EXPECT_EQ(again.GetPortal(0)->Row(0)[0], 2);
    EXPECT_EQ(again.zones[0].zonePortals[0], again.GetPortal(0));
}

// A plain file with fewer zones than the World loads with portal points for
// zones it lacks; the named form would hold them in empty zones and not load
// again, so such a Pathfinder is not saved and the old file stays.
TEST_F(PathfinderFileTest, PortalPointsInZonesThePathfinderLacksAreNotSaved)
{
    const std::vector<WpmZone> zoneA = {TwoZones()[0]};
    const struct {
        const char* name;
        std::vector<WpmZone> zones;
    } cases[] = {{"no zones", {}}, {"zone a only", zoneA}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pathfinder loaded(zw.world);
        ASSERT_TRUE(LoadWpm(loaded, PlainWpm(c.zones, {Door({{2}, {0}})})));
        NavTempDir dir;
        const std::string path = dir / "saved.wpm";
        // A four-byte file holding 7 stands for an older save, which the refused Save must leave
        // byte for byte.
        WpsBytes old;
        old.I32(7);
        old.WriteTo(path);
        EXPECT_FALSE(loaded.Save(path.c_str(), 1.0f));
        Pathfinder again(zw.world);
        // The untouched old file is too short to load.
        EXPECT_FALSE(again.Load(path.c_str(), 1.0f, false));
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("\x07\0\0\0", 4));
    }
}

// Every refused file leaves the Pathfinder empty, even after a good load.
TEST_F(PathfinderFileTest, DamagedFilesAreRefusedAndLeaveThePathfinderEmpty)
{
    // Copies TwoZones and lets one lambda spoil a single field, so each case differs from a good
    // file in one place.
    auto zonesWith = [](auto change) {
        std::vector<WpmZone> zones = TwoZones();
        change(zones);
        return zones;
    };
    const std::vector<WpmPortal> door = {Door({{2}, {0}})};
    struct Case {
        const char* what;
        WpsBytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"zone count past the bytes", [] {
                         WpsBytes b;
                         // 0x7FFFFFFF zones with no zone bytes behind the count.
                         b.I32(0x7FFFFFFF).I32(0);
                         return b;
                     }()});
    cases.push_back({"negative counts", [] {
                         WpsBytes b;
                         b.I32(-1).I32(2);
                         return b;
                     }()});
    cases.push_back({"link target past the zone",
        PlainWpm(zonesWith([](auto& z) { z[0].links.push_back({0, 7}); }), door)});
    cases.push_back({"zone portal number past the portals",
        PlainWpm(zonesWith([](auto& z) { z[1].portals = {1}; }), door)});
    // Row 0 names waypoint 5 of zone a, which has three waypoints.
    cases.push_back({"point table entry not a waypoint", PlainWpm(TwoZones(), {Door({{5}, {0}})})});
    cases.push_back({"point table entry negative", PlainWpm(TwoZones(), {Door({{2}, {-1}})})});
    // Two portal records against the World's single door.
    cases.push_back({"more portals than the World",
        PlainWpm(zonesWith([](auto&) {}), {Door({{2}, {0}}), Door({{2}, {0}})})});
    cases.push_back({"name longer than the file", [] {
                         WpsBytes b;
                         // A name length of 1000 with no bytes behind it.
                         b.I32(-1).I32(-1).I32(1).I32(0).I32(1000);
                         return b;
                     }()});
    {
        // Link lists overlapping: waypoint 1's list starts inside waypoint 0's.
        WpsBytes b;
        b.I32(1).I32(0);
        b.I32(2).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).I32(0).U8(1);
        b.I32(2).F32(1).F32(1).I32(1).I32(0).I32(0).I32(0).I32(2).I32(1);
        b.U8(0).I32(0);
        cases.push_back({"link lists overlapping", b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A good load first, so that ExpectEmpty shows the refused load also cleared the earlier
        // data.
        ASSERT_TRUE(LoadWpm(pf, PlainWpm(TwoZones(), door)));
        EXPECT_FALSE(LoadWpm(pf, c.bytes));
        ExpectEmpty();
    }
}

TEST_F(PathfinderFileTest, EveryCutOfAFileIsRefused)
{
    for (const WpsBytes& whole : {PlainWpm(TwoZones(), {Door({{2}, {0}})}),
             NamedWpm({"a", "b"}, TwoZones(), {"door0"}, {Door({{2}, {0}})})}) {
        // Every prefix shorter than the whole file is refused; the whole file then loads, so each
        // refusal comes from the cut alone.
        for (size_t at = 0; at < whole.bytes.size(); at++) {
            WpsBytes cut;
            cut.bytes = whole.bytes.substr(0, at);
            SCOPED_TRACE(at);
            EXPECT_FALSE(LoadWpm(pf, cut));
            ExpectEmpty();
        }
        EXPECT_TRUE(LoadWpm(pf, whole));
    }
}

TEST_F(PathfinderFileTest, NamedPortalMissingInAWorldWithoutPortalsIsRefused)
{
    ZoneWorld bare({"a", "b"}, 0);
    Pathfinder named(bare.world);
    // The named form needs door0 in the World; with no portals the load fails and no zones remain.
    EXPECT_FALSE(LoadWpm(named, NamedWpm({"a", "b"}, TwoZones(), {"door0"}, {Door({{2}, {0}})})));
    EXPECT_EQ(named.zoneCount, 0);
}

TEST_F(PathfinderFileTest, ATwoZoneTableStoredTheOtherWayRoundLoads)
{
    // Rows swapped: row 0 holds b's waypoint 3, which a lacks.
    EXPECT_TRUE(LoadWpm(pf, PlainWpm(TwoZones(), {Door({{3}, {2}})})));
    // The door loads with its rows in either zone order.
    EXPECT_EQ(pf.portalCount, 1);
}

TEST_F(PathfinderFileTest, RestrictedWordsShortOfTheWaypointsReadClear)
{
    std::vector<WpmZone> zones = TwoZones();
    WpmZone& a = zones[0];
    for (int i = 3; i < 40; i++)
        a.positions.push_back(Vector3(3, 0, float(i) / 10.0f));
    a.restrictedWords = {0x7u}; // a0..a2; one word for 40 waypoints
    a.pairWords = {};
    zones[1].restrictedWords = {};
    ASSERT_TRUE(LoadWpm(pf, PlainWpm(zones, {Door({{2}, {0}})})));
    const PathfinderZone& z = pf.zones[0];
    EXPECT_TRUE(z.IsRestricted(2));
    // Waypoint 39 lies past what the single word holds, so it reads as not restricted instead of
    // failing.
    EXPECT_FALSE(z.IsRestricted(39));
    // Zone b has no restricted words at all, so all its waypoints read clear.
    EXPECT_FALSE(pf.zones[1].IsRestricted(3));
}

} // namespace
