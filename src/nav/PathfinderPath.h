#pragma once

#include "core/Array.h"
#include "math/Vector3.h"
#include "nav/NavPathfinder.h"
#include "nav/PathfinderZone.h"

#include <cfloat>
#include <cstdint>

class Pathfinder;
class PathfinderPortal;

// The position of the list's last entry; (0, 0, 0) when the list is empty.
Vector3 GetLastPoint(const PointList& list);
// Takes the last entry off the list and gives its position; (0, 0, 0) when empty.
Vector3 PopLastPoint(PointList& list);
// Index in the zone's waypoint array of the list's last entry; 0 when empty.
int WaypointIndexOfLast(const PointList& list, const Pathfinder& pathfinder, int zone);

// A path of the zone/portal pathfinder, handed out point by point. A search
// stores the first leg and the route of portals; each later leg is searched
// when its points are first asked for, and a leg that cannot be searched ends
// the path there.
class PathfinderPath : public NavPathfinderPath {
public:
    PathfinderPath() = default;
    ~PathfinderPath() override;
    PathfinderPath(const PathfinderPath&) = delete;
    PathfinderPath& operator=(const PathfinderPath& other);

    void Init(Pathfinder* pathfinder, PathfinderHeuristicFn heuristic, bool restricted);
    void Clear() override;
    // Point i, fetching legs as needed; past the end false, with out the last
    // fetched point (or startPoint when none was fetched).
    bool GetPoint(int i, Vector3& out) override;
    bool GetPointInfo(int i, int& zone, int& waypoint);
    void SmoothPoint(int i, Vector3& out) override;
    bool GetSmoothedPoint(int i, Vector3& position, Vector3& direction);
    // Removes point 0; the length shrinks by its segment to point 1. A
    // finished path stays as it is.
    void PopPoint() override;
    void GetNextPoint(Vector3& position, Vector3& direction);
    bool IsFinished();
    void GetLastFetchedPoint(Vector3& out) const;

    // Adds point i's waypoint to its zone's blocked set; its zone or -1.
    int BlockPoint(int i);
    void ClearZoneBlocked(int zone);
    // Searches again from point 0 when a fetched point ahead of it in the
    // same zone is blocked.
    void Replan();
    // Hands the path to the navigation line buffer, when one is installed.
    void DebugDraw() const;

    // Internal steps of GetPoint, public for the search that fills the path.
    bool NextRawPoint(Vector3& position, int& zone, int& waypoint);
    PointList* BuildNextLeg();

    Pathfinder* pathfinder = nullptr;
    PathfinderHeuristicFn heuristic = nullptr;
    uint8_t initialised = 0;
    uint8_t restricted = 0;
    PointList* legPoints = nullptr;
    Array<PathfinderPortal*> route; // portals still to pass, the next one last
    Vector3 goal{0.0f, 0.0f, 0.0f};
    float length = 0.0f;
    Vector3 startPoint{0.0f, 0.0f, 0.0f};
    int32_t currentZone = -1;
    Array<Vector3> points;
    Array<int> pointZones;
    Array<int> pointWaypoints;
    Array<Vector3> directions;

private:
    PointList* BuildLastLeg();
    PointList* BuildMiddleLeg();
};
