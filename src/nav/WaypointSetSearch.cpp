#include "nav/WaypointSetGraph.h"

#include "nav/GraphSearch.h"
#include "nav/NavGeometry.h"
#include "nav/WaypointGPath2.h"

#include <cfloat>

namespace {

constexpr float kEstimateFactor = 1.1f;

} // namespace

// A* from start to whichever goal is closed first, over stored edge lengths.
// The estimate is 1.1 times the straight distance to the target point, so it
// may overestimate; closed nodes are reopened when a shorter way turns up.
// The search gives up once the node taken exceeds 1.2 times the bound.
float WaypointSetGraph::FindPathInSets(int start, const int* goals, int goalCount, PathCursor* cursor,
                                       bool restrictedOnly, const Vector3* target, float bound, int setFilter)
{
    const int n = waypoints.Count();
    if (n == 0 || edgeLengths == nullptr || goalCount == 0)
        return FLT_MAX;
    const Vector3 aim = target ? *target : waypoints[goals[0]].position;

    Array<GraphSearchNode> nodes;
    nodes.Add(n);
    const int found = RunGraphSearch(
        nodes, start, goals, goalCount, bound,
        [&](int i) { return kEstimateFactor * Distance(aim, waypoints[i].position); },
        [&](int i, auto&& visit) {
            int edge = 0;
            int t;
            float c;
            while (Waypoint* w = GetNextEdge(i, edge, t, c)) {
                if (w->blocked)
                    continue;
                if (restrictedOnly && !w->restricted)
                    continue;
                if (setFilter != -1 && w->setId != setFilter)
                    continue;
                if (cursor && !cursor->AcceptsEdge(c))
                    continue;
                visit(t, c);
            }
        });
    if (found < 0)
        return FLT_MAX;
    if (cursor)
        for (int i = found; i != -1; i = nodes[i].parent)
            cursor->Push(&waypoints[i]);
    return nodes[found].g;
}
