#include "nav/PathfinderZone.h"

#include "nav/BinaryHeap.h"
#include "nav/NavGeometry.h"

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

float PathfinderHeuristic(const Vector3& from, const Vector3& target, const Vector3& node)
{
    (void)from;
    return Distance(target, node) * kEstimateFactor;
}

// A* from start to whichever goal is closed first. Steps cost the distance
// between the waypoints; a link's stored value only says the link exists.
// Each node's estimate is taken once, when it is first opened, and closed
// nodes are reopened when a shorter way to them turns up.
float PathfinderZone::FindPath(int start, const int* goals, int goalCount, PathfinderHeuristicFn heuristic,
                               PointList& points, bool restrictedOnly, const Vector3* target, float bound)
{
    const int n = waypoints.Count();
    if (n == 0 || !linkCosts || goalCount == 0)
        return FLT_MAX;
    const Vector3 aim = target ? *target : waypoints[goals[0]];
    const Vector3 from = waypoints[start];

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
    first->h = heuristic(from, aim, from);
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
        int cursor = 0;
        float value;
        for (int t = NextNeighbourIndex(i, cursor, value); t >= 0; t = NextNeighbourIndex(i, cursor, value)) {
            if (IsBlocked(t))
                continue;
            if (restrictedOnly && !IsRestricted(t))
                continue;
            SearchNode* next = &nodes[t];
            const float g = node->g + LinkLength(i, t);
            if (!closed.Test(t) && !open.Test(t)) {
                next->parent = i;
                next->g = g;
                next->h = heuristic(from, aim, waypoints[t]);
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
    for (int i = found; i != -1; i = nodes[i].parent)
        points.Push(&waypoints[i]);
    return nodes[found].g;
}
