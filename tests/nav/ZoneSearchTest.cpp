#include "ZoneFixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

// The waypoint indices of a point list, in list order (goal first).
std::vector<int> Indices(PathfinderZone& zone, const PointList& points, int from = 0)
{
    std::vector<int> out;
    for (int i = from; i < points.Count(); i++)
        out.push_back(int(points[i] - zone.GetWaypointPos(0)));
    return out;
}

float Search(PathfinderZone& zone, int start, std::vector<int> goals, PointList& points, bool restricted = false)
{
    return zone.FindPath(start, goals.data(), int(goals.size()), PathfinderHeuristic, points, restricted, nullptr,
                         FLT_MAX);
}

// A square 0 (0,0,0) - 1 (10,0,0) - 2 (10,0,10) - 3 (0,0,10), with a detour
// 4 at (5,0,-1) between 0 and 1: 0-1 direct, 0-4-1 a little longer.
class Square : public ::testing::Test {
protected:
    void SetUp() override
    {
        FillZone(zone, { Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(10, 0, 10), Vector3(0, 0, 10),
                         Vector3(5, 0, -1) });
        Join(zone, 0, 1);
        Join(zone, 1, 2);
        Join(zone, 2, 3);
        Join(zone, 3, 0);
        Join(zone, 0, 4);
        Join(zone, 4, 1);
    }
    PathfinderZone zone;
    PointList points;
};

} // namespace

using Ints = std::vector<int>;

TEST(ZoneSearchHeuristic, IsDistanceToTheTargetTimesOnePointOne)
{
    EXPECT_EQ(PathfinderHeuristic(Vector3(100, 0, 0), Vector3(0, 0, 0), Vector3(3, 4, 0)), 5.0f * 1.1f);
}

TEST_F(Square, StartAmongTheGoalsGivesLengthZeroAndOnePoint)
{
    EXPECT_EQ(Search(zone, 2, { 0, 2 }, points), 0.0f);
    EXPECT_EQ(Indices(zone, points), Ints({ 2 }));
}

TEST_F(Square, NoGoalsOrNoLinksFailAtOnceWithoutTouchingThePoints)
{
    points.Push(zone.GetWaypointPos(3));
    EXPECT_EQ(Search(zone, 0, {}, points), FLT_MAX);
    EXPECT_EQ(points.Count(), 1);

    zone.FreeLinks();
    EXPECT_EQ(Search(zone, 0, { 0 }, points), FLT_MAX) << "not even from a waypoint to itself";
    EXPECT_EQ(points.Count(), 1);
}

TEST_F(Square, PathRunsGoalFirstAndIsAppendedBehindEarlierPoints)
{
    EXPECT_EQ(Search(zone, 0, { 2 }, points), 20.0f);
    // 0-1-2 and 0-3-2 are equally long; either way goal first, start last.
    ASSERT_EQ(points.Count(), 3);
    EXPECT_EQ(points[0], zone.GetWaypointPos(2));
    EXPECT_EQ(points[2], zone.GetWaypointPos(0));

    EXPECT_EQ(Search(zone, 3, { 0 }, points), 10.0f);
    EXPECT_EQ(Indices(zone, points, 3), Ints({ 0, 3 }));
}

TEST_F(Square, SearchEndsAtTheFirstGoalClosed)
{
    EXPECT_EQ(Search(zone, 0, { 2, 1 }, points), 10.0f);
    EXPECT_EQ(Indices(zone, points), Ints({ 1, 0 }));
}

TEST_F(Square, StoredLinkValuesDoNotChangeTheStepCost)
{
    // Make the direct link look very dear and the detour free: the search
    // still steps by distance and takes the direct link.
    for (int k = 0; k < zone.linkTotal; k++)
        zone.linkCosts[k] = zone.linkTargets[k] == 1 && k < zone.firstLink[1] ? 1000.0f : 0.001f;
    EXPECT_EQ(Search(zone, 0, { 1 }, points), 10.0f);
    EXPECT_EQ(Indices(zone, points), Ints({ 1, 0 }));
}

