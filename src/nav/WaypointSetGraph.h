#pragma once

#include "core/Array.h"
#include "math/ColorARGB.h"
#include "math/Vector3.h"
#include "nav/Waypoint.h"
#include "nav/WaypointFloorSet.h"

#include <cstdint>

struct Camera;
class PathCursor;
class Pathfinder;
class PathfinderZone;
class Stream;
class WaypointGPath2;
class World;

// A directed graph of waypoints in numbered sets, stored as a compressed
// adjacency list: waypoint i's edges are a slice of the two parallel arrays
// edgeLengths / edgeTargets, and the slices lie in waypoint order without
// gaps. Optional automatic structures (per-set lists and link-cost matrices
// and the links between sets) let a route search plan at set level first.
//
// Derived data (the x order, the border bits, the automatic structures) is
// flagged valid, dropped or flagged invalid by every edit that could change
// it, and rebuilt on demand.
//
// Paths bound to the graph (WaypointGPath2::SetGraph) hold pointers into the
// waypoint array and the set links; every edit that could move or free them
// empties those paths first, so a live path never points into freed data.
class WaypointSetGraph {
public:
    WaypointSetGraph();
    ~WaypointSetGraph();
    WaypointSetGraph(const WaypointSetGraph&) = delete;
    WaypointSetGraph& operator=(const WaypointSetGraph&) = delete;

    // Waypoints and edges.
    int AddWaypoint(Waypoint& w);
    void SetPos(int i, const Vector3& p, bool refresh);
    void RefreshEdgesOf(int i);
    void RefreshAllEdgeLengths();
    bool HasEdge(int from, int to) const;
    // The next edge of waypoint i from cursor on (start with 0); the target's
    // record, or null when i has no more edges.
    Waypoint* GetNextEdge(int i, int& cursor, int& target, float& length)
    {
        const Waypoint& w = waypoints[i];
        if (cursor >= w.edgeCount)
            return nullptr;
        const int k = w.firstEdge + cursor;
        cursor++;
        target = edgeTargets[k];
        length = edgeLengths[k];
        return &waypoints[target];
    }
    void AddEdge(int from, int to);
    void RemoveEdge(int from, int to);
    void DeleteWaypoint(int i);
    void DeleteWaypointByAddress(Waypoint* w);
    int IndexOf(const Waypoint* w) const;
    int FindWaypoint(const Vector3& p) const;
    void Scale(float s);
    void FlipZ();
    int NewSet();
    bool IsSetEnabled(int id) const { return setEnabled[id] != 0; }
    void Clear();

    // The .wps file (WaypointSetFile.cpp).
    bool Load(const char* name, float scale, bool skipAutomatic);
    bool Save(const char* name, float scale, bool regenerate);
    bool Merge(const char* name, float scale);

    // Maintenance passes (WaypointSetMaintenance.cpp).
    void SortWaypoints();
    void ValidateSets();
    void SplitSet(uint16_t s);
    void RecalculateBorders();
    void UpdateBorderFlag(int i);
    void MakeEdgesTwoWay();
    void AddEdges(const Array<int>& sources, const Array<int>& targets);
    void RemoveEdges(const Array<int>& sources, const Array<int>& targets);

    // Waypoint search inside the graph: the length to the first goal closed,
    // FLT_MAX when none is reached (WaypointSetSearch.cpp).
    float FindPathInSets(int start, const int* goals, int goalCount, PathCursor* cursor, bool restrictedOnly,
                         const Vector3* target, float bound, int setFilter);

    // Automatic structures (WaypointSetLinks.cpp).
    void GenerateAutomatic();
    void DropAutomatic();
    void BuildLinkBorder(int wpA, int wpB, SetLink* link);

    // Set-level route search (WaypointSetRoute.cpp).
    float FindShortestPath(const Vector3& from, const Vector3& to, WaypointGPath2* path);
    float FindLinkRoute(int startLink, int goalLink, Array<int>* route, int startViaSet, float bound);
    int ClosestInList(const Array<int>* list, const Vector3* point, int set) const;
    Vector3 CrossPoint(const SetLink* link, const Vector3& eye, const Vector3& aim) const;

    // Nearest waypoint, selection bits and the move-undo list
    // (WaypointSetNearest.cpp).
    int FindClosestWaypoint(const Vector3& p, float maxDist);
    void SetSelected(int i, bool select);
    void ForgetMoveUndo(int i);

    // The n-th edge of waypoint i; -1 and 0 when i has no such edge.
    void GetWaypointByPathNumber(int i, int n, int& target, float& length) const;

