#include "WpsFixture.h"

#include "core/SaveToken.h"
#include "fs/MemFile.h"
#include "nav/WaypointGPath2.h"

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// A one-set chain through the given points, joined both ways in order.
void MakeChain(WaypointSetGraph& graph, const std::vector<Vector3>& points)
{
    for (const Vector3& p : points)
        AddPoint(graph, p.x, p.y, p.z);
    for (size_t i = 0; i + 1 < points.size(); i++)
        Join(graph, int(i), int(i + 1));
}

class WaypointGPath2Test : public ::testing::Test {
protected:
    WaypointGPath2Test() { path.SetGraph(&graph); }

    WaypointSetGraph graph;
    WaypointGPath2 path;
};

TEST_F(WaypointGPath2Test, EqualConsecutivePositionsAreHandedOutOnce)
{
    MakeChain(graph, { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0) });
    path.SetEdgeWindow(-1.0f, 10000.0f); // lets the search take the edge of length 0
    ASSERT_EQ(graph.FindShortestPath(Vector3(0, 0, 1), Vector3(2, 0, 0), &path), 2.0f);
    Vector3 p;
    ASSERT_TRUE(path.GetPoint(0, p));
    EXPECT_EQ(p, Vector3(1, 0, 0));
    ASSERT_TRUE(path.GetPoint(1, p));
    EXPECT_EQ(p, Vector3(2, 0, 0));
    EXPECT_FALSE(path.GetPoint(2, p));
    EXPECT_EQ(p, Vector3(2, 0, 0));
}

TEST_F(WaypointGPath2Test, DirectionsRunFromThePointBefore)
{
    MakeChain(graph, { Vector3(0, 0, 0), Vector3(3, 0, 0), Vector3(3, 0, 4) });
    ASSERT_EQ(graph.FindShortestPath(Vector3(0, 0, -1), Vector3(3, 0, 4), &path), 7.0f);
    Vector3 d;
    path.SmoothPoint(0, d); // from start (0,0,0) to point 1 (3,0,4)
    EXPECT_FLOAT_EQ(d.x, 0.6f);
    EXPECT_FLOAT_EQ(d.z, 0.8f);
    path.PopPoint();
    EXPECT_EQ(path.length, 3.0f); // 7 minus the 4 from point 0 to point 1
    path.SmoothPoint(0, d); // the last point: from start to it
    EXPECT_FLOAT_EQ(d.x, 0.6f);
    path.PopPoint();
    EXPECT_EQ(path.length, 3.0f);
    path.SmoothPoint(0, d);
    EXPECT_EQ(d, Vector3(0, 0, 0));
    path.PopPoint(); // on a finished path: nothing to remove
    Vector3 p;
    EXPECT_FALSE(path.GetPoint(0, p));
}

TEST_F(WaypointGPath2Test, EdgeWindowOfTheScriptLengthPath)
{
    MakeChain(graph, { Vector3(0, 0, 0), Vector3(1000, 0, 0) });
    // The constructor's window (0, 1000) never follows an edge of 1000.
    EXPECT_EQ(graph.FindShortestPath(Vector3(0, 0, 0), Vector3(1000, 0, 0), &path), 0.0f);
    EXPECT_EQ(path.length, FLT_MAX);
    path.SetEdgeWindow(0.0f, 10000.0f);
    EXPECT_EQ(graph.FindShortestPath(Vector3(0, 0, 0), Vector3(1000, 0, 0), &path), 1000.0f);
}

TEST_F(WaypointGPath2Test, OneLinkRouteEndsAtTheGoalWaypointsSet)
{
    // Sets 0 | 1 | 2 on a line, the goal nearest a waypoint of set 2 but the
    // route (as stored) holding only the link into set 1: the last stretch
    // searches inside set 2 from the link's waypoint of set 2, of which
    // there is none, so the path ends there.
    MakeLine(graph, 6, 2);
    graph.GenerateAutomatic();
    ASSERT_EQ(graph.FindShortestPath(Vector3(0, 0, 1), Vector3(5, 0, 0), &path), 4.0f);
    ASSERT_EQ(path.route.Count(), 2);
    path.route.RemoveAt(0); // keep the link 0|1 only
    Vector3 p;
    ASSERT_TRUE(path.GetPoint(0, p));
    EXPECT_EQ(p, Vector3(1, 0, 0));
    EXPECT_FALSE(path.GetPoint(1, p));
    EXPECT_EQ(path.route.Count(), 0);
}

