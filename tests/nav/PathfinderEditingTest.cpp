/*
 * Tests the Pathfinder editing operations, which change only the zone that holds the viewer
 * camera. The fixture loads TwoZones from a .wpm file and puts a wall in World zone b. Describe
 * turns everything an edit may touch into text: waypoints, selection, restricted marks, links with
 * their values, and floor selection. This lets a whole Pathfinder be compared before and after an
 * operation. The table test runs each operation with no viewer, with a viewer outside every zone
 * and with a viewer inside zone b. It checks the result, that zone a is left alone, and that paths
 * into the zone are emptied when waypoints are added or removed.
 */
#include "WpmFixture.h"
#include "ZoneFixture.h"

#include "nav/FloorSet.h"
#include "world/Camera.h"
#include "world/WorldMesh.h"

#include <cfloat>
#include <functional>
#include <sstream>
#include <string>

namespace {

using Ints = std::vector<int>;

// Everything an edit may change in a zone, as text.
std::string Describe(const PathfinderZone& zone)
{
    std::ostringstream out;
    for (int i = 0; i < zone.GetWaypointCount(); i++) {
        const Vector3& p = *zone.GetWaypointPos(i);
        out << i << " (" << p.x << ',' << p.y << ',' << p.z << ')' << (zone.IsSelected(i) ? " sel" : "")
            << (zone.IsRestricted(i) ? " marked" : "") << " ->";
        // NextNeighbourIndex advances cursor and fills value with the link value. It returns a
        // negative index once the waypoint has no more links.
        int cursor = 0;
        float value;
        for (int t = zone.NextNeighbourIndex(i, cursor, value); t >= 0; t = zone.NextNeighbourIndex(i, cursor, value))
            out << ' ' << t << ':' << value;
        out << '\n';
    }
    if (zone.floorSet) {
        out << "floors " << zone.floorSet->Count() << " selected";
        for (int i : zone.floorSet->selection)
            out << ' ' << i;
    }
    return out.str();
}

std::string Describe(const Pathfinder& pf)
{
    // The default zone comes first, then each zone under a "zone i" heading, so a change anywhere
    // alters the text.
    std::string all = Describe(pf.defaultZone);
    for (int i = 0; i < pf.zoneCount; i++)
        all += "zone " + std::to_string(i) + '\n' + Describe(pf.zones[i]);
    return all;
}

// A floor over x in [x0, x1], z in [z0, z1] at height y, bounded by an outer
// contour around the same rectangle.
Floor* RectangleFloor(float x0, float x1, float z0, float z1, float y)
{
    auto* floor = new Floor();
    // The two triangles split the rectangle along the diagonal from (x0, z0) to (x1, z1).
    floor->AddTriangle(Vector3(x0, y, z0), Vector3(x1, y, z0), Vector3(x1, y, z1));
    floor->AddTriangle(Vector3(x0, y, z0), Vector3(x1, y, z1), Vector3(x0, y, z1));
    auto* contour = new FloorContour();
    for (const Vector3& p : {Vector3(x0, 0, z0), Vector3(x1, 0, z0), Vector3(x1, 0, z1), Vector3(x0, 0, z1)})
        contour->AddPoint(p);
    contour->outer = 1;
    floor->AddContour(contour);
    return floor;
}

// Zone b's floors: a large one over x 12..20 (area 80) and a small one over
// x 10..11, z 0..1 (area 1), both at height 1.
void AddFloors(PathfinderZone& zone, bool selectLarge)
{
    zone.floorSet = new FloorSet();
    // Floor 0 is the large one, 8 × 10 = 80, and floor 1 the small one, 1 × 1 = 1.
    zone.floorSet->AddFloor(RectangleFloor(12, 20, 0, 10, 1));
    zone.floorSet->AddFloor(RectangleFloor(10, 11, 0, 1, 1));
    if (selectLarge)
        zone.floorSet->Select(0);
}

// The two zones of TwoZones loaded from a .wpm file, with a wall in World
// zone b across the link b1 (14,0,5) - b2 (18,0,5) at x = 16.
class PathfinderEditingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wall = std::make_unique<WorldMesh>();
        // A 2-by-4 quad in the plane x = 16, spanning z 4..6 and y -1..3. It crosses the link
        // b1-b2 at (16, 0, 5).
        const float corners[4][3] = {{16, -1, 4}, {16, -1, 6}, {16, 3, 6}, {16, 3, 4}};
        for (const auto& c : corners)
            wall->vertices.Push(MeshVertex{c[0], c[1], c[2], {}});
        for (uint16_t index : {0, 1, 2, 0, 2, 3})
            wall->indices.Push(index);
        // Called after all vertices are pushed, so the bounds cover the whole quad.
        wall->ComputeBounds();
        zw.world.zones[1]->AddEntity(wall.get());
    }
    void TearDown() override
    {
        pf.viewer = nullptr;
        // Removes the mesh from the zone before the fixture's unique_ptr destroys it. The viewer
        // is cleared first because the cameras are test locals.
        zw.world.zones[1]->RemoveAllEntities();
    }
    // Each run reloads the file, so every pass starts from the same zones whatever the previous
    // row did.
    bool Reload() { return LoadWpm(pf, PlainWpm(TwoZones(), {Door({{2}, {0}})})); }

    ZoneWorld zw{{"a", "b"}};
    Pathfinder pf{zw.world};
    std::unique_ptr<WorldMesh> wall;
};

