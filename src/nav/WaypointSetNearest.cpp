#include "nav/WaypointSetGraph.h"

// The nearest waypoint by a bisection on x and an outward scan that stops
// on each side once the x distance alone exceeds the best found. Ties keep
// the waypoint met first: the start, then per step left before right.
int WaypointSetGraph::FindClosestWaypoint(const Vector3& p, float maxDist)
{
    const int count = waypoints.Count();
    if (count == 0)
        return -1;
    if (!sortedByX)
        SortWaypoints();
    int lo = 0;
    int hi = count;
    while (lo + 1 != hi) {
        const int mid = (lo + hi) / 2;
        if (waypoints[mid].position.x < p.x)
            lo = mid;
        else
            hi = mid;
    }
    const int start = lo;
    float best = (waypoints[start].position - p).LengthSquared();
    int result = start;
    bool goLeft = start >= 1;
    bool goRight = start + 1 < count;
    for (int step = 1; goLeft || goRight; step++) {
        if (goLeft) {
            const int k = start - step;
            const float d = (waypoints[k].position - p).LengthSquared();
            if (d < best) {
                best = d;
                result = k;
            }
            const float dx = p.x - waypoints[k].position.x;
            if (dx * dx > best || step == start)
                goLeft = false;
        }
        if (goRight) {
            const int k = start + step;
            const float d = (waypoints[k].position - p).LengthSquared();
            if (d < best) {
                best = d;
                result = k;
            }
            const float dx = waypoints[k].position.x - p.x;
            if (dx * dx > best || step == count - start - 1)
                goRight = false;
        }
    }
    return best < maxDist * maxDist ? result : -1;
}

void WaypointSetGraph::SetSelected(int i, bool select)
{
    Waypoint& w = waypoints[i];
    if (select && !IsSetEnabled(w.setId))
        w.selected = 0;
    else
        w.selected = select ? 1 : 0;
    moveUndo.Reset(0);
}

void WaypointSetGraph::ForgetMoveUndo(int i)
{
    for (int k = 0; k < moveUndo.Count(); k++) {
        if (moveUndo[k].waypoint == i) {
            moveUndo.RemoveAtSwap(k);
            return;
        }
    }
}
