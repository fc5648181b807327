#pragma once

#include <cstdint>

template <typename T>
class Array;
class Vector3;
using PointList = Array<Vector3*>;
class PathfinderPath;
class WaypointSetGraph;
class WaypointFloor;
class Floor;
class PathfinderZone;

// Debug drawing of the navigation structures goes to the renderer's line
// buffer, which installs itself here; until one does, nothing is drawn (the
// server has no renderer). Colours are 0x00RRGGBB.
class NavLineBuffer {
public:
    virtual ~NavLineBuffer() = default;
    // The graph's waypoints and edges in its colours, within its draw range.
    virtual void DrawWaypointGraph(const WaypointSetGraph& graph) = 0;
    // One floor's triangles, solid, in the colour given.
    virtual void DrawWaypointFloor(const WaypointFloor& floor, uint32_t colour) = 0;
    // One Pathfinder floor's triangles, solid, every corner raised by 0.1 in
    // y, in the colour given.
    virtual void DrawFloor(const Floor& floor, uint32_t colour)
    {
        (void)floor, (void)colour;
    }
    // A zone of the zone/portal pathfinder: its waypoints and links.
    virtual void DrawPathfinderZone(const PathfinderZone& zone) { (void)zone; }
    // A line strip through the points, each raised by 0.5 in y.
    virtual void DrawPointList(const PointList& points) { (void)points; }
    // A path of the zone/portal pathfinder: its points, the leg still to be
    // walked and the portals of its route.
    virtual void DrawPathfinderPath(const PathfinderPath& path) { (void)path; }
};

extern NavLineBuffer* gNavLineBuffer;
