#pragma once

#include "core/Array.h"
#include "math/Vector3.h"
#include "nav/Bitset.h"

#include <cstdint>
#include <cstdio>

class AABB;
struct Camera;
class FloorSet;
class PathfinderPortal;
class Stream;
class World;

// A waypoint of a zone is its position; it is known by its index.
using ZoneWaypoint = Vector3;

// A path as a zone search hands it out: pointers into the zone's waypoint
// array, the goal first and the start last. The pointers stay valid only
// while no waypoint is added to or removed from the zone.
using PointList = Array<Vector3*>;

// The estimate of a zone search: (start position, target, node position).
using PathfinderHeuristicFn = float (*)(const Vector3& from, const Vector3& target, const Vector3& node);

// Distance from node to target times 1.1; the start position is not used.
float PathfinderHeuristic(const Vector3& from, const Vector3& target, const Vector3& node);

// The waypoint graph of one World zone of the zone/portal pathfinder: the
// waypoints, the directed links between them, three per-waypoint bit sets,
// the pathfinder portals through which the zone is left with the cost of
// crossing the zone between each two of them, and the zone's floors.
//
// Link storage has three states: none (linkCosts null, every search fails),
// dense (linkCosts an n x n matrix [from][to], -1.0 for no link; only
// entries greater than 0 are followed) and sparse (firstLink non-null: the
// links of waypoint i are entries firstLink[i] .. firstLink[i] + linkCount[i]
// - 1 of linkCosts / linkTargets, the lists one after the other in waypoint
// order with ascending targets). A link's stored value only marks the link;
// searches step by the distance between the waypoints.
//
// Waypoint indices passed to the waypoint and link operations must be
// indices of the zone; FindWaypoint and FindClosestWaypoint answer -1 when
// nothing matches.
class PathfinderZone {
public:
    PathfinderZone() = default;
    ~PathfinderZone();
    PathfinderZone(const PathfinderZone&) = delete;
    PathfinderZone& operator=(const PathfinderZone&) = delete;

    // Waypoints (PathfinderZone.cpp).
    int GetWaypointCount() const { return waypoints.Count(); }
    Vector3* GetWaypointPos(int i) { return &waypoints[i]; }
    const Vector3* GetWaypointPos(int i) const { return &waypoints[i]; }
    // Returns the new index (the old count).
    int AddWaypoint(const Vector3& position);
    // The first waypoint at exactly that position, or -1.
    int FindWaypoint(const Vector3& position) const;
    void RemoveWaypoint(int i);
    void RemoveWaypointAt(const Vector3& position);
    void SetWaypointPos(int i, const Vector3& position, bool recalculate);
    // SetWaypointPos of the waypoint exactly at oldPosition, when there is one.
    void MoveWaypointAt(const Vector3& oldPosition, const Vector3& newPosition, bool recalculate);
    // The nearest waypoint strictly closer than limit (lowest index among
    // equals), or -1.
    int FindClosestWaypoint(const Vector3& position, float limit) const;
    // Appends every waypoint inside the box (faces included), in index order.
    void FindWaypointsInBox(const AABB& box, Array<int>& out) const;

    // Links (PathfinderZoneLinks.cpp).
    bool HasLinkStorage() const { return linkCosts != nullptr; }
    bool IsSparse() const { return firstLink != nullptr; }
    // The next waypoint that i links to from cursor on (start with 0): its
    // index (-1 at the end), the link's stored value (-1.0 at the end); the
    // cursor becomes the index + 1.
    int NextNeighbourIndex(int i, int& cursor, float& value) const;
    // The same as the waypoint's position, null at the end.
    Vector3* NextNeighbour(int i, int& cursor, float& value);
    const Vector3* NextNeighbour(int i, int& cursor, float& value) const;
    bool HasLink(int a, int b) const;
    void AddLink(int a, int b);
    void RemoveLink(int a, int b);
    float LinkLength(int a, int b) const;
    // Every link from or to i gets the current distance as its value.
    void RecalculateLinks(int i);
    void FreeLinks();
    void MakeSparse();
    void MakeDense();

    // A* search over the links (ZoneSearch.cpp): the length of the path to
    // the first goal closed, its points appended to points (goal first), or
    // FLT_MAX with points untouched. target (or the first goal's position)
    // is what the estimate aims at; a node whose g exceeds 1.2 x bound ends
    // the search.
    float FindPath(int start, const int* goals, int goalCount, PathfinderHeuristicFn heuristic, PointList& points,
                   bool restrictedOnly, const Vector3* target, float bound);

