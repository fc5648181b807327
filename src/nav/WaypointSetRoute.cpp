/*
 * Plans routes across waypoint sets. When start and goal share a set, a search inside that set is
 * tried first. Otherwise a route through one link between the start and goal sets is compared with
 * chains of links found by FindLinkRoute, each leg priced by FindPathInSets. The winning
 * start-side cursor becomes the path's cursor, and the chosen links go into path->route.
 */
#include "nav/WaypointSetGraph.h"

#include "nav/BinaryHeap.h"
#include "nav/Bitset.h"
#include "nav/NavGeometry.h"
#include "nav/WaypointGPath2.h"

#include <cfloat>
#include <memory>

namespace {

// There is one node per set link. parent is the link reached from, and viaSet is the set the
// search arrived through, so the link's other set is the one expanded next.
struct LinkSearchNode {
    SetLink* link;
    int32_t parent;
    int32_t viaSet;
    float g;
    float h;
};

// The estimate can overestimate, which is why closed links are reopened when a cheaper way turns
// up.
constexpr float kLinkEstimateFactor = 1.05f;
constexpr float kBoundFactor = 1.2f;

// Distance from p to the infinite line through origin along the unit direction.
float DistanceToLine(const Vector3& p, const Vector3& origin, const Vector3& direction)
{
    const Vector3 d = p - origin;
    // The length of d × u is |d| times the sine of the angle, which is the perpendicular distance.
    return Vector3::Cross(d, direction).Length();
}

} // namespace

