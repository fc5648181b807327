#include "WpsFixture.h"

#include "nav/WaypointGPath2.h"

namespace {

// A chain 0 - 1 - 2 - 3 along x, joined both ways, one set.
class WaypointSetSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeLine(graph, 4, 4);
    }
    float Search(int start, std::vector<int> goals, PathCursor* cursor = nullptr, int set = -1,
                 float bound = FLT_MAX, bool restrictedOnly = false)
    {
        return graph.FindPathInSets(start, goals.data(), int(goals.size()), cursor, restrictedOnly, nullptr, bound, set);
    }
    std::vector<int> Indices(const PathCursor& c)
    {
        std::vector<int> out;
        for (int i = 0; i < c.Count(); i++)
            out.push_back(graph.IndexOf(c.At(i)));
        return out;
    }

    WaypointSetGraph graph;
};

TEST_F(WaypointSetSearchTest, StartAsGoalGivesZeroAndOneEntry)
{
    PathCursor c;
    EXPECT_EQ(Search(2, { 2 }, &c), 0.0f);
    EXPECT_EQ(Indices(c), (std::vector<int>{ 2 }));
    EXPECT_EQ(Search(2, {}), FLT_MAX);
}

TEST_F(WaypointSetSearchTest, CursorRunsFromGoalToStartAfterWhatItHeld)
{
    PathCursor c;
    c.Push(&graph.waypoints[3]);
    EXPECT_EQ(Search(0, { 2 }, &c), 2.0f);
    EXPECT_EQ(Indices(c), (std::vector<int>{ 3, 2, 1, 0 }));
}

TEST_F(WaypointSetSearchTest, NullEdgeArraysFindNothing)
{
    WaypointSetGraph bare;
    AddPoint(bare, 0, 0, 0);
    const int goal = 0;
    EXPECT_EQ(bare.FindPathInSets(0, &goal, 1, nullptr, false, nullptr, FLT_MAX, -1), FLT_MAX);
}

TEST_F(WaypointSetSearchTest, BlockedRestrictedAndSetFilter)
{
    graph.waypoints[1].blocked = 1;
    EXPECT_EQ(Search(0, { 3 }), FLT_MAX);
    graph.waypoints[1].blocked = 0;

    graph.waypoints[1].restricted = 1;
    graph.waypoints[2].restricted = 1;
    EXPECT_EQ(Search(0, { 3 }, nullptr, -1, FLT_MAX, true), FLT_MAX);
    EXPECT_EQ(Search(0, { 2 }, nullptr, -1, FLT_MAX, true), 2.0f);

    graph.waypoints[1].setId = 2;
    graph.waypoints[2].setId = 2;
    EXPECT_EQ(Search(0, { 2 }, nullptr, 2), 2.0f); // the start is never tested
    EXPECT_EQ(Search(1, { 3 }, nullptr, 2), FLT_MAX);
    EXPECT_EQ(Search(3, { 3 }, nullptr, 2), 0.0f);
}

TEST_F(WaypointSetSearchTest, CursorWindowIsStrictOnBothEnds)
{
    WaypointSetGraph g;
    AddPoint(g, 0, 0, 0);
    AddPoint(g, 0, 0, 0);
    AddPoint(g, 1000, 0, 0);
    g.AddEdge(0, 1); // length 0
    g.AddEdge(0, 2); // length 1000
    PathCursor window;
    window.minEdge = 0.0f;
    window.maxEdge = 1000.0f;
    for (int goal : { 1, 2 }) {
        EXPECT_EQ(g.FindPathInSets(0, &goal, 1, &window, false, nullptr, FLT_MAX, -1), FLT_MAX) << goal;
        EXPECT_NE(g.FindPathInSets(0, &goal, 1, nullptr, false, nullptr, FLT_MAX, -1), FLT_MAX) << goal;
    }
    EXPECT_EQ(window.Count(), 0);
}

TEST_F(WaypointSetSearchTest, FirstGoalClosedEndsTheSearch)
{
    // The estimate aims at the first goal, so the nearer second goal is not
    // the one reached. From 1 toward goal 3 the estimate is 1.1 x the
    // distance: 2 is taken before 0 while the stored length of 1 -> 2 stays
    // below 1 + 2 x 1.1 = 3.2; beyond that 0 is closed first.
    struct Case {
        const char* what;
        float oneToTwo;
        std::vector<int> goals;
        float length;
        std::vector<int> path;
    } cases[] = {
        { "aiming at the far goal", 1.0f, { 3, 0 }, 2.0f, { 3, 2, 1 } },
        { "aiming at the near goal", 1.0f, { 0, 3 }, 1.0f, { 0, 1 } },
        { "a dear step just below 1 + 2 x 1.1", 3.1f, { 3, 0 }, 4.1f, { 3, 2, 1 } },
        { "a dear step just above it", 3.3f, { 3, 0 }, 1.0f, { 0, 1 } },
    };
    const Waypoint& one = graph.waypoints[1];
    int oneToTwo = -1;
    for (int k = one.firstEdge; k < one.firstEdge + one.edgeCount; k++)
        if (graph.edgeTargets[k] == 2)
            oneToTwo = k;
    ASSERT_GE(oneToTwo, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        graph.edgeLengths[oneToTwo] = c.oneToTwo;
        PathCursor cursor;
        EXPECT_FLOAT_EQ(Search(1, c.goals, &cursor), c.length);
        EXPECT_EQ(Indices(cursor), c.path);
    }
}

TEST_F(WaypointSetSearchTest, StoredLengthDecides)
{
    // A direct edge 0 -> 3 stored far longer than its distance loses to the chain.
    graph.AddEdge(0, 3);
    const int k = graph.waypoints[0].firstEdge + graph.waypoints[0].edgeCount - 1;
    EXPECT_EQ(Search(0, { 3 }), 3.0f);
    graph.edgeLengths[k] = 100.0f;
    PathCursor c;
    EXPECT_EQ(Search(0, { 3 }, &c), 3.0f);
    EXPECT_EQ(c.Count(), 4);
    graph.edgeLengths[k] = 2.5f;
    EXPECT_EQ(Search(0, { 3 }), 2.5f);
}

TEST_F(WaypointSetSearchTest, BoundStopsBeyondOnePointTwoTimes)
{
    EXPECT_EQ(Search(0, { 3 }, nullptr, -1, 1.0f), FLT_MAX);
    // 1.2 x 2.5 = 3: the node at g = 2 is expanded and the goal at 3 is accepted.
    EXPECT_EQ(Search(0, { 3 }, nullptr, -1, 2.5f), 3.0f);
}

} // namespace