    // Editing the selection (WaypointSetEditing.cpp). Each visits the
    // waypoints in index order.
    void SelectAll(bool select);
    void SelectUnconnected();
    void MoveSelected(const Vector3& offset);
    void RecalculateSelected();
    void DeleteSelected();
    void DuplicateSelected(const Vector3& offset);
    void ScaleSelected(const Vector3& centre, float factor);
    void ConnectSelected(float minDist, float maxDist, bool connectNew, bool keepLinked);
    // Line of sight through the world meshes of the level (WaypointSetBlocking.cpp).
    bool SegmentBlocked(const World& world, const Vector3& from, const Vector3& to) const;
    void CutBlockedEdges(const World& world, float offset);

    // The zone/portal pathfinder's zones as waypoint sets, replacing the
    // graph's waypoints and edges: the default zone becomes set 0 and zone z
    // set z + 1, waypoints at the same position are shared, every edge is
    // made two-way and the sets are validated (WaypointSetImport.cpp). The
    // first form imports the host World's pathfinder; without a World, or
    // while the World has no zone/portal pathfinder, nothing happens.
    void ImportFromPathfinder();
    void ImportFromPathfinder(const Pathfinder& pathfinder);
    // Appends one zone's waypoints (or shares those at an existing position)
    // and its links as set `set`.
    void ImportZone(const PathfinderZone& zone, int set);

    // Picking and selection through a camera; no camera picks nothing
    // (WaypointSetPicking.cpp).
    int Pick(const Camera* view, int x, int y, float radius, bool includeDisabled) const;
    int Select(const Camera* view, float radius, const int* rect, bool select);
    // The nearest waypoint and its distance; distance is left alone when the
    // graph is empty (index -1).
    void GetClosest(const Vector3& point, int& index, float& distance);

    // Settings, debug view and the move-undo list (WaypointSetSettings.cpp).
    void ReadColours();
    void DrawDebug(bool graph, bool withFloors);
    void RecordMoveUndo(int i, const Vector3& position);
    void UndoMoves();

    // Set membership in bulk, waypoints from the selected floors and the
    // debug view's range (WaypointSetMembership.cpp).
    void PopulateSelectedFloors(float spacing);
    void SelectInSelectedFloors(bool select);
    void MoveSelectedToCurrentSet();
    void MoveSelectedToNewSet();
    void MergeSelectedSets();
    void GrowCurrentSet();
    void ShrinkCurrentSet();
    void RandomizeSets();
    void ScaleDrawRange(bool grow);
    // Merges the waypoints (the selected ones, when any are) that lie closer
    // than radius into one at their mean (WaypointSetWelding.cpp).
    void WeldWaypoints(float radius);

    // The .fls floors file, on the disk path as given (WaypointSetFloorsFile.cpp).
    bool LoadFloors(const char* path, float scale);
    bool SaveFloors(const char* path, float scale) const;

    // The save-stream section of the script path slots (WaypointSetPathTable.cpp).
    bool SavePaths(Stream& stream);
    bool LoadPaths(Stream& stream);

    // Paths bound to this graph, emptied whenever the data they point into
    // changes. WaypointGPath2 registers itself.
    void BindPath(WaypointGPath2* path);
    void UnbindPath(WaypointGPath2* path);
    void EmptyLivePaths();

    uint8_t showDisabledSets = 1;
    Array<Waypoint> waypoints;
    uint8_t sortedByX = 0;
    uint8_t bordersValid = 0;
    float* edgeLengths = nullptr;
    int32_t edgeTotal = 0;
    int32_t* edgeTargets = nullptr;
    uint16_t setCount = 1;
    Array<uint8_t> setEnabled;
    uint16_t currentSet = 0;
    WaypointFloorSet floors;
    uint8_t automaticPresent = 0;
    Array<SetInfo> setInfos;
    Array<SetLink*> setLinks;
    float drawRange = 50.0f;
    Array<MoveUndoEntry> moveUndo;
    ColorARGB selectedColour;
    ColorARGB chosenSetColour;
    ColorARGB disabledColour;
    ColorARGB borderColour;
    ColorARGB setColours[6];
    Array<WaypointGPath2*> paths;
    Array<int> freePathSlots;

private:
    // Replaces both edge arrays (null or exactly total entries each).
    void ReplaceEdges(float* lengths, int32_t* targets, int total);
    void FreeEdges();
    // Records of waypoints i+1 .. n-1 one place down, the last dropped.
    void RemoveRecord(int i);
    // The graph state after a load that failed before the automatic part:
    // every waypoint with an empty slice, no edges, every set enabled.
    void AbandonEdges();
    void EnableAllSets();
    bool ReadAutomatic(Stream& stream, bool& matrixCut);
    bool AutomaticIsConsistent() const;
    void DiscardAutomatic();

    Array<WaypointGPath2*> livePaths;
};
