#pragma once

#include <cstdint>

class Pathfinder;
class PathfinderZone;
class Portal;
class Stream;
class World;
class Vector3;

// Ties one World portal to the waypoint graphs of the zones it joins. Each
// portal point exists as a waypoint in every one of those zones; row s of
// the point table lists them as waypoint indices of the zone in slot s (the
// s-th entry of the World portal's zone-index list), pointCount entries a
// row. The number of rows is not stored: it is the World portal's zone count.
class PathfinderPortal {
public:
    PathfinderPortal() = default;
    ~PathfinderPortal() { Free(); }
    PathfinderPortal(const PathfinderPortal&) = delete;
    PathfinderPortal& operator=(const PathfinderPortal&) = delete;

    // Releases the table; no points.
    void Free();

    // Fills a fresh record for World portal i from the waypoints of its zones
    // inside the portal's capture box (distance thick on both sides); a point
    // missing in a zone is added to that zone as a new, selected waypoint.
    // Returns the number of waypoints added.
    int Setup(Pathfinder& pathfinder, int i, float distance);
    // The slot's waypoint nearest to the position (the lowest entry among
    // equals); -1 when the row holds no waypoint of the zone.
    int ClosestPoint(const Vector3& position, const PathfinderZone& zone, int slot) const;
    // Every entry of every row is a waypoint of its slot's zone.
    bool IsValid(const Pathfinder& pathfinder) const;
    // Every entry of the slot's row is a waypoint of the zone (false for no zone).
    bool RowHoldsWaypoints(int slot, const PathfinderZone* zone) const;
    void SetWideFlag(const Pathfinder& pathfinder, int i);
    void SwapSlots(int a, int b);

    // The record of World portal i (its zone count gives the rows).
    bool Load(Stream& stream, World& world, int i);
    bool Save(Stream& stream) const;

    // Number of rows: the zones the World portal touches (0 without one).
    int SlotCount() const;
    // World zone index of slot s.
    int SlotZone(int s) const;
    // Slot of a World zone; -1 when the portal does not touch it.
    int FindSlot(int zone) const;
    int* Row(int slot) { return pointTable + slot * pointCount; }
    const int* Row(int slot) const { return pointTable + slot * pointCount; }
    // Centre of the World portal's box.
    Vector3 Centre() const;

    int32_t portalIndex = 0;
    int32_t* pointTable = nullptr;
    int32_t pointCount = 0;
    Portal* worldPortal = nullptr;
    uint8_t wide = 0;
};
