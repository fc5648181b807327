#include "nav/WaypointSetGraph.h"

#include "nav/BinaryHeap.h"
#include "nav/Bitset.h"
#include "nav/NavGeometry.h"
#include "nav/WaypointGPath2.h"

#include <cfloat>

namespace {

struct SearchNode {
    int32_t parent;
    float g;
    float h;
};

constexpr float kEstimateFactor = 1.1f;
constexpr float kBoundFactor = 1.2f;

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

    Bitset closed;
    Bitset open;
    closed.Create(n);
    open.Create(n);
    BinaryHeap<SearchNode> heap;
    Array<SearchNode> nodes;
    nodes.Add(n);

    SearchNode* first = &nodes[start];
    first->parent = -1;
    first->g = 0.0f;
    first->h = kEstimateFactor * Distance(aim, waypoints[start].position);
    heap.Push(first);
    open.Set(start);

    int found = -1;
    while (heap.Count() > 0) {
        SearchNode* node = heap.RemoveAt(0);
        const int i = static_cast<int>(node - nodes.Data());
        open.Reset(i);
        closed.Set(i);
        for (int k = 0; k < goalCount; k++)
            if (goals[k] == i)
                found = i;
        if (found >= 0)
            break;
        if (node->g > kBoundFactor * bound)
            break;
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
            SearchNode* next = &nodes[t];
            const float g = node->g + c;
            if (!closed.Test(t) && !open.Test(t)) {
                next->parent = i;
                next->g = g;
                next->h = kEstimateFactor * Distance(aim, w->position);
                heap.Push(next);
                open.Set(t);
            } else if (g < next->g) {
                next->parent = i;
                next->g = g;
                closed.Reset(t);
                if (!open.Test(t)) {
                    heap.Push(next);
                    open.Set(t);
                } else {
                    heap.Remove(next);
                    heap.Push(next);
                }
            }
        }
    }
    if (found < 0)
        return FLT_MAX;
    if (cursor)
        for (int i = found; i != -1; i = nodes[i].parent)
            cursor->Push(&waypoints[i]);
    return nodes[found].g;
}
