#include "nav/PathfinderZone.h"

#include "nav/GraphSearch.h"
#include "nav/NavGeometry.h"

#include <cfloat>

float PathfinderHeuristic(const Vector3& from, const Vector3& target, const Vector3& node)
{
    (void)from;
    return Distance(target, node) * 1.1f;
}

// A* from start to whichever goal is closed first. Steps cost the distance
// between the waypoints; a link's stored value only says the link exists.
float PathfinderZone::FindPath(int start, const int* goals, int goalCount, PathfinderHeuristicFn heuristic,
                               PointList& points, bool restrictedOnly, const Vector3* target, float bound)
{
    const int n = waypoints.Count();
    if (n == 0 || !linkCosts || goalCount == 0)
        return FLT_MAX;
    const Vector3 aim = target ? *target : waypoints[goals[0]];
    const Vector3 from = waypoints[start];

    Array<GraphSearchNode> nodes;
    nodes.Add(n);
    const int found = RunGraphSearch(
        nodes, start, goals, goalCount, bound, [&](int i) { return heuristic(from, aim, waypoints[i]); },
        [&](int i, auto&& visit) {
            auto step = [&](int t) {
                if (!IsBlocked(t) && (!restrictedOnly || IsRestricted(t)))
                    visit(t, Distance(waypoints[i], waypoints[t]));
            };
            if (IsSparse()) {
                // NextNeighbourIndex in one pass: each later link whose target
                // lies past the last one taken, which is every link of a list
                // in ascending order.
                int cursor = 0;
                for (int k = firstLink[i]; k < firstLink[i] + linkCount[i]; k++) {
                    if (linkTargets[k] >= cursor) {
                        cursor = linkTargets[k] + 1;
                        step(linkTargets[k]);
                    }
                }
                return;
            }
            int cursor = 0;
            float value;
            for (int t = NextNeighbourIndex(i, cursor, value); t >= 0; t = NextNeighbourIndex(i, cursor, value))
                step(t);
        });
    if (found < 0)
        return FLT_MAX;
    for (int i = found; i != -1; i = nodes[i].parent)
        points.Push(&waypoints[i]);
    return nodes[found].g;
}
