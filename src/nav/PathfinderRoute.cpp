// The shortest path over the zones and portals. Inside one zone it is one
// waypoint search; across zones it searches legs from the start waypoint to
// the start zone's portals and from the goal waypoint to the goal zone's
// portals, a portal route between every pair of such portals, and keeps the
// cheapest combination. Only the first leg and the route are stored in the
// path; the path searches the later legs as they are walked.
//
// The candidate order, the ties (a strictly smaller total replaces the one
// held), the 1.05 route estimate and the first-point trim decide which path
// comes out and are kept as they are.

#include "nav/BinaryHeap.h"
#include "nav/Bitset.h"
#include "nav/NavGeometry.h"
#include "nav/Pathfinder.h"
#include "world/Portal.h"
#include "world/World.h"

#include <cfloat>
#include <memory>
#include <vector>

namespace {

constexpr float kRouteEstimate = 1.05f;

struct RouteNode {
    PathfinderPortal* portal = nullptr;
    int parent = 0;
    int zone = 0;
    float g = 0.0f;
    float h = 0.0f;
};

// One side of the search: the portals of the start (or goal) zone with
// their leg costs and legs. Legs stay at the place they were searched for;
// removing a candidate moves the later candidates and costs down only, and a
// removed candidate's leg is always empty.
struct Candidates {
    Array<PathfinderPortal*> portals;
    std::vector<float> costs;
    std::vector<PointList> legs;

    void Prepare()
    {
        costs.assign(size_t(portals.Count()), FLT_MAX);
        legs.resize(size_t(portals.Count()));
    }
    int Count() const { return portals.Count(); }
    void Remove(int i)
    {
        for (int j = i; j + 1 < portals.Count(); j++)
            portals[j] = portals[j + 1];
        portals.PopBack();
        costs.erase(costs.begin() + i);
    }
};

float DistanceToLine(const Vector3& p, const Vector3& origin, const Vector3& through)
{
    const Vector3 direction = through - origin;
    const float length = direction.Length();
    if (!(length > 0.0f))
        return Distance(p, origin);
    return Vector3::Cross(p - origin, direction).Length() / length;
}

} // namespace

// The slot check of a goal leg: row k must hold waypoints of the goal zone.
// A two-zone portal stored with its rows the other way round is swapped (and
// stays swapped); a row that is still no row of this zone drops the
// candidate.
static bool CheckGoalSlot(PathfinderPortal& p, int k, const PathfinderZone& zone)
{
    if (p.Row(k)[0] < zone.GetWaypointCount())
        return p.RowHoldsWaypoints(k, &zone);
    if (p.SlotCount() != 2)
        return false;
    p.SwapSlots(0, 1);
    return p.RowHoldsWaypoints(k, &zone);
}

