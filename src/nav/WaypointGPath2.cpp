// Save-stream section of a waypoint-set path, little-endian:
//   u16 token 24132
//   3 x f32  point 0 (the end point when the path has no point)
//   3 x f32  goal
// Loading searches the path again from the saved point 0 to the goal.

#include "nav/WaypointGPath2.h"

#include "core/SaveToken.h"
#include "core/StreamValue.h"
#include "nav/NavGeometry.h"
#include "nav/WaypointSetGraph.h"

#include <cfloat>

// Starts an empty stretch that takes the path's edge window, so searches into it use whatever
// SetEdgeWindow last set rather than the cursor's own defaults.
void PathCursor::Init(const WaypointGPath2& path)
{
    route.Reset(0);
    minEdge = path.minEdge;
    maxEdge = path.maxEdge;
}

// Waypoints are stored goal first, so the last entry is the next to visit. NextWaypoint checks
// Count before calling this, so the origin returned for an empty stretch is never mistaken for a
// waypoint there.
Vector3 PathCursor::PopLastPosition()
{
    if (route.Count() == 0)
        return Vector3(0.0f, 0.0f, 0.0f);
    const Vector3 p = route[route.Count() - 1]->position;
    route.PopBack();
    return p;
}

Vector3 PathCursor::PeekLastPosition() const
{
    if (route.Count() == 0)
        return Vector3(0.0f, 0.0f, 0.0f);
    return route[route.Count() - 1]->position;
}

// The index is recovered from the stored pointer through IndexOf, so it means something only while
// the pointer still points into the graph's current waypoint array.
int PathCursor::LastWaypointIndex(const WaypointSetGraph& graph) const
{
    if (route.Count() == 0)
        return 0;
    return graph.IndexOf(route[route.Count() - 1]);
}

WaypointGPath2::~WaypointGPath2()
{
    Clear();
    // Unbinding removes this path from the graph's live-path list, so the graph can no longer
    // reach it once it is destroyed.
    SetGraph(nullptr);
}

// The old graph is unbound before the new one is bound. initialised mirrors whether a graph is
// bound, and Advance does nothing without it.
void WaypointGPath2::SetGraph(WaypointSetGraph* g)
{
    if (graph)
        graph->UnbindPath(this);
    graph = g;
    if (graph)
        graph->BindPath(this);
    initialised = graph != nullptr;
}

// Drops the cursor, the remaining links and every cached point, set, waypoint index and direction;
// start, goal, currentSet and the edge window are kept. Afterwards NextWaypoint returns false
// until a new search fills a cursor.
void WaypointGPath2::Clear()
{
    delete cursor;
    cursor = nullptr;
    route.Reset(0);
    points.Reset(0);
    pointSets.Reset(0);
    pointWaypoints.Reset(0);
    directions.Reset(0);
    length = 0.0f;
}

void WaypointGPath2::GetEndPoint(Vector3& out) const
{
    // This is the last point produced so far, or start before any point exists.
    out = points.Count() > 0 ? points[points.Count() - 1] : start;
}

// Points are produced on demand: each missing index pulls waypoints from the cursor, skipping any
// at the current end point's position, so consecutive points never repeat. When the waypoints run
// out, out holds the end point and false is returned, and the points already produced are kept.
bool WaypointGPath2::GetPoint(int i, Vector3& out)
{
    while (points.Count() <= i) {
        Vector3 last;
        GetEndPoint(last);
        Vector3 p;
        int set;
        int waypoint;
        do {
            if (!NextWaypoint(p, set, waypoint)) {
                out = last;
                return false;
            }
        } while (p == last);
        points.Push(p);
        pointSets.Push(set);
        pointWaypoints.Push(waypoint);
    }
    out = points[i];
    return true;
}

bool WaypointGPath2::NextWaypoint(Vector3& position, int& set, int& waypoint)
{
    if (cursor == nullptr || graph == nullptr)
        return false;
    // This loops because a new stretch may hold only its shared first waypoint, which is popped
    // and leaves the stretch empty again.
    while (cursor->Count() == 0) {
        PathCursor* next = Advance();
        if (next == nullptr)
            return false;
        // The first waypoint of every later stretch is where the last one ended.
        next->PopLastPosition();
    }
    // Advance has already switched currentSet to the set of this stretch. The index is read before
    // the pop, while the waypoint is still the last entry.
    set = currentSet;
    waypoint = cursor->LastWaypointIndex(*graph);
    position = cursor->PopLastPosition();
    return true;
}