// Each operation acts on the zone of the viewer and on nothing else; without
// a viewer, or with one outside every zone, nothing changes and the result is
// the "no edit zone" value. Operations that add or remove waypoints
// empty the paths that point into the zones.
TEST_F(PathfinderEditingTest, EditsActOnTheZoneOfTheViewerOnly)
{
    Ints path;
    const int farGoal = 2, missingGoal = 9;
    struct Row {
        const char* name;
        std::function<void(PathfinderZone& b)> setup;
        std::function<float(Pathfinder&)> act;
        std::function<void(const PathfinderZone& b, const PathfinderZone& a, float result)> check;
        // The value act must return when there is no edit zone, either with no viewer or with a
        // viewer outside every zone.
        float withoutEditZone = 0.0f;
        bool reshapes = false;      // adds or removes waypoints
        bool reachesZoneA = false;  // may change another zone
    };
    const std::function<void(PathfinderZone&)> nothing = [](PathfinderZone&) {};
    // Builds a setup that selects the given waypoints of zone b.
    const auto select = [](std::vector<int> indices) {
        return [indices](PathfinderZone& b) {
            for (int i : indices)
                b.SelectWaypoint(i);
        };
    };
    const Row rows[] = {
        {"MoveWaypointAt moves only a waypoint exactly at the old position", nothing,
            [](Pathfinder& p) {
                // (14, 0, 5) is waypoint 1. It moves to (14, 0, 8), which is 5 from both (10, 0,
                // 5) and (18, 0, 5) (a 4-3-5 triangle). The second call's position matches no
                // waypoint.
                p.MoveWaypointAt(Vector3(14, 0, 5), Vector3(14, 0, 8), true);
                p.MoveWaypointAt(Vector3(14, 0, 5.5f), Vector3(0, 0, 0), true);
                return 0.0f;
            },
            [](const PathfinderZone& b, const PathfinderZone&, float) {
                EXPECT_EQ(*b.GetWaypointPos(1), Vector3(14, 0, 8));
                EXPECT_EQ(LinkValue(b, 0, 1), 5.0f) << "links recalculated";
                EXPECT_EQ(LinkValue(b, 2, 1), 5.0f);
            }},
        {"SetPos recalculates the moved waypoint's links only when asked", nothing,
            [](Pathfinder& p) {
                p.SetPos(1, Vector3(14, 0, 8), false);
                // Waypoint 1 moves without recalculation, so link 0-1 keeps its loaded 1.0.
                // Waypoint 2 moves with recalculation, and both directions of 1-2 become 3, the
                // distance from (14, 0, 8) to (17, 0, 8). Index 4 lies past b's four waypoints.
                p.SetPos(2, Vector3(17, 0, 8), true);
                p.SetPos(4, Vector3(0, 0, 0), true);
                return 0.0f;
            },
            [](const PathfinderZone& b, const PathfinderZone&, float) {
                EXPECT_EQ(*b.GetWaypointPos(1), Vector3(14, 0, 8));
                EXPECT_EQ(*b.GetWaypointPos(2), Vector3(17, 0, 8));
                EXPECT_EQ(LinkValue(b, 0, 1), 1.0f) << "as loaded";
                EXPECT_EQ(LinkValue(b, 1, 2), 3.0f) << "recalculated";
                EXPECT_EQ(LinkValue(b, 2, 1), 3.0f) << "recalculated";
            }},
        {"RecalculateLinks gives every link of the waypoint its length", nothing,
            [](Pathfinder& p) {
                // Waypoint 1 is 4 from both waypoint 0 (10, 0, 5) and waypoint 2 (18, 0, 5). Index
                // 4 lies past the zone's waypoints.
                p.RecalculateLinks(1);
                p.RecalculateLinks(4);
                return 0.0f;
            },
            [](const PathfinderZone& b, const PathfinderZone&, float) {
                const std::pair<int, int> links[] = {{0, 1}, {1, 0}, {1, 2}, {2, 1}};
                for (auto [from, to] : links)
                    EXPECT_EQ(LinkValue(b, from, to), 4.0f) << from << "->" << to;
            }},
        {"RemoveWaypointAt", nothing,
            [](Pathfinder& p) {
                // Removing waypoint 1 takes both of its links and shifts the old waypoint 2 down
                // to index 1, so neither remaining end is linked. The second position matches no
                // waypoint.
                p.RemoveWaypointAt(Vector3(14, 0, 5));
                p.RemoveWaypointAt(Vector3(1, 1, 1));
                return 0.0f;
            },
            [](const PathfinderZone& b, const PathfinderZone&, float) {
                ASSERT_EQ(b.GetWaypointCount(), 3);
                EXPECT_EQ(*b.GetWaypointPos(1), Vector3(18, 0, 5));
                EXPECT_EQ(Neighbours(b, 0), Ints({}));
                EXPECT_EQ(Neighbours(b, 1), Ints({}));
            },
            0.0f, true},
        {"RemoveWaypoint, indices the zone lacks ignored", nothing,
            [](Pathfinder& p) {
                // The first call removes waypoint 3. The second then finds only three waypoints,
                // and -1 is also skipped.
                p.RemoveWaypoint(3);
                p.RemoveWaypoint(3);
                p.RemoveWaypoint(-1);
                return 0.0f;
            },
            [](const PathfinderZone& b, const PathfinderZone&, float) {
                ASSERT_EQ(b.GetWaypointCount(), 3);
                EXPECT_EQ(Neighbours(b, 1), Ints({0, 2}));
            },
            0.0f, true},
        {"CopySelected copies half a unit along x", select({1, 3}),
            [](Pathfinder& p) {
                // The copies are appended as waypoints 4 and 5, each 0.5 further along x, and the
                // selection moves to them.
                p.CopySelected();
                return 0.0f;
            },
            [](const PathfinderZone& b, const PathfinderZone&, float) {
                ASSERT_EQ(b.GetWaypointCount(), 6);
                EXPECT_EQ(*b.GetWaypointPos(4), Vector3(14.5f, 0, 5));
                EXPECT_EQ(*b.GetWaypointPos(5), Vector3(18.5f, 0, 9));
                EXPECT_EQ(SelectedWaypoints(b), Ints({4, 5}));
            },
            0.0f, true},
        {"ScaleSelected", select({1}),
            [](Pathfinder& p) {
                // Scaling by 2 about (10, 0, 5) takes waypoint 1 from x 14 to 10 + 2·4 = 18.
                // Unselected waypoint 3 stays where it is.
                p.ScaleSelected(Vector3(10, 0, 5), 2.0f);
                return 0.0f;
            },
            [](const PathfinderZone& b, const PathfinderZone&, float) {
                EXPECT_EQ(*b.GetWaypointPos(1), Vector3(18, 0, 5));
                EXPECT_EQ(*b.GetWaypointPos(3), Vector3(18, 0, 9));
            }},
        {"MoveSelectedToOwnZones",
            [](PathfinderZone& b) { b.SelectWaypoint(b.AddWaypoint(Vector3(5, 0, 5))); },
            [](Pathfinder& p) {
                // The new waypoint 4 at (5, 0, 5) lies in World zone a. It leaves b, which returns
                // to four waypoints, and becomes a's waypoint 3.
                p.MoveSelectedToOwnZones();
                return 0.0f;
            },
            [](const PathfinderZone& b, const PathfinderZone& a, float) {
                EXPECT_EQ(b.GetWaypointCount(), 4);
                ASSERT_EQ(a.GetWaypointCount(), 4);
                EXPECT_EQ(*a.GetWaypointPos(3), Vector3(5, 0, 5));
            },
            0.0f, true, true},
        {"SelectAll", select({1}),
            [](Pathfinder& p) {
                p.SelectAll(true);
                return 0.0f;
            },
            [](const PathfinderZone& b, const PathfinderZone&, float) {
                EXPECT_EQ(SelectedWaypoints(b), Ints({0, 1, 2, 3}));
            }},
        {"SelectAll false", select({1}),
            [](Pathfinder& p) {
                p.SelectAll(false);
                return 0.0f;
            },
            [](const PathfinderZone& b, const PathfinderZone&, float) { EXPECT_EQ(SelectedWaypoints(b), Ints({})); }},
        {"InvertSelection", select({1}),
            [](Pathfinder& p) {
                p.InvertSelection();
                return 0.0f;
            },
            [](const PathfinderZone& b, const PathfinderZone&, float) {
                EXPECT_EQ(SelectedWaypoints(b), Ints({0, 2, 3}));
            }},
        {"SelectIsolated adds the unlinked", select({0}),
            [](Pathfinder& p) {
                // Waypoint 3 has no links and is added. Waypoint 0 was already selected and stays
                // selected.
                p.SelectIsolated();
                return 0.0f;
            },
            [](const PathfinderZone& b, const PathfinderZone&, float) {
                EXPECT_EQ(SelectedWaypoints(b), Ints({0, 3}));
            }},
        {"MarkSelected", select({1, 2}),
            [](Pathfinder& p) {
                p.MarkSelected();
                return 0.0f;
            },
            [](const PathfinderZone& b, const PathfinderZone&, float) {
                EXPECT_FALSE(b.IsRestricted(0));
                EXPECT_TRUE(b.IsRestricted(1));
                EXPECT_TRUE(b.IsRestricted(2));
            }},
        {"UnmarkSelected",
            [](PathfinderZone& b) {
                b.restrictedSet.Set(1);
                b.restrictedSet.Set(2);
                b.SelectWaypoint(1);
            },
            [](Pathfinder& p) {
                // Only selected waypoint 1 loses its mark. Waypoint 2 stays restricted.
                p.UnmarkSelected();
                return 0.0f;
            },
            [](const PathfinderZone& b, const PathfinderZone&, float) {
                EXPECT_FALSE(b.IsRestricted(1));
                EXPECT_TRUE(b.IsRestricted(2));
            }},
        {"LinkSelected within the lengths", select({2, 3}),
            [](Pathfinder& p) {
                // Waypoints 2 (18, 0, 5) and 3 (18, 0, 9) are 4 apart, within 3.5..4.5. They are
                // linked in both directions with value 4.
                p.LinkSelected(3.5f, 4.5f, true, true);
                return 0.0f;
            },
            [](const PathfinderZone& b, const PathfinderZone&, float) {
                EXPECT_EQ(Neighbours(b, 2), Ints({1, 3}));
                EXPECT_EQ(Neighbours(b, 3), Ints({2}));
                EXPECT_EQ(LinkValue(b, 3, 2), 4.0f);
            }},
        {"ConnectSelected", select({0, 3}),
            [](Pathfinder& p) {
                // Every selected pair is linked, each waypoint with itself included, so 0 gets {0,
                // 1, 3} and 3 gets {0, 3}.
                p.ConnectSelected();
                return 0.0f;
            },
            [](const PathfinderZone& b, const PathfinderZone&, float) {
                EXPECT_EQ(Neighbours(b, 0), Ints({0, 1, 3}));
                EXPECT_EQ(Neighbours(b, 3), Ints({0, 3}));
            }},
        {"DisconnectSelected", select({0, 1}),
            [](Pathfinder& p) {
                // The link between selected 0 and 1 goes. Waypoint 1 keeps its link to unselected
                // 2.
                p.DisconnectSelected();
                return 0.0f;
            },
            [](const PathfinderZone& b, const PathfinderZone&, float) {
                EXPECT_EQ(Neighbours(b, 0), Ints({}));
                EXPECT_EQ(Neighbours(b, 1), Ints({2}));
            }},
        {"DropSelectedToFloor",
            [](PathfinderZone& b) {
                AddFloors(b, true);
                b.SelectWaypoint(0);
                b.SelectWaypoint(1);
            },
            [](Pathfinder& p) {
                // Waypoint 1 at x 14 is over the large floor at height 1, so it drops to 1 + 0.5 =
                // 1.5. Waypoint 0 at (10, 0, 5) is over neither floor and stays.
                p.DropSelectedToFloor(0.5f);
                return 0.0f;
            },
            [](const PathfinderZone& b, const PathfinderZone&, float) {
                EXPECT_EQ(*b.GetWaypointPos(0), Vector3(10, 0, 5)) << "off the floor";
                EXPECT_EQ(*b.GetWaypointPos(1), Vector3(14, 1.5f, 5));
            }},
        {"AddWaypointsFromFloors", [](PathfinderZone& b) { AddFloors(b, true); },
            [](Pathfinder& p) {
                // Only the selected large floor (x 12..20, height 1) gets waypoints. The new ones
                // are appended after index 3, selected, with y 1 and x of at least 12.
                p.AddWaypointsFromFloors(4.0f);
                return 0.0f;
            },
            [](const PathfinderZone& b, const PathfinderZone&, float) {
                ASSERT_GT(b.GetWaypointCount(), 4);
                for (int i = 4; i < b.GetWaypointCount(); i++) {
                    EXPECT_TRUE(b.IsSelected(i));
                    EXPECT_EQ(b.GetWaypointPos(i)->y, 1.0f);
                    EXPECT_GE(b.GetWaypointPos(i)->x, 12.0f);
                }
            },
            0.0f, true},
        {"SelectOnFloors", [](PathfinderZone& b) { AddFloors(b, true); },
            [](Pathfinder& p) {
                // Waypoints 1, 2 and 3 lie within the large floor's x 12..20 and z 0..10. Waypoint
                // 0 at x 10 does not.
                p.SelectOnFloors(true);
                return 0.0f;
            },
            [](const PathfinderZone& b, const PathfinderZone&, float) {
                EXPECT_EQ(SelectedWaypoints(b), Ints({1, 2, 3}));
            }},
        {"FindPathInEditZone", nothing,
            [&path, farGoal, missingGoal](Pathfinder& p) {
                PointList points;
                path.clear();
                // Goal index 9 lies past the zone's waypoints and gives FLT_MAX. Goal 2 costs 8,
                // the distance 4 + 4 through waypoint 1.
                EXPECT_EQ(p.FindPathInEditZone(0, &missingGoal, 1, PathfinderHeuristic, points), FLT_MAX);
                const float cost = p.FindPathInEditZone(0, &farGoal, 1, PathfinderHeuristic, points);
                for (const Vector3* point : points)
                    path.push_back(int(point - p.zones[1].GetWaypointPos(0)));
                return cost;
            },
            [&path](const PathfinderZone&, const PathfinderZone&, float cost) {
                EXPECT_EQ(cost, 8.0f);
                EXPECT_EQ(path, Ints({2, 1, 0}));
            },
            FLT_MAX},
        {"SelectAllFloors", [](PathfinderZone& b) { AddFloors(b, false); },
            [](Pathfinder& p) {
                p.SelectAllFloors(true);
                return 0.0f;
            },
            [](const PathfinderZone& b, const PathfinderZone&, float) {
                EXPECT_EQ(Ints(b.floorSet->selection.begin(), b.floorSet->selection.end()), Ints({0, 1}));
            }},
        {"SelectFloorsByArea", [](PathfinderZone& b) { AddFloors(b, false); },
            [](Pathfinder& p) {
                // Only the small floor, of area 1, is selected; the large one has area 80 and the
                // limit is 10.
                p.SelectFloorsByArea(true, true, 10.0f);
                return 0.0f;
            },
            [](const PathfinderZone& b, const PathfinderZone&, float) {
                EXPECT_EQ(Ints(b.floorSet->selection.begin(), b.floorSet->selection.end()), Ints({1}));
            }},
        {"DeleteSelectedFloors", [](PathfinderZone& b) { AddFloors(b, true); },
            [](Pathfinder& p) {
                // The selected large floor is deleted, leaving only the floor of area 1.
                p.DeleteSelectedFloors();
                return 0.0f;
            },
            [](const PathfinderZone& b, const PathfinderZone&, float) {
                ASSERT_EQ(b.floorSet->Count(), 1);
                EXPECT_EQ(b.floorSet->GetFloor(0)->GetArea(), 1.0f);
            }},
        {"RemoveBlockedLinks cuts the selected links through the zone's wall",
            [](PathfinderZone& b) { b.SelectAll(true); },
            [](Pathfinder& p) {
                // Link 1-2 crosses the wall at x = 16 and is cut in both directions. Link 0-1
                // stays clear of the wall and is kept.
                p.RemoveBlockedLinks();
                return 0.0f;
            },
            [](const PathfinderZone& b, const PathfinderZone&, float) {
                EXPECT_EQ(Neighbours(b, 1), Ints({0}));
                EXPECT_EQ(Neighbours(b, 2), Ints({}));
            }},
        {"SelectOutside selects only what lies outside the zone",
            [](PathfinderZone& b) {
                b.AddWaypoint(Vector3(30, 0, 5));
                b.SelectWaypoint(1);
            },
            [](Pathfinder& p) {
                // Waypoint 4 at x 30 lies outside zone b. The selection is replaced, so waypoint
                // 1, inside the zone, is deselected.
                p.SelectOutside(1.0f);
                return 0.0f;
            },
            [](const PathfinderZone& b, const PathfinderZone&, float) { EXPECT_EQ(SelectedWaypoints(b), Ints({4})); }},
    };

    Camera outside, inside;
    // x 50 is outside every zone. x 15 is inside zone b, as in the wall's zone.
    outside.position = Vector3(50, 5, 5);
    inside.position = Vector3(15, 5, 5);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The cast gives the braced list one element type, Camera*.
        for (Camera* viewer : {static_cast<Camera*>(nullptr), &outside}) {
            ASSERT_TRUE(Reload());
            row.setup(pf.zones[1]);
            const std::string before = Describe(pf);
            pf.viewer = viewer;
            EXPECT_EQ(row.act(pf), row.withoutEditZone) << (viewer ? "outside every zone" : "no viewer");
            // With no edit zone, nothing at all may change, including zone b's setup.
            EXPECT_EQ(Describe(pf), before) << (viewer ? "outside every zone" : "no viewer");
        }

        ASSERT_TRUE(Reload());
        row.setup(pf.zones[1]);
        const std::string zoneA = Describe(pf.zones[0]);
        PathfinderPath inZoneB;
        inZoneB.Init(&pf, PathfinderHeuristic, false);
        pf.FindShortestPath(Vector3(11, 0, 5), Vector3(18, 0, 6), PathfinderHeuristic, inZoneB, false);
        // An unfinished path into zone b must exist before the act. Otherwise the reshapes check
        // would pass trivially.
        ASSERT_FALSE(inZoneB.IsFinished());
        pf.viewer = &inside;
        const float result = row.act(pf);
        row.check(pf.zones[1], pf.zones[0], result);
        if (!row.reachesZoneA) {
            EXPECT_EQ(Describe(pf.zones[0]), zoneA);
        }
        if (row.reshapes) {
            EXPECT_TRUE(inZoneB.IsFinished()) << "the path pointing into the zone is emptied";
        }
        // Cleared because inside is a local camera.
        pf.viewer = nullptr;
    }
}