    // Portals (PathfinderZonePortals.cpp).
    void ClearPortals();
    // portals: this zone's pathfinder portals; slots[i]: this zone's row in
    // portals[i]'s point table.
    void BuildPortalCosts(const Array<PathfinderPortal*>& portals, const Array<int>& slots);
    // The crossing cost from the portal from to the zone portal at slot and
    // that portal; FLT_MAX and null when from is not a portal of this zone or
    // slot is out of range.
    PathfinderPortal* GetPortalCost(const PathfinderPortal* from, int slot, float& cost, bool restrictedOnly) const;
    // Appends the zone portals that have points, nearest box centre first.
    void SortPortalsByDistance(const Vector3& position, Array<PathfinderPortal*>& out) const;
    // Turns the portal numbers a Load left into references to portals[];
    // false (and no portal list) when a number is not below portalCount.
    bool ResolvePortals(PathfinderPortal* portals, int portalCount);

    // Blocked set.
    void SetBlocked(int i) { blockedSet.Set(i); }
    void ClearBlocked() { blockedSet.ClearAll(); }
    bool IsBlocked(int i) const { return HasBit(blockedSet, i); }
    bool IsRestricted(int i) const { return HasBit(restrictedSet, i); }

    // Lifecycle, the zone record of the .wpm file and floors
    // (PathfinderZoneFile.cpp).
    void Clear();
    void CopyTo(PathfinderZone& destination) const;
    // portalTranslation (null for none) maps the record's portal numbers,
    // which must be below filePortalCount, to pathfinder portal indices; a
    // number translated to -1 is dropped. The numbers wait in the zone for
    // ResolvePortals.
    bool Load(Stream& stream, const int32_t* portalTranslation, int32_t filePortalCount, float scale);
    // portals: the pathfinder's record array; each zone portal is written as
    // its index in it.
    bool Save(const PathfinderPortal* portals, Stream& stream, float scale);
    bool LoadFloors(FILE* file, float scale);
    bool SaveFloors(FILE* file, float scale) const;
    void FreeFloors();
    // A new FloorSet generated from the World's meshes of the zone (-1: all).
    void GenerateFloors(World& world, int zoneIndex);

    // Selection (ZoneEditingSelection.cpp).
    void SelectWaypoint(int i);
    void UnselectWaypoint(int i);
    bool IsSelected(int i) const { return HasBit(selectedSet, i); }
    void SelectAll(bool select);
    void InvertSelection();
    int Pick(const Camera* viewer, int x, int y, float limit) const;
    // rect: left, right, top, bottom, or null.
    int Select(const Camera* viewer, float limit, const int* rect, bool select);
    void SelectIsolated();
    void SelectOutside(const World& world, int worldZone, float distance);
    void SelectOnFloors(bool select);

    // Editing the selection (ZoneEditing.cpp).
    void MoveSelected(const Vector3& offset);
    void ScaleSelected(const Vector3& centre, float factor);
    void CopySelected(const Vector3& offset);
    void DeleteSelected();
    // Moves each selected waypoint that lies in another World zone into that
    // zone's graph (zones: the pathfinder's zones, one per World zone).
    void MoveSelectedToOwnZones(const World& world, PathfinderZone* zones, int zoneCount);
    void RecalculateSelected();
    void MarkSelected();
    void UnmarkSelected();
    void LinkSelected(float minimum, float maximum, bool create, bool update);
    void ConnectSelected();
    void DisconnectSelected();
    void RemoveBlockedLinks(const World& world, int worldZone);
    void DropSelectedToFloor(float height);

    // Building and whole-zone operations (ZoneEditingBuild.cpp).
    void AddWaypointsFromFloors(float spacing);
    void MergeClose(float radius);
    void RemoveIsolated();
    void Scale(float factor);
    void FlipZ();
    void BuildTestGrid(int n);
    bool IsSegmentBlocked(const Vector3& from, const Vector3& to, const World& world, int worldZone) const;

    // Waypoints and links through the renderer's line buffer, when one is
    // installed.
    void DebugDraw() const;

    Array<ZoneWaypoint> waypoints;
    float* linkCosts = nullptr;
    int32_t linkTotal = 0;
    int32_t* linkTargets = nullptr;
    int32_t* firstLink = nullptr;
    int32_t* linkCount = nullptr;
    Bitset restrictedSet;
    float* portalCosts = nullptr;
    Bitset portalRestrictedSet;
    Bitset blockedSet;
    Array<PathfinderPortal*> zonePortals;
    FloorSet* floorSet = nullptr;
    Bitset selectedSet;

private:
    // Bits past a set's words read clear.
    static bool HasBit(const Bitset& set, int i) { return (i >> 5) < set.GetWordCount() && set.Test(i) != 0; }
    // Replaces the sparse arrays (values and targets of total links, first
    // and count of the waypoint count).
    void ReplaceSparse(float* values, int32_t* targets, int32_t* first, int32_t* count, int total);
    // Empty sparse storage for the current waypoints.
    void CreateEmptySparse();
    // The index of zone portal i in the pathfinder's record array.
    int32_t PortalNumber(const PathfinderPortal* portals, int i) const;
    // The portal numbers a Load read, until ResolvePortals.
    Array<int32_t> loadedPortalNumbers;
};
