#include "WpsFixture.h"

#include "nav/NavGeometry.h"

#include <cmath>

namespace {

std::vector<int> Ints(const Array<int>& a)
{
    return std::vector<int>(a.begin(), a.end());
}

TEST(WaypointSetLinksTest, OneSetHasNoLinks)
{
    WaypointSetGraph graph;
    MakeLine(graph, 3, 3);
    graph.GenerateAutomatic();
    EXPECT_EQ(graph.automaticPresent, 1);
    EXPECT_EQ(graph.setLinks.Count(), 0);
    ASSERT_EQ(graph.setInfos.Count(), 1);
    EXPECT_EQ(Ints(graph.setInfos[0].waypoints), (std::vector<int>{ 0, 1, 2 }));
    EXPECT_EQ(graph.setInfos[0].linkCosts, nullptr);
}

TEST(WaypointSetLinksTest, TwoSeparateCrossingsMakeTwoLinks)
{
    // Set 0: a - m - b, set 1: c - n - d; crossings a-c and b-d. m and n have
    // no edge across, so the border strips do not meet.
    WaypointSetGraph graph;
    const int a = AddPoint(graph, 0, 0, 0, 0);
    const int m = AddPoint(graph, -1, 0, 5, 0);
    const int b = AddPoint(graph, 0.5f, 0, 10, 0);
    const int c = AddPoint(graph, 1, 0, 0, 1);
    const int n = AddPoint(graph, 2, 0, 5, 1);
    const int d = AddPoint(graph, 1.5f, 0, 10, 1);
    Join(graph, a, m);
    Join(graph, m, b);
    Join(graph, c, n);
    Join(graph, n, d);
    Join(graph, a, c);
    Join(graph, b, d);
    graph.GenerateAutomatic();
    ASSERT_EQ(graph.setLinks.Count(), 2);
    for (const SetLink* link : graph.setLinks) {
        EXPECT_EQ(link->setA, 0);
        EXPECT_EQ(link->setB, 1);
        EXPECT_EQ(link->waypoints.Count(), 2);
        EXPECT_EQ(link->width, 1.0f);
    }
    EXPECT_EQ(Ints(graph.setInfos[0].links), (std::vector<int>{ 0, 1 }));
    EXPECT_EQ(Ints(graph.setInfos[1].links), (std::vector<int>{ 0, 1 }));
    for (const SetInfo& info : graph.setInfos) {
        EXPECT_EQ(info.linkCosts[0], FLT_MAX);
        EXPECT_EQ(info.linkCosts[3], FLT_MAX);
        EXPECT_GT(info.linkCosts[1], 0.0f);
        EXPECT_LT(info.linkCosts[1], FLT_MAX);
    }
}

TEST(WaypointSetLinksTest, PartnerOutsideTheOtherStripIsPrunedIntoALaterLink)
{
    // a1 - a2 on side A, both crossing; on side B, b1 and b2 meet only
    // through bm, which has no edge across. The strip grown from (a1, b1)
    // prunes a2 (its partner b2 is not in it); (a2, b2) seeds a second link.
    WaypointSetGraph graph;
    const int a1 = AddPoint(graph, 0, 0, 0, 0);
    const int a2 = AddPoint(graph, 0.1f, 0, 1, 0);
    const int b1 = AddPoint(graph, 1, 0, 0, 1);
    const int b2 = AddPoint(graph, 1.1f, 0, 1, 1);
    const int bm = AddPoint(graph, 2, 0, 0.5f, 1);
    Join(graph, a1, a2);
    Join(graph, b1, bm);
    Join(graph, bm, b2);
    Join(graph, a1, b1);
    Join(graph, a2, b2);
    graph.GenerateAutomatic();
    ASSERT_EQ(graph.setLinks.Count(), 2);
    const Vector3 first[2] = { graph.waypoints[graph.setLinks[0]->waypoints[0]].position,
                               graph.waypoints[graph.setLinks[0]->waypoints[1]].position };
    EXPECT_EQ(graph.setLinks[0]->waypoints.Count(), 2);
    EXPECT_EQ(graph.setLinks[1]->waypoints.Count(), 2);
    EXPECT_EQ(first[0], Vector3(0, 0, 0));
    EXPECT_EQ(first[1], Vector3(1, 0, 0));
}

TEST(WaypointSetLinksTest, LinkStripsEndsAndCosts)
{
    // Two columns of three waypoints, each joined across: one link of six
    // border waypoints whose ends are the farthest pair, the first of equals.
    WaypointSetGraph graph;
    for (int z = 0; z < 3; z++)
        AddPoint(graph, 0, 0, float(z) * 2, 0);
    for (int z = 0; z < 3; z++)
        AddPoint(graph, 1, 0, float(z) * 2, 1);
    for (int z = 0; z < 3; z++) {
        Join(graph, z, z + 3);
        if (z < 2) {
            Join(graph, z, z + 1);
            Join(graph, z + 3, z + 4);
        }
    }
    graph.GenerateAutomatic();
    ASSERT_EQ(graph.setLinks.Count(), 1);
    const SetLink* link = graph.setLinks[0];
    EXPECT_EQ(link->waypoints.Count(), 6);
    const Vector3 ea = graph.waypoints[link->endA].position;
    const Vector3 eb = graph.waypoints[link->endB].position;
    // Two pairs lie sqrt(17) apart; the first in border order is kept.
    std::vector<Vector3> border;
    for (int w : link->waypoints)
        border.push_back(graph.waypoints[w].position);
    EXPECT_EQ(border, (std::vector<Vector3>{ Vector3(0, 0, 0), Vector3(0, 0, 2), Vector3(0, 0, 4), Vector3(1, 0, 0),
                                             Vector3(1, 0, 2), Vector3(1, 0, 4) }));
    EXPECT_EQ(ea, Vector3(0, 0, 0));
    EXPECT_EQ(eb, Vector3(1, 0, 4));
    EXPECT_FLOAT_EQ(link->width, Distance(ea, eb));
    EXPECT_FLOAT_EQ(link->width, std::sqrt(17.0f));
    EXPECT_EQ(link->center, (ea + eb) * 0.5f);
}

TEST(WaypointSetLinksTest, SecondGenerationChangesNothingAndEditsDrop)
{
    WaypointSetGraph graph;
    MakeLine(graph, 2, 1);
    graph.GenerateAutomatic();
    ASSERT_EQ(graph.setLinks.Count(), 1);
    SetLink* first = graph.setLinks[0];
    graph.GenerateAutomatic();
    EXPECT_EQ(graph.setLinks[0], first);
    graph.SetPos(0, Vector3(0, 1, 0), true);
    EXPECT_EQ(graph.automaticPresent, 0);
    EXPECT_EQ(graph.setLinks.Count(), 0);
    EXPECT_EQ(graph.setInfos.Count(), 0);
}

} // namespace