float WaypointSetGraph::FindShortestPath(const Vector3& from, const Vector3& to, WaypointGPath2* path)
{
    // The automatic data is generated first; automaticPresent is checked below.
    GenerateAutomatic();
    path->Clear();
    path->goal = to;
    path->length = 0.0f;
    // Start is set equal to the goal, so the early returns leave a zero-length path.
    path->start = to;
    if (Distance(from, to) < 0.0001f)
        return 0.0f;
    const int s = FindClosestWaypoint(from, FLT_MAX);
    if (s == -1)
        return 0.0f;
    const int g = FindClosestWaypoint(to, FLT_MAX);
    // From here an early return gives 0 but leaves length at FLT_MAX, unlike the returns above.
    path->length = FLT_MAX;
    // A goal too far for a float distance (or at a NaN position) has no
    // nearest waypoint.
    if (g == -1 || !automaticPresent)
        return 0.0f;
    const int startSet = waypoints[s].setId;
    const int goalSet = waypoints[g].setId;
    path->currentSet = startSet;

    if (startSet == goalSet) {
        // The cursor is filled from the goal back to the start, so its last position is the start
        // waypoint; ownership passes to the path. An empty result falls through to the link
        // searches.
        auto c = std::make_unique<PathCursor>(*path);
        const float cost = FindPathInSets(s, &g, 1, c.get(), false, nullptr, FLT_MAX, startSet);
        if (c->Count() > 0) {
            path->start = c->PopLastPosition();
            path->cursor = c.release();
            path->length = cost;
            return cost;
        }
    }

    // Links of the start set: those into the goal set, and the others.
    const SetInfo& startInfo = setInfos[startSet];
    Array<int> direct;
    Array<int> others;
    for (int link : startInfo.links) {
        const SetLink* l = setLinks[link];
        if (l->setA == goalSet || l->setB == goalSet)
            direct.Push(link);
        else
            others.Push(link);
    }
    float best = FLT_MAX;
    PathCursor bestCursor(*path);
    int chosenDirect = -1;
    bool chosenChain = false;
    Array<int> chosenRoute;
    int chosenOther = -1;

    // The link with the smallest from-centre-to sum is moved last, so the reverse loop tries it
    // first and its total bounds the later searches. Example: sums {50, 30, 40} are tried in the
    // order 30, 40, 50.
    if (direct.Count() > 0) {
        int preferred = 0;
        float preferredSum = 0.0f;
        for (int d = 0; d < direct.Count(); d++) {
            const SetLink* l = setLinks[direct[d]];
            const float sum = Distance(l->center, from) + Distance(l->center, to);
            if (d == 0 || sum < preferredSum) {
                preferred = d;
                preferredSum = sum;
            }
        }
        const int moved = direct[preferred];
        direct.RemoveAt(preferred);
        direct.Push(moved);
        for (int d = direct.Count() - 1; d >= 0; d--) {
            const SetLink* l = setLinks[direct[d]];
            PathCursor c1(*path);
            // CrossPoint returns its last argument when it picks neither end, and in that case
            // both legs aim at from.
            Vector3 aim = CrossPoint(l, from, to);
            if (aim == to)
                aim = from;
            const float leg1 = FindPathInSets(s, l->waypoints.Data(), l->waypoints.Count(), &c1, false, &aim, best,
                                              startSet);
            if (leg1 == FLT_MAX)
                continue;
            PathCursor c2(*path);
            // The goal leg is searched from g toward the link; only the start-side cursor c1 is
            // kept.
            const float leg2 = FindPathInSets(g, l->waypoints.Data(), l->waypoints.Count(), &c2, false, &aim, best,
                                              goalSet);
            if (leg2 == FLT_MAX)
                continue;
            if (leg1 + leg2 < best) {
                best = leg1 + leg2;
                chosenDirect = direct[d];
                bestCursor = c1;
            }
        }
    }

    const Array<int>& goalLinks = setInfos[goalSet].links;
    // Every pair of start link and goal link is priced. Leg costs are cached per link, with -1
    // meaning not yet computed, so each leg search runs at most once.
    if (others.Count() > 0 && goalLinks.Count() > 0) {
        Array<float> startCost;
        Array<float> endCost;
        Array<PathCursor> startCursors;
        Array<PathCursor> endCursors;
        startCost.Add(others.Count());
        for (int i = 0; i < others.Count(); i++) {
            startCost[i] = -1.0f;
            startCursors.Push(PathCursor(*path));
        }
        endCost.Add(goalLinks.Count());
        for (int j = 0; j < goalLinks.Count(); j++) {
            endCost[j] = -1.0f;
            endCursors.Push(PathCursor(*path));
        }
        Array<int> route;
        for (int i = 0; i < others.Count(); i++) {
            const SetLink* li = setLinks[others[i]];
            for (int j = 0; j < goalLinks.Count(); j++) {
                const SetLink* lj = setLinks[goalLinks[j]];
                route.Reset(0);
                const float lc = FindLinkRoute(others[i], goalLinks[j], &route, startSet, best);
                // FindLinkRoute leaves the route empty when it finds no chain.
                if (route.Count() == 0 || lc > best)
                    continue;
                if (startCost[i] < 0.0f)
                    startCost[i] = FindPathInSets(s, li->waypoints.Data(), li->waypoints.Count(), &startCursors[i],
                                                  false, &li->center, best, startSet);
                // Skips the goal-leg search when the link route and start leg already exceed best.
                if (lc + startCost[i] > best)
                    continue;
                if (endCost[j] < 0.0f)
                    endCost[j] = FindPathInSets(g, lj->waypoints.Data(), lj->waypoints.Count(), &endCursors[j],
                                                false, &lj->center, best, goalSet);
                const float total = lc + startCost[i] + endCost[j];
                if (total > best || startCost[i] == FLT_MAX || endCost[j] == FLT_MAX)
                    continue;
                best = total;
                chosenChain = true;
                chosenRoute = route;
                chosenOther = i;
            }
        }
        if (chosenChain)
            bestCursor = startCursors[chosenOther];
    }

    // A chain is only chosen when its total is no worse than the best found before it, so it takes
    // precedence over the direct link.
    if (chosenChain) {
        for (int link : chosenRoute)
            path->route.Push(setLinks[link]);
    } else if (chosenDirect >= 0) {
        path->route.Push(setLinks[chosenDirect]);
    }
    // With neither candidate found, 0 is returned and length stays FLT_MAX.
    if (!(best < FLT_MAX))
        return 0.0f;
    path->cursor = new PathCursor(bestCursor);

    // With more than one point, the start waypoint is taken out of the cursor; a single point
    // stays in it.
    if (path->cursor->Count() > 1)
        path->start = path->cursor->PopLastPosition();
    else
        path->start = path->cursor->PeekLastPosition();

    // Drop point 0 when the start already lies on the way to the point after it.
    Vector3 p;
    bool have = path->GetPoint(0, p);
    if (have && p == path->start)
        have = path->GetPoint(1, p);
    if (have) {
        Vector3 direction = p - path->start;
        direction.Normalize();
        // Within 0.1 of that line, from already lies on the way, and point 0 is dropped.
        if (DistanceToLine(from, path->start, direction) < 0.1f)
            path->PopPoint();
    }
    path->length = best;
    return best;
}

