#pragma once

#include <vector>

class Vector3;
class WaypointSetGraph;
class World;
class WorldMesh;

// The demo level's navigation, laid out hall by hall: each hall's floor is a
// flat box mesh named "..._floor"; waypoints stand on a grid over it, at a
// body's middle height, one set per hall.
struct HallLayout {
    float gridStep = 1.8f;
    // Height of the waypoints above the floor: above a climbable step, below
    // a block that stops a body.
    float waypointHeight = 0.75f;
    // A body: its half-width (also the sideways shift of the wall test) and
    // the span of heights it fills above the floor.
    float bodyRadius = 0.25f;
    float bodyBottom = 0.6f;
    float bodyTop = 1.8f;
    // Edges join waypoints up to this far apart: the grid's rows, columns and
    // diagonals.
    float maxEdge = 2.6f;
};

// The level's hall floors, by name (so hall a is first).
std::vector<const WorldMesh*> FindHallFloors(const World& world);

// Whether a body standing at p on ground floorHeight high would overlap a
// level mesh.
bool BodyFits(const World& world, const Vector3& p, float floorHeight, const HallLayout& layout);

// Adds the grid waypoints over each hall's floor (its top face) that a body
// can stand at, a set per hall; then joins neighbours and cuts the edges the
// level's geometry blocks. The graph's floors are left alone. False when a
// hall gives no waypoint.
bool LayOutHalls(WaypointSetGraph& graph, const World& world, const std::vector<const WorldMesh*>& halls,
                 const HallLayout& layout);
