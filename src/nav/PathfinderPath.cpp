/*
 * Hands out a path of the zone/portal pathfinder one point at a time, searching each leg only when
 * its points are first needed. GetPoint caches points with their zone and waypoint. NextRawPoint
 * takes them off the back of legPoints, so each leg list runs from its end to its start.
 * BuildNextLeg refills it by consuming route from the back: a middle leg crosses one zone between
 * two portals, and the last leg runs from the final portal to the goal. SmoothPoint keeps
 * directions in step with points, and PopPoint drops the front of both.
 */
#include "nav/PathfinderPath.h"

#include "nav/NavGeometry.h"
#include "nav/NavLineBuffer.h"
#include "nav/Pathfinder.h"
#include "world/Portal.h"
#include "world/World.h"

#include <cfloat>

Vector3 GetLastPoint(const PointList& list)
{
    if (list.Count() == 0)
        return Vector3(0.0f, 0.0f, 0.0f);
    return *list[list.Count() - 1];
}

Vector3 PopLastPoint(PointList& list)
{
    const Vector3 p = GetLastPoint(list);
    if (list.Count() != 0)
        list.PopBack();
    return p;
}

// The index is the distance between the entry and waypoint 0's position, so entries must point
// into this zone's own position array; an entry at GetWaypointPos(0) + 5 gives 5.
int WaypointIndexOfLast(const PointList& list, const Pathfinder& pathfinder, int zone)
{
    if (list.Count() == 0)
        return 0;
    const PathfinderZone* z = pathfinder.GetZone(zone);
    return int(list[list.Count() - 1] - z->GetWaypointPos(0));
}

PathfinderPath::~PathfinderPath()
{
    Clear();
    if (pathfinder != nullptr)
        pathfinder->UnbindPath(this);
}

// The leg list is copied into a new list, since Clear has just freed this path's own. The path
// leaves a different pathfinder before binding to the other's.
PathfinderPath& PathfinderPath::operator=(const PathfinderPath& other)
{
    if (this == &other)
        return *this;
    Clear();
    if (pathfinder != nullptr && pathfinder != other.pathfinder)
        pathfinder->UnbindPath(this);
    pathfinder = other.pathfinder;
    if (pathfinder != nullptr)
        pathfinder->BindPath(this);
    heuristic = other.heuristic;
    initialised = other.initialised;
    restricted = other.restricted;
    if (other.legPoints != nullptr)
        legPoints = new PointList(*other.legPoints);
    route = other.route;
    goal = other.goal;
    length = other.length;
    startPoint = other.startPoint;
    currentZone = other.currentZone;
    points = other.points;
    pointZones = other.pointZones;
    pointWaypoints = other.pointWaypoints;
    directions = other.directions;
    return *this;
}

// Only the owner, heuristic and flags change; any points already held stay until Clear. Setting
// initialised lets BuildNextLeg search legs.
void PathfinderPath::Init(Pathfinder* owner, PathfinderHeuristicFn estimate, bool restrictedOnly)
{
    if (pathfinder != nullptr && pathfinder != owner)
        pathfinder->UnbindPath(this);
    pathfinder = owner;
    if (pathfinder != nullptr)
        pathfinder->BindPath(this);
    heuristic = estimate;
    restricted = restrictedOnly ? 1 : 0;
    initialised = 1;
}

// The owner binding, goal, startPoint, currentZone and heuristic are kept.
void PathfinderPath::Clear()
{
    delete legPoints;
    legPoints = nullptr;
    route.Reset(0);
    points.Reset(0);
    pointZones.Reset(0);
    pointWaypoints.Reset(0);
    directions.Reset(0);
    length = 0.0f;
}

void PathfinderPath::GetLastFetchedPoint(Vector3& out) const
{
    out = points.Count() != 0 ? points[points.Count() - 1] : startPoint;
}