TEST_F(Square, BlockedWaypointsAreNeverEntered)
{
    zone.SetBlocked(1);
    zone.SetBlocked(3);
    EXPECT_EQ(Search(zone, 0, { 2 }, points), FLT_MAX);
    EXPECT_EQ(points.Count(), 0);
    zone.ClearBlocked();
    EXPECT_EQ(Search(zone, 0, { 2 }, points), 20.0f);

    // The start itself is never tested.
    zone.SetBlocked(0);
    points.Reset(0);
    EXPECT_EQ(Search(zone, 0, { 1 }, points), 10.0f);
}

TEST_F(Square, RestrictedSearchesEnterOnlyRestrictedWaypoints)
{
    zone.restrictedSet.Set(4);
    zone.restrictedSet.Set(1);
    // Both ways to 1 lie in the set: the direct link wins.
    EXPECT_EQ(Search(zone, 0, { 1 }, points, true), 10.0f);
    zone.restrictedSet.Reset(1);
    points.Reset(0);
    EXPECT_EQ(Search(zone, 0, { 1 }, points, true), FLT_MAX) << "a goal outside the set is out of reach";
    EXPECT_EQ(Search(zone, 1, { 1 }, points, true), 0.0f) << "unless it is the start";

    // Without the direct link, the way runs over the restricted detour.
    zone.restrictedSet.Set(1);
    zone.RemoveLink(0, 1);
    points.Reset(0);
    const float detour = 2.0f * std::sqrt(26.0f);
    EXPECT_FLOAT_EQ(Search(zone, 0, { 1 }, points, true), detour);
    EXPECT_EQ(Indices(zone, points), Ints({ 1, 4, 0 }));
}

TEST_F(Square, ABoundEndsTheSearchOnceANodeIsFarBeyondIt)
{
    const int goal = 2;
    // The goal lies 20 away; nodes beyond 1.2 x 5 = 6 end the search.
    EXPECT_EQ(zone.FindPath(0, &goal, 1, PathfinderHeuristic, points, false, nullptr, 5.0f), FLT_MAX);
    EXPECT_EQ(zone.FindPath(0, &goal, 1, PathfinderHeuristic, points, false, nullptr, 17.0f), 20.0f);
}

TEST_F(Square, TheTargetSteersTheEstimateOnly)
{
    // An estimate aimed far away still finds the goal, at its true length.
    const Vector3 target(-1000, 0, -1000);
    const int goal = 2;
    EXPECT_EQ(zone.FindPath(0, &goal, 1, PathfinderHeuristic, points, false, &target, FLT_MAX), 20.0f);
}

TEST(ZoneSearch, ClosedNodesAreReopenedWhenAShorterWayAppears)
{
    // An estimate that misleads: the long way to 1 (via 2) is taken first
    // and 1 is closed; the short way through 3 then reopens 1, and the goal
    // 4, held back by its estimate, is reached the short way.
    PathfinderZone zone;
    FillZone(zone, { Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(5, 0, 20), Vector3(5, 0, -1),
                     Vector3(20, 0, 0) });
    zone.AddLink(0, 2);
    zone.AddLink(2, 1);
    zone.AddLink(0, 3);
    zone.AddLink(3, 1);
    zone.AddLink(1, 4);
    const auto misleading = [](const Vector3&, const Vector3&, const Vector3& node) {
        return node.x == 20.0f ? 1000.0f : (node.z < 0.0f ? 50.0f : 0.0f);
    };
    PointList points;
    const int goal = 4;
    const float length = zone.FindPath(0, &goal, 1, misleading, points, false, nullptr, FLT_MAX);
    EXPECT_FLOAT_EQ(length, 2.0f * std::sqrt(26.0f) + 10.0f);
    EXPECT_EQ(Indices(zone, points), Ints({ 4, 1, 3, 0 }));
}