float Pathfinder::FindShortestPath(const Vector3& from, const Vector3& to, PathfinderHeuristicFn heuristic,
    PathfinderPath& path, bool restricted)
{
    path.Clear();
    path.goal = to;
    path.legPoints = nullptr;
    path.length = FLT_MAX;
    const int zs = world.FindZoneAt(from);
    const int zt = world.FindZoneAt(to);
    path.currentZone = zs;

    // A World zone the Pathfinder has no zone for is no zone: nothing found.
    PathfinderZone* startZone = GetZone(zs);
    PathfinderZone* goalZone = GetZone(zt);
    if (startZone == nullptr || goalZone == nullptr)
        return 0.0f;
    const int ws = startZone->FindClosestWaypoint(from, FLT_MAX);
    if (ws == -1)
        return 0.0f;
    const int wt = goalZone->FindClosestWaypoint(to, FLT_MAX);
    if (wt == -1)
        return 0.0f;

    if (zs == zt) {
        auto list = std::make_unique<PointList>();
        const int goals[1] = {wt};
        const float cost = startZone->FindPath(ws, goals, 1, heuristic, *list, restricted, nullptr, FLT_MAX);
        if (list->Count() != 0) {
            path.length = cost;
            path.startPoint = PopLastPoint(*list);
            path.legPoints = list.release();
            return path.length;
        }
    }
    // The cross-zone search needs zones of the Pathfinder on both sides.
    if (zs == -1 || zt == -1)
        return 0.0f;

    Candidates start, goal;
    startZone->SortPortalsByDistance(to, start.portals);
    if (start.Count() == 0)
        return FLT_MAX;
    goalZone->SortPortalsByDistance(from, goal.portals);
    if (goal.Count() == 0)
        return FLT_MAX;
    start.Prepare();
    goal.Prepare();

    // Legs toward a portal; a portal not joining the zone is no passage.
    auto startLeg = [&](int i, float bound) {
        PathfinderPortal& p = *start.portals[i];
        const int k = p.FindSlot(zs);
        if (k < 0)
            return FLT_MAX;
        const Vector3 target = p.wide ? to : p.Centre();
        return startZone->FindPath(ws, p.Row(k), p.pointCount, heuristic, start.legs[size_t(i)], restricted, &target,
            bound);
    };
    auto goalLeg = [&](int i, float bound) {
        PathfinderPortal& p = *goal.portals[i];
        const int k = p.FindSlot(zt);
        if (k < 0 || !CheckGoalSlot(p, k, *goalZone))
            return FLT_MAX;
        const Vector3 target = p.wide ? from : p.Centre();
        return goalZone->FindPath(wt, p.Row(k), p.pointCount, heuristic, goal.legs[size_t(i)], restricted, &target,
            bound);
    };

    bool foundS = false, foundG = false;
    int refS = -1, refG = -1;
    float best = FLT_MAX;

    start.costs[0] = startLeg(0, FLT_MAX);
    if (start.costs[0] == FLT_MAX) {
        start.Remove(0);
    } else {
        foundS = true;
        refS = startZone->zonePortals.Find(start.portals[0]);
    }

    if (start.Count() != 0 && start.costs[0] != FLT_MAX && start.portals[0] == goal.portals[0]) {
        goal.costs[0] = goalLeg(0, FLT_MAX);
        if (goal.costs[0] == FLT_MAX) {
            goal.Remove(0);
        } else {
            foundG = true;
            refG = goalZone->zonePortals.Find(goal.portals[0]);
            best = start.costs[0] + goal.costs[0];
        }
    }

    auto filter = [&](Candidates& side, PathfinderZone& zone, bool& found, int& ref, auto leg) {
        int i = found ? 1 : 0;
        while (i < side.Count()) {
            PathfinderPortal* p = side.portals[i];
            if (found) {
                float crossing = FLT_MAX;
                zone.GetPortalCost(p, ref, crossing, restricted);
                side.costs[size_t(i)] = crossing;
                if (crossing == FLT_MAX || crossing > best) {
                    side.Remove(i);
                    continue;
                }
            }
            side.costs[size_t(i)] = leg(i, best);
            if (side.costs[size_t(i)] == FLT_MAX) {
                side.Remove(i);
                continue;
            }
            if (!found) {
                found = true;
                ref = zone.zonePortals.Find(p);
            }
            i++;
        }
    };
    filter(start, *startZone, foundS, refS, startLeg);
    filter(goal, *goalZone, foundG, refG, goalLeg);

    const int n = start.Count() * goal.Count();
    if (n == 0)
        return 0.0f;
    std::vector<float> routeCosts(size_t(n), 0.0f);
    std::vector<Array<PathfinderPortal*>> routes;
    routes.resize(size_t(n));
    float total = FLT_MAX;
    int bestA = -1, bestB = -1;
    for (int a = 0; a < start.Count(); a++) {
        for (int b = 0; b < goal.Count(); b++) {
            const size_t c = size_t(a * goal.Count() + b);
            if (start.portals[a] != goal.portals[b]) {
                routeCosts[c] = FindZoneRoute(start.portals[a], goal.portals[b], routes[c], zs, restricted);
                if (routes[c].Count() == 0)
                    routeCosts[c] = FLT_MAX;
            }
            const float sum = start.costs[size_t(a)] + routeCosts[c] + goal.costs[size_t(b)];
            if (sum < total) {
                total = sum;
                bestA = a;
                bestB = b;
            }
        }
    }
    if (!(total < FLT_MAX))
        return 0.0f;

    Array<PathfinderPortal*>& chosen = routes[size_t(bestA * goal.Count() + bestB)];
    if (chosen.Count() == 0)
        chosen.Push(goal.portals[bestB]);
    path.route = chosen;
    path.legPoints = new PointList(start.legs[size_t(bestA)]);
    if (path.legPoints->Count() > 1)
        path.startPoint = PopLastPoint(*path.legPoints);
    else
        path.startPoint = GetLastPoint(*path.legPoints);

    // Drop point 0 when the start already lies on the line from the start
    // waypoint toward it: walking back to the waypoint would be a detour.
    Vector3 q;
    if (path.GetPoint(0, q)) {
        bool haveDirection = true;
        if (q == path.startPoint)
            haveDirection = path.GetPoint(1, q);
        if (haveDirection && DistanceToLine(from, path.startPoint, q) < 0.1f)
            path.PopPoint();
    }
    path.length = total;
    return total;
}

