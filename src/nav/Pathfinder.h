#pragma once

#include "nav/NavPathfinder.h"
#include "nav/PathfinderPath.h"
#include "nav/PathfinderPortal.h"
#include "nav/PathfinderZone.h"

#include <cstdint>
#include <memory>
#include <vector>

struct Camera;
class FloorSet;
class Stream;
class World;

// The zone/portal navigation of a level: one waypoint graph per World zone
// (entry i stands for World zone i once built or loaded in the named form),
// one record per World portal, and a default zone for a World without zones.
// Edits act on the edit zone, the zone holding the viewer; no viewer (as on
// the server) means no edit zone.
class Pathfinder : public NavPathfinder {
public:
    explicit Pathfinder(World& world);
    ~Pathfinder() override;

    void Clear() override;
    void ClearZones();
    void ClearPortals();

    // The .wpm file through the file system; on a refused file the
    // Pathfinder is left empty.
    bool Load(const char* file, float scale, bool skipPortals) override;
    bool Save(const char* file, float scale);
    // The .flm floors on the disk path as given.
    bool LoadFloors(const char* file, float scale) override;
    bool SaveFloors(const char* file, float scale);

    // Rebuilds the portal records and the zones' crossing costs from the
    // waypoints; the number of waypoints the portals added.
    int Build(float portalDistance);
    void PrepareFloors();

    // The shortest path between two positions, its first leg and portal
    // route stored in the path. See PathfinderRoute.cpp for the results.
    float FindShortestPath(const Vector3& from, const Vector3& to, PathfinderHeuristicFn heuristic,
        PathfinderPath& path, bool restricted);
    float FindShortestPath(const Vector3& from, const Vector3& to, NavPathfinderPath& path) override;
    // A* over the portal records; the route goal first, start last. 0 with
    // nothing appended when there is none.
    float FindZoneRoute(PathfinderPortal* s, PathfinderPortal* t, Array<PathfinderPortal*>& route, int startZone,
        bool restricted);
    std::unique_ptr<NavPathfinderPath> CreatePath() override;

    // Zone i, defaultZone for -1; null for an index the Pathfinder lacks.
    PathfinderZone* GetZone(int i);
    const PathfinderZone* GetZone(int i) const;
    PathfinderPortal* GetPortal(int i) { return &portals[i]; }
    const PathfinderPortal* GetPortal(int i) const { return &portals[i]; }
    World* GetWorld() const { return &world; }
    int GetZoneCount() const { return zoneCount; }
    int GetPortalCount() const { return portalCount; }

    // Queries of the script library. A zone or waypoint the Pathfinder lacks
    // gives the defaults of NavPathfinder.
    int GetWaypointCount(int zone) const override;
    bool GetWaypointPosition(int zone, int waypoint, Vector3& out) const override;
    void GetClosest(const Vector3& point, int& zone, int& waypoint, float& distance) override;
    int GetPathsNumber(int zone, int waypoint) const override;
    void GetWaypointByPathNumber(int zone, int waypoint, int n, int& neighbour, float& value) const override;

    // The edit zone and its edits (PathfinderEditing.cpp): without an edit
    // zone they do nothing, and those with a result give -1 (FLT_MAX for a
    // path). Indices the edit zone lacks count as no edit zone.
    PathfinderZone* GetEditZone();
    FloorSet* GetEditFloorSet();
    bool HasEditZone() const override;
    int AddWaypoint(const Vector3& position) override;
    // The waypoint exactly at oldPosition moves; nothing when none lies there.
    void MoveWaypointAt(const Vector3& oldPosition, const Vector3& newPosition, bool recalculate);
    // Waypoint index of the edit zone moves; its links get their new lengths
    // only when recalculate is set.
    void SetPos(int index, const Vector3& position, bool recalculate) override;
    bool GetEditWaypointPosition(int index, Vector3& out) const override;
    void RecalculateLinks(int index);
    void RemoveWaypointAt(const Vector3& position);
    void RemoveWaypoint(int index);
    // The waypoint search inside the edit zone, unrestricted and unbounded:
    // its cost, the points (goal first) appended.
    float FindPathInEditZone(int start, const int* goals, int goalCount, PathfinderHeuristicFn heuristic,
        PointList& points);

    int Pick(int x, int y, float radius) override;
    int Select(float radius, const int* rect, bool select) override;
    void SelectAll(bool select);
    void InvertSelection();
    void SelectIsolated();
    void SelectOnFloors(bool select);

    void MoveSelected(const Vector3& offset) override;
    // Copies offset by (0.5, 0, 0); the copies become the selection.
    void CopySelected();
    void ScaleSelected(const Vector3& centre, float factor);
    void RecalculateSelected() override;
    void DeleteSelected() override;
    void MoveSelectedToOwnZones();
    void MarkSelected();
    void UnmarkSelected();
    void LinkSelected(float minimum, float maximum, bool create, bool update);
    void ConnectSelected();
    void DisconnectSelected();
    void DropSelectedToFloor(float height);
    void AddWaypointsFromFloors(float spacing);

    // Floors of the edit zone (PathfinderFloors.cpp).
    void SelectFloors(const int* rect, bool select) override;
    void SelectAllFloors(bool select);
    void SelectFloorsByArea(bool select, bool smaller, float threshold);
    void DeleteSelectedFloors();

    // On the World zone of the viewer; nothing in a World without zones.
    void RemoveBlockedLinks();
    void SelectOutside(float distance);

    // The debug view of the edit zone: its waypoints and links, its floors,
    // through the navigation line buffer (nothing without a viewer).
    void DebugDraw(bool waypoints, bool floors);

    // Whole-navigation operations.
    void UnselectAll();
    void Tidy();
    void Scale(float factor);
    void FlipZ() override;
    void SelectIsolatedAll();
    bool CheckPortals() const;
    void SetWideFlags();
    void BuildTestGrid(int n);
    // In every zone, deletes the waypoints SelectOutside picks; the zone count.
    int DeleteOutsideZones(float distance);

    // Paths initialised on this Pathfinder point into its zones and portals:
    // whatever replaces or reshapes those empties them first, and a
    // Pathfinder that goes detaches them.
    void BindPath(PathfinderPath* path);
    void UnbindPath(PathfinderPath* path);
    void EmptyPaths();

    Camera* viewer = nullptr;
    std::unique_ptr<PathfinderZone[]> zones;
    int32_t zoneCount = 0;
    PathfinderZone defaultZone;
    std::unique_ptr<PathfinderPortal[]> portals;
    int32_t portalCount = 0;

private:
    void CreateWorldZones();
    int ViewerWorldZone() const;
    Array<PathfinderPath*> boundPaths;
    bool LoadStream(Stream& in, float scale, bool skipPortals);
    bool LoadRecords(Stream& in, bool named, int fileZones, int filePortals,
        const std::vector<int32_t>& zoneTranslation, const std::vector<int32_t>& portalTranslation, float scale,
        bool skipPortals);
};

// Makes every new World's navigation hold a Pathfinder.
void InstallPathfinder();