// Builds the next stretch. With two or more links left, it crosses the last link into the far set
// and searches towards the waypoints of the link after it. With one link left, it searches to the
// waypoint nearest the goal. With no links, it frees the cursor and reports the end.
PathCursor* WaypointGPath2::Advance()
{
    if (!initialised || graph == nullptr)
        return nullptr;
    if (route.Count() == 0) {
        delete cursor;
        cursor = nullptr;
        return nullptr;
    }
    const int n = route.Count();
    PathCursor* next = new PathCursor(*this);
    if (n >= 2) {
        const SetLink* crossing = route[n - 1];
        const SetLink* after = route[n - 2];
        // Whichever of the link's two sets is not the current one is the set being entered.
        const int nextSet = currentSet == crossing->setA ? crossing->setB : crossing->setA;
        Vector3 from;
        GetEndPoint(from);
        const int entry = graph->ClosestInList(&crossing->waypoints, &from, nextSet);
        // aim starts at the centre of the following link and is passed through CrossPoint for each
        // remaining link, from index n - 2 down to index 0.
        Vector3 aim = after->center;
        for (int k = n - 2; k >= 0; k--)
            aim = graph->CrossPoint(route[k], from, aim);
        if (entry != -1)
            graph->FindPathInSets(entry, after->waypoints.Data(), after->waypoints.Count(), next, false, &aim, FLT_MAX,
                                  nextSet);
        else
            route.Reset(0); // no way across: the path ends after this stretch
        // The crossed link is dropped; when route was reset above, nothing is left to pop.
        if (route.Count() > 0)
            route.PopBack();
        currentSet = nextSet;
    } else {
        // Finding the goal waypoint may re-sort the graph, which empties this
        // path (and frees the links): then the path has ended.
        const int g = graph->FindClosestWaypoint(goal, FLT_MAX);
        // route is checked again after the lookup because the lookup can empty it.
        if (route.Count() == 0 || g == -1) {
            delete next;
            Clear();
            return nullptr;
        }
        const SetLink* last = route[0];
        // The goal's waypoint decides the set of the final stretch.
        currentSet = graph->waypoints[g].setId;
        Vector3 from;
        GetEndPoint(from);
        const int entry = graph->ClosestInList(&last->waypoints, &from, currentSet);
        // If no waypoint of the last link lies in that set, the stretch stays empty, and the next
        // Advance finds no links and ends the path.
        if (entry != -1)
            graph->FindPathInSets(entry, &g, 1, next, false, nullptr, FLT_MAX, currentSet);
        route.PopBack();
    }
    // The old cursor is freed only once the new stretch is built.
    delete cursor;
    cursor = next;
    return cursor;
}

// The direction at point i is the unit vector from the point before it (start for point 0) to the
// point after it. At the path's end it falls back to point i itself, and to prev when neither
// exists. Example: prev (0,0,0) and next (3,0,4) give (0.6,0,0.8). Directions are cached in order.
void WaypointGPath2::SmoothPoint(int i, Vector3& out)
{
    while (directions.Count() <= i) {
        const int k = directions.Count();
        Vector3 prev = start;
        if (k > 0)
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

void WaypointGPath2::PopPoint()
{
    Vector3 unused;
    // Computing direction 0 first keeps directions aligned with points after both lose their first
    // entry.
    SmoothPoint(0, unused);
    directions.RemoveAt(0);
    Vector3 p0;
    Vector3 p1;
    GetPoint(0, p0);
    // length loses the distance to point 1 only when a point 1 exists.
    if (GetPoint(1, p1))
        length -= Distance(p1, p0);
    points.RemoveAt(0);
    pointSets.RemoveAt(0);
    pointWaypoints.RemoveAt(0);
}

bool WaypointGPath2::Save(Stream& stream)
{
    if (!WriteToken(stream, kTokenWaypointGPath2))
        return false;
    Vector3 p;
    // Only point 0 and the goal are stored, never the links. With no points, GetPoint yields the
    // end point, which is start.
    GetPoint(0, p);
    WriteValue(stream, p);
    WriteValue(stream, goal);
    return true;
}

bool WaypointGPath2::Load(Stream& stream)
{
    if (!CheckToken(stream, kTokenWaypointGPath2, kTokenFailWaypointGPath2))
        return false;
    float values[6];
    if (!ReadFloats(stream, values, 6))
        return false;
    // With no graph bound, the six values are consumed, the path stays as it was, and true is
    // still returned.
    if (graph)
        graph->FindShortestPath(Vector3(values[0], values[1], values[2]), Vector3(values[3], values[4], values[5]),
                                this);
    return true;
}
