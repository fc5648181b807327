#pragma once

#include "nav/FloorList.h"
#include "nav/WaypointFloor.h"

#include <cstdio>

class World;

// The walkable floors of a whole level, as the waypoint-set graph keeps them,
// with the editor's selection of floors (see FloorList).
class WaypointFloorSet : public FloorList<WaypointFloor> {
public:
    // Each floor through the debug line buffer, coloured by its state.
    void DebugDraw() const;

    // The floors file body (see WaypointFloorFile.cpp).
    bool Read(FILE* file, float scale);
    bool Write(FILE* file, float scale) const;

    // Replaces the floors by those generated from every world mesh of the
    // World (see WaypointFloorGenerator.h); nothing without a World.
    void Generate(const World* world);
};