TEST_F(PathfinderEditingTest, DeleteOutsideZonesCleansEveryZoneWithoutAViewer)
{
    ASSERT_TRUE(Reload());
    pf.zones[0].AddWaypoint(Vector3(-5, 0, 5));
    // Waypoint 0 is one of zone a's own waypoints, not the added one at index 3.
    pf.zones[0].SelectWaypoint(0);
    pf.zones[1].AddWaypoint(Vector3(30, 0, 5));
    PathfinderPath path;
    path.Init(&pf, PathfinderHeuristic, false);
    pf.FindShortestPath(Vector3(11, 0, 5), Vector3(18, 0, 6), PathfinderHeuristic, path, false);
    // The added waypoint at (-5, 0, 5) in a and the one at (30, 0, 5) in b are deleted. That is 2,
    // with no viewer set.
    EXPECT_EQ(pf.DeleteOutsideZones(1.0f), 2);
    EXPECT_EQ(pf.zones[0].GetWaypointCount(), 3);
    EXPECT_EQ(pf.zones[1].GetWaypointCount(), 4);
    // The selection in zone a is empty afterwards, although its selected waypoint was not deleted.
    EXPECT_EQ(SelectedWaypoints(pf.zones[0]), Ints({}));
    EXPECT_TRUE(path.IsFinished());
}

TEST(PathfinderEditingWithoutZones, TheDefaultZoneIsEditedAndTheZoneOnlyOperationsDoNothing)
{
    World world;
    Pathfinder pf{world};
    // A grid of 2 gives four waypoints in the default zone, since the World has no zones.
    pf.BuildTestGrid(2);
    Camera camera;
    pf.viewer = &camera;
    pf.SelectAll(true);
    EXPECT_EQ(SelectedWaypoints(pf.defaultZone), Ints({0, 1, 2, 3}));
    const std::string before = Describe(pf);
    pf.SelectOutside(1.0f);
    pf.RemoveBlockedLinks();
    EXPECT_EQ(pf.DeleteOutsideZones(1.0f), 0);
    // SelectOutside, RemoveBlockedLinks and DeleteOutsideZones all need zones and leave the
    // default zone as it was.
    EXPECT_EQ(Describe(pf), before);
    pf.viewer = nullptr;
}

} // namespace