// A* over set links. Going from link i through set x to link j costs info.linkCosts[a * n + b], an
// n-by-n table indexed by positions in x's link list, where FLT_MAX means no connection. The route
// is filled goal first. Returns 0 with an empty route when the goal is not reached.
float WaypointSetGraph::FindLinkRoute(int startLink, int goalLink, Array<int>* route, int startViaSet, float bound)
{
    const int count = setLinks.Count();
    const Vector3 goalCenter = setLinks[goalLink]->center;
    Array<LinkSearchNode> nodes;
    // Nodes are indexed by link, so a node's offset in this array gives its link index.
    nodes.Add(count);
    Bitset open;
    Bitset closed;
    open.Create(count);
    closed.Create(count);
    BinaryHeap<LinkSearchNode> heap;

    LinkSearchNode* first = &nodes[startLink];
    first->link = setLinks[startLink];
    first->parent = -1;
    first->viaSet = startViaSet;
    first->g = 0.0f;
    first->h = kLinkEstimateFactor * Distance(first->link->center, goalCenter);
    heap.Push(first);
    open.Set(startLink);

    int found = -1;
    while (heap.Count() > 0) {
        LinkSearchNode* node = heap.RemoveAt(0);
        const int i = static_cast<int>(node - nodes.Data());
        open.Reset(i);
        closed.Set(i);
        if (i == goalLink) {
            found = i;
            break;
        }
        // Gives up once the node taken costs more than 1.2 times the bound.
        if (node->g > kBoundFactor * bound)
            break;
        const SetLink* link = setLinks[i];
        // The set on the far side from the one arrived through.
        const int x = link->setA == node->viaSet ? link->setB : link->setA;
        const SetInfo& info = setInfos[x];
        const int a = info.links.Find(i);
        const int n = info.links.Count();
        if (a < 0)
            continue;
        for (int b = 0; b < n; b++) {
            const float cost = info.linkCosts[a * n + b];
            if (cost == FLT_MAX)
                continue;
            const int j = info.links[b];
            const float newG = node->g + cost;
            LinkSearchNode* next = &nodes[j];
            const bool known = closed.Test(j) || open.Test(j);
            // A known link is only updated when the new cost is strictly lower.
            if (known && !(newG < next->g))
                continue;
            next->link = setLinks[j];
            next->parent = i;
            next->viaSet = x;
            next->g = newG;
            next->h = kLinkEstimateFactor * Distance(next->link->center, goalCenter);
            if (!known) {
                heap.Push(next);
                open.Set(j);
                continue;
            }
            // A closed link is reopened; an open one is re-keyed by removing and pushing it again.
            closed.Reset(j);
            if (open.Test(j)) {
                heap.Remove(next);
                heap.Push(next);
            } else {
                open.Set(j);
                heap.Push(next);
            }
        }
    }
    if (found < 0)
        return 0.0f;
    for (int i = found; i != -1; i = nodes[i].parent)
        route->Push(i);
    return nodes[found].g;
}

// Returns the list entry nearest point by squared distance, counting only set members unless set
// is -1. Ties keep the first entry, and -1 is returned when none qualifies.
int WaypointSetGraph::ClosestInList(const Array<int>* list, const Vector3* point, int set) const
{
    int result = -1;
    float best = 0.0f;
    for (int w : *list) {
        if (set != -1 && waypoints[w].setId != set)
            continue;
        const float d = (waypoints[w].position - *point).LengthSquared();
        if (result < 0 || d < best) {
            result = w;
            best = d;
        }
    }
    return result;
}

Vector3 WaypointSetGraph::CrossPoint(const SetLink* link, const Vector3& eye, const Vector3& aim) const
{
    const Vector3 a = waypoints[link->endA].position;
    const Vector3 b = waypoints[link->endB].position;
    // nA is the part of a − b perpendicular to the sight line from eye to a, so a positive dot
    // means aim lies past a.
    const Vector3 nA = Vector3::Cross(Vector3::Cross(a - eye, a - b), a - eye);
    if ((aim - a).Dot(nA) > 0.0f)
        return a;
    // mB is the part of b − a perpendicular to the sight line from eye to b.
    const Vector3 nB = Vector3::Cross(b - a, b - eye);
    const Vector3 mB = Vector3::Cross(b - eye, nB);
    if ((aim - b).Dot(mB) > 0.0f)
        return b;
    return aim;
}