// Raw points equal to the last fetched one are skipped, so a repeat such as A, A, B becomes the
// two points A and B.
bool PathfinderPath::GetPoint(int i, Vector3& out)
{
    while (points.Count() <= i) {
        Vector3 last;
        GetLastFetchedPoint(last);
        Vector3 p;
        int zone, waypoint;
        do {
            if (!NextRawPoint(p, zone, waypoint)) {
                out = last;
                return false;
            }
        } while (p == last);
        points.Push(p);
        pointZones.Push(zone);
        pointWaypoints.Push(waypoint);
    }
    out = points[i];
    return true;
}

bool PathfinderPath::GetPointInfo(int i, int& zone, int& waypoint)
{
    Vector3 p;
    if (i < 0 || !GetPoint(i, p))
        return false;
    zone = pointZones[i];
    waypoint = pointWaypoints[i];
    return true;
}

// The loop builds again while a leg comes back empty once its repeated first point is dropped. The
// waypoint index is read before the pop, because it looks at the last entry.
bool PathfinderPath::NextRawPoint(Vector3& position, int& zone, int& waypoint)
{
    if (legPoints == nullptr)
        return false;
    while (legPoints->Count() == 0) {
        PointList* leg = BuildNextLeg();
        if (leg == nullptr)
            return false;
        // The leg's first point repeats the portal point the last one ended on.
        leg->PopBack();
    }
    zone = currentZone;
    waypoint = WaypointIndexOfLast(*legPoints, *pathfinder, currentZone);
    position = PopLastPoint(*legPoints);
    return true;
}

// An empty route frees legPoints, so every later NextRawPoint fails at once.
PointList* PathfinderPath::BuildNextLeg()
{
    if (!initialised)
        return nullptr;
    if (route.Count() == 0) {
        delete legPoints;
        legPoints = nullptr;
        return nullptr;
    }
    return route.Count() == 1 ? BuildLastLeg() : BuildMiddleLeg();
}

// The portal is popped even when no leg is found, so the next call sees an empty route and ends
// the path. The leg runs from the portal point in the goal's zone that is closest to the last
// fetched point, to the waypoint closest to the goal.
PointList* PathfinderPath::BuildLastLeg()
{
    PathfinderPortal* p = route[route.Count() - 1];
    const int goalZone = pathfinder->GetWorld()->FindZoneAt(goal);
    route.PopBack();
    // A goal outside the portal's zones (or in a zone the Pathfinder lacks)
    // is no passage: the path ends here.
    const int slot = goalZone < 0 ? -1 : p->FindSlot(goalZone);
    PathfinderZone* z = goalZone < 0 ? nullptr : pathfinder->GetZone(goalZone);
    if (slot < 0 || z == nullptr || p->pointCount == 0)
        return nullptr;
    Vector3 last;
    GetLastFetchedPoint(last);
    const int start = p->ClosestPoint(last, *z, slot);
    const int target = z->FindClosestWaypoint(goal, FLT_MAX);
    if (start < 0 || target < 0)
        return nullptr;
    auto* list = new PointList();
    const int goals[1] = {target};
    z->FindPath(start, goals, 1, heuristic, *list, false, nullptr, FLT_MAX);
    if (list->Count() == 0) {
        delete list;
        return nullptr;
    }
    currentZone = goalZone;
    delete legPoints;
    legPoints = list;
    return list;
}

