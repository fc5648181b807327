#pragma once

#include "math/Vector3.h"

#include <memory>

struct Camera;
class World;

// A path of the zone/portal pathfinder as the script libraries walk it.
class NavPathfinderPath {
public:
    virtual ~NavPathfinderPath() = default;
    // Empties the path; it then answers as finished.
    virtual void Clear() {}
    // Point i of the path; false past the end.
    virtual bool GetPoint(int i, Vector3& out)
    {
        (void)i, (void)out;
        return false;
    }
    // The unit direction from point i - 1 (the start for i = 0) to point
    // i + 1 (point i when there is none).
    virtual void SmoothPoint(int i, Vector3& out)
    {
        (void)i;
        out = Vector3(0.0f, 0.0f, 0.0f);
    }
    // Removes the first point; the remaining length shrinks by its segment.
    virtual void PopPoint() {}
};

// The World's zone/portal navigation as the script libraries reach it. The
// pathfinder proper installs gPathfinderFactory; until then every World gets
// this empty one: loads fail, lengths are 0, the closest waypoint is none in
// the World's zone of the point, and there is never an edit zone.
class NavPathfinder {
public:
    explicit NavPathfinder(World& world) : world(world) {}
    virtual ~NavPathfinder() = default;
    NavPathfinder(const NavPathfinder&) = delete;
    NavPathfinder& operator=(const NavPathfinder&) = delete;

    virtual void Clear() {}
    // The .wpm file (through the file system) and its .flm floors (on the
    // disk path as given).
    virtual bool Load(const char* file, float scale, bool dropPortals)
    {
        (void)file, (void)scale, (void)dropPortals;
        return false;
    }
    virtual bool LoadFloors(const char* file, float scale)
    {
        (void)file, (void)scale;
        return false;
    }
    virtual void FlipZ() {}

    // Queries. Zone and waypoint indices that do not exist give the
    // defaults: no position (false), 0 connections, neighbour and value
    // left as the caller set them.
    virtual int GetWaypointCount(int zone) const
    {
        (void)zone;
        return 0;
    }
    virtual bool GetWaypointPosition(int zone, int waypoint, Vector3& out) const
    {
        (void)zone, (void)waypoint, (void)out;
        return false;
    }
    // The zone of the point and its closest waypoint (-1 for none); the
    // outputs the caller set stay when there is nothing to report.
    virtual void GetClosest(const Vector3& point, int& zone, int& waypoint, float& distance);
    virtual int GetPathsNumber(int zone, int waypoint) const
    {
        (void)zone, (void)waypoint;
        return 0;
    }
    virtual void GetWaypointByPathNumber(int zone, int waypoint, int n, int& neighbour, float& value) const
    {
        (void)zone, (void)waypoint, (void)n, (void)neighbour, (void)value;
    }

    // A new path bound to this pathfinder with the straight-line heuristic.
    virtual std::unique_ptr<NavPathfinderPath> CreatePath() { return std::make_unique<NavPathfinderPath>(); }
    // The shortest path's length, the path filled.
    virtual float FindShortestPath(const Vector3& from, const Vector3& to, NavPathfinderPath& path)
    {
        (void)from, (void)to, (void)path;
        return 0.0f;
    }

    // Editing on the edit zone (the zone of the viewer; none while no
    // viewer is set). Without an edit zone: -1, no position, nothing done.
    virtual bool HasEditZone() const { return false; }
    virtual int AddWaypoint(const Vector3& position)
    {
        (void)position;
        return -1;
    }
    virtual void SetPos(int index, const Vector3& position, bool recalculate)
    {
        (void)index, (void)position, (void)recalculate;
    }
    virtual bool GetEditWaypointPosition(int index, Vector3& out) const
    {
        (void)index, (void)out;
        return false;
    }
    virtual int Pick(int x, int y, float radius)
    {
        (void)x, (void)y, (void)radius;
        return -1;
    }
    // rect is x1, y1, x2, y2 in order, or null.
    virtual int Select(float radius, const int* rect, bool select)
    {
        (void)radius, (void)rect, (void)select;
        return -1;
    }
    virtual void SelectFloors(const int* rect, bool select) { (void)rect, (void)select; }
    virtual void MoveSelected(const Vector3& offset) { (void)offset; }
    virtual void DeleteSelected() {}
    virtual void RecalculateSelected() {}

protected:
    World& world;
};

using PathfinderFactory = std::unique_ptr<NavPathfinder> (*)(World& world);
// Installed by the zone/portal pathfinder; null gives the empty one.
extern PathfinderFactory gPathfinderFactory;