float Pathfinder::FindZoneRoute(PathfinderPortal* s, PathfinderPortal* t, Array<PathfinderPortal*>& route,
    int startZone, bool restricted)
{
    if (portalCount < 1)
        return 0.0f;
    std::vector<RouteNode> nodes;
    nodes.resize(size_t(portalCount));
    Bitset closed, open;
    closed.Create(portalCount);
    open.Create(portalCount);
    BinaryHeap<RouteNode> heap;
    const Vector3 goalCentre = t->Centre();
    auto nodeOf = [&](const PathfinderPortal* p) { return int(p - portals.get()); };

    const int first = nodeOf(s);
    RouteNode& startNode = nodes[size_t(first)];
    startNode.portal = s;
    startNode.g = 0.0f;
    startNode.parent = -1;
    startNode.zone = startZone;
    startNode.h = kRouteEstimate * Distance(s->Centre(), goalCentre);
    heap.Push(&startNode);
    open.Set(first);

    RouteNode* found = nullptr;
    while (heap.Count() != 0) {
        RouteNode* n = heap.RemoveAt(0);
        const int ni = int(n - nodes.data());
        open.Reset(ni);
        closed.Set(ni);
        if (n->portal == t) {
            found = n;
            break;
        }
        for (int zi = 0; zi < n->portal->SlotCount(); zi++) {
            const int z = n->portal->SlotZone(zi);
            if (z == n->zone)
                continue;
            PathfinderZone* zone = GetZone(z);
            // A zone the Pathfinder lacks, or one that does not list this
            // portal, gives no passage.
            if (z < 0 || zone == nullptr || zone->zonePortals.Find(n->portal) < 0)
                continue;
            for (int j = 0; j < zone->zonePortals.Count(); j++) {
                float c = FLT_MAX;
                PathfinderPortal* q = zone->GetPortalCost(n->portal, j, c, restricted);
                if (c == FLT_MAX)
                    continue;
                const int mi = nodeOf(q);
                RouteNode& m = nodes[size_t(mi)];
                const float g = n->g + c;
                if (!closed.Test(mi) && !open.Test(mi)) {
                    m.parent = ni;
                    m.portal = q;
                    m.zone = z;
                    m.g = g;
                    m.h = kRouteEstimate * Distance(q->Centre(), goalCentre);
                    heap.Push(&m);
                    open.Set(mi);
                } else if (g < m.g) {
                    m.parent = ni;
                    m.zone = z;
                    m.g = g;
                    m.h = kRouteEstimate * Distance(q->Centre(), goalCentre);
                    closed.Reset(mi);
                    if (open.Test(mi)) {
                        heap.Remove(&m);
                        heap.Push(&m);
                    } else {
                        heap.Push(&m);
                        open.Set(mi);
                    }
                }
            }
        }
    }
    if (found == nullptr)
        return 0.0f;
    for (int i = int(found - nodes.data()); i != -1; i = nodes[size_t(i)].parent)
        route.Push(nodes[size_t(i)].portal);
    return found->g;
}

float Pathfinder::FindShortestPath(const Vector3& from, const Vector3& to, NavPathfinderPath& path)
{
    auto* own = dynamic_cast<PathfinderPath*>(&path);
    if (own == nullptr)
        return 0.0f;
    return FindShortestPath(from, to, PathfinderHeuristic, *own, false);
}