PointList* PathfinderPath::BuildMiddleLeg()
{
    PathfinderPortal* p1 = route[route.Count() - 1];
    PathfinderPortal* p2 = route[route.Count() - 2];

    // The first portal ahead that is not wide is what the leg aims at.
    Vector3 target = goal;
    for (int i = route.Count() - 2; i >= 0; i--) {
        if (!route[i]->wide) {
            target = route[i]->Centre();
            break;
        }
    }

    Vector3 last;
    GetLastFetchedPoint(last);
    auto* list = new PointList();
    int zoneOfLeg = -1;
    // Each zone of p1 that p2 also touches is tried in slot order until one search gives points.
    // The search starts at p1's point closest to the last fetched point and may end at any of p2's
    // points in that zone.
    for (int a = 0; a < p1->SlotCount() && list->Count() == 0; a++) {
        const int zoneIndex = p1->SlotZone(a);
        const int b = p2->FindSlot(zoneIndex);
        PathfinderZone* z = pathfinder->GetZone(zoneIndex);
        if (b < 0 || zoneIndex < 0 || z == nullptr || p1->pointCount == 0 || p2->pointCount == 0)
            continue;
        const int start = p1->ClosestPoint(last, *z, a);
        if (start < 0)
            continue;
        z->FindPath(start, p2->Row(b), p2->pointCount, heuristic, *list, restricted, &target, FLT_MAX);
        if (list->Count() != 0)
            zoneOfLeg = zoneIndex;
    }
    route.PopBack();
    if (list->Count() == 0) {
        delete list;
        return nullptr;
    }
    delete legPoints;
    legPoints = list;
    currentZone = zoneOfLeg;
    return list;
}

// The direction at k runs from point k - 1 (startPoint when k is 0) to point k + 1. At the end of
// the path it falls back to point k, then to prev itself.
void PathfinderPath::SmoothPoint(int i, Vector3& out)
{
    while (directions.Count() <= i) {
        const int k = directions.Count();
        Vector3 prev = startPoint;
        if (k != 0)
            GetPoint(k - 1, prev);
        Vector3 next;
        if (!GetPoint(k + 1, next) && !GetPoint(k, next))
            next = prev;
        Vector3 direction = next - prev;
        direction.Normalize();
        directions.Push(direction);
    }
    out = directions[i];
}

bool PathfinderPath::GetSmoothedPoint(int i, Vector3& position, Vector3& direction)
{
    SmoothPoint(i, direction);
    return GetPoint(i, position);
}

// SmoothPoint(0) makes sure directions holds an entry 0 before it is removed, so directions stay
// aligned with points.
void PathfinderPath::PopPoint()
{
    Vector3 p0;
    if (!GetPoint(0, p0))
        return;
    Vector3 direction;
    SmoothPoint(0, direction);
    directions.RemoveAt(0);
    Vector3 p1;
    if (GetPoint(1, p1))
        length -= Distance(p1, p0);
    points.RemoveAt(0);
    pointZones.RemoveAt(0);
    pointWaypoints.RemoveAt(0);
}

void PathfinderPath::GetNextPoint(Vector3& position, Vector3& direction)
{
    GetSmoothedPoint(0, position, direction);
    PopPoint();
}

// This may search further legs to find out.
bool PathfinderPath::IsFinished()
{
    Vector3 p;
    return !GetPoint(0, p);
}

int PathfinderPath::BlockPoint(int i)
{
    int zone, waypoint;
    if (!GetPointInfo(i, zone, waypoint))
        return -1;
    PathfinderZone* z = pathfinder->GetZone(zone);
    if (z == nullptr)
        return -1;
    z->SetBlocked(waypoint);
    return zone;
}

void PathfinderPath::ClearZoneBlocked(int zone)
{
    PathfinderZone* z = pathfinder ? pathfinder->GetZone(zone) : nullptr;
    if (z != nullptr)
        z->ClearBlocked();
}

// Only fetched points that follow point 0 without a break in its zone are checked. The new search
// uses PathfinderHeuristic rather than the stored heuristic, and keeps the restricted flag.
void PathfinderPath::Replan()
{
    Vector3 p0;
    if (pathfinder == nullptr || !GetPoint(0, p0))
        return;
    const int zone = pointZones[0];
    const PathfinderZone* z = pathfinder->GetZone(zone);
    if (z == nullptr)
        return;
    for (int i = 1; i < points.Count() && pointZones[i] == zone; i++) {
        if (z->blockedSet.Test(pointWaypoints[i])) {
            pathfinder->FindShortestPath(p0, goal, PathfinderHeuristic, *this, restricted != 0);
            return;
        }
    }
}

void PathfinderPath::DebugDraw() const
{
    if (gNavLineBuffer)
        gNavLineBuffer->DrawPathfinderPath(*this);
}
