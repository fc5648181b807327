#pragma once

#include "core/Array.h"
#include "math/Vector3.h"

#include <cstdint>

class Stream;
class WaypointGPath2;
class WaypointSetGraph;
struct SetLink;
struct Waypoint;

// One stretch of a path: waypoints pushed goal first, start last, so the
// next waypoint is always the last entry. The edge window limits the
// searches that fill it.
class PathCursor {
public:
    PathCursor() = default;
    explicit PathCursor(const WaypointGPath2& path) { Init(path); }

    void Init(const WaypointGPath2& path);
    void Push(Waypoint* w) { route.Push(w); }
    int Count() const { return route.Count(); }
    // (0, 0, 0) and no change when empty.
    Vector3 PopLastPosition();
    Vector3 PeekLastPosition() const;
    // minEdge < length < maxEdge, both strict; NaN is refused.
    bool AcceptsEdge(float length) const { return minEdge < length && length < maxEdge; }
    // The graph index of the last waypoint; 0 when empty.
    int LastWaypointIndex(const WaypointSetGraph& graph) const;
    Waypoint* At(int i) const { return route[i]; }

    Array<Waypoint*> route;
    float minEdge = 0.0f;
    float maxEdge = 10000.0f;
};

// A path over a waypoint-set graph, handed out point by point. Only the
// first stretch is searched by FindShortestPath; each later one (inside the
// next set) is searched when its points are first asked for.
class WaypointGPath2 {
public:
    WaypointGPath2() = default;
    ~WaypointGPath2();
    WaypointGPath2(const WaypointGPath2&) = delete;
    WaypointGPath2& operator=(const WaypointGPath2&) = delete;

    // Binds the path to a graph (null unbinds); the graph empties its bound
    // paths whenever the data they point into changes.
    void SetGraph(WaypointSetGraph* g);
    WaypointSetGraph* GetGraph() const { return graph; }
    void SetEdgeWindow(float min, float max)
    {
        minEdge = min;
        maxEdge = max;
    }
    void Clear();
    bool GetPoint(int i, Vector3& out);
    void GetEndPoint(Vector3& out) const;
    void SmoothPoint(int i, Vector3& out);
    void PopPoint();
    bool NextWaypoint(Vector3& position, int& set, int& waypoint);
    PathCursor* Advance();

    // Save-stream section: u16 token, point 0, goal (3 x f32 each).
    bool Save(Stream& stream);
    bool Load(Stream& stream);

    WaypointSetGraph* graph = nullptr;
    uint8_t initialised = 0;
    PathCursor* cursor = nullptr;
    Array<SetLink*> route; // links still to cross, the next one last
    Vector3 goal{0.0f, 0.0f, 0.0f};
    float length = 0.0f;
    Vector3 start{0.0f, 0.0f, 0.0f};
    int32_t currentSet = 0;
    float minEdge = 0.0f;
    float maxEdge = 1000.0f;
    Array<Vector3> points;
    Array<int> pointSets;
    Array<int> pointWaypoints;
    Array<Vector3> directions;
};