TEST_F(WaypointGPath2Test, SaveAndLoadSearchAgain)
{
    MakeChain(graph, { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(3, 0, 0) });
    ASSERT_EQ(graph.FindShortestPath(Vector3(0, 0, 1), Vector3(3, 0, 0), &path), 3.0f);
    MemFile stream;
    ASSERT_TRUE(stream.Attach(calloc(64, 1), 0, true, 64));
    ASSERT_TRUE(path.Save(stream));
    ASSERT_EQ(stream.GetSize(), 26);
    stream.Seek(0, 0);
    WaypointGPath2 loaded;
    loaded.SetGraph(&graph);
    ASSERT_TRUE(loaded.Load(stream));
    EXPECT_EQ(loaded.goal, Vector3(3, 0, 0));
    EXPECT_EQ(loaded.length, 2.0f); // from point 0 (1, 0, 0)

    stream.Seek(0, 0);
    const uint8_t wrong[2] = { 0, 0 };
    stream.Write(wrong, 2);
    stream.Seek(0, 0);
    EXPECT_FALSE(loaded.Load(stream));
    EXPECT_EQ(loaded.length, 2.0f);
}

// Live paths never keep pointers into data the graph frees or moves.
TEST_F(WaypointGPath2Test, GraphChangesEmptyLivePaths)
{
    NavTempDir dir;
    WpsBytes empty;
    empty.I32(0).I32(0).U8(0);
    empty.WriteTo(dir / "empty.wps");
    struct Case {
        const char* name;
        std::function<void(WaypointSetGraph&)> change;
    } cases[] = {
        { "load", [&](WaypointSetGraph& g) { g.Load((dir / "empty.wps").c_str(), 1.0f, false); } },
        { "clear", [](WaypointSetGraph& g) { g.Clear(); } },
        { "drop automatic", [](WaypointSetGraph& g) { g.DropAutomatic(); } },
        { "new waypoint", [](WaypointSetGraph& g) { AddPoint(g, 9, 0, 0); } },
        { "re-sort", [](WaypointSetGraph& g) {
              g.sortedByX = 0;
              g.FindClosestWaypoint(Vector3(0, 0, 0), FLT_MAX);
          } },
    };
    for (const Case& c : cases) {
        WaypointSetGraph g;
        MakeLine(g, 6, 3);
        WaypointGPath2 live;
        live.SetGraph(&g);
        ASSERT_EQ(g.FindShortestPath(Vector3(0, 0, 1), Vector3(5, 0, 0), &live), 4.0f) << c.name;
        ASSERT_NE(live.cursor, nullptr);
        c.change(g);
        EXPECT_EQ(live.cursor, nullptr) << c.name;
        EXPECT_EQ(live.route.Count(), 0) << c.name;
        Vector3 p;
        EXPECT_FALSE(live.GetPoint(0, p)) << c.name;
    }
}

TEST(WaypointGPath2LifetimeTest, PathOutlivingItsGraphIsUnbound)
{
    auto path = std::make_unique<WaypointGPath2>();
    {
        WaypointSetGraph graph;
        MakeChain(graph, { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0) });
        path->SetGraph(&graph);
        ASSERT_EQ(graph.FindShortestPath(Vector3(0, 0, 1), Vector3(2, 0, 0), path.get()), 2.0f);
    }
    EXPECT_EQ(path->GetGraph(), nullptr);
    Vector3 p;
    EXPECT_FALSE(path->GetPoint(0, p));
}

TEST(WaypointGPath2LifetimeTest, UnboundPathIsSearchedWithoutTheShortcut)
{
    WaypointSetGraph graph;
    MakeChain(graph, { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0) });
    WaypointGPath2 unbound;
    EXPECT_EQ(graph.FindShortestPath(Vector3(0, 0, 0), Vector3(2, 0, 0), &unbound), 2.0f);
    Vector3 p;
    EXPECT_FALSE(unbound.GetPoint(0, p));
}

} // namespace
