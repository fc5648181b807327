#pragma once

#include "nav/Floor.h"
#include "nav/FloorList.h"

#include <cstdio>

class World;

// The floors of one Pathfinder zone, with the editor's selection of floors
// (see FloorList).
class FloorSet : public FloorList<Floor> {
public:
    // Nothing when i is -1 or selected already; else appends i.
    void Select(int i) { SetSelected(i, true); }
    // When i is selected, the last entry moves into its slot; else nothing.
    void Unselect(int i) { SetSelected(i, false); }

    void Scale(float factor);
    void FlipZ();
    // Each floor through the debug line buffer, coloured by its state.
    void DebugDraw() const;

    // One zone's floor-set record of the .flm file (see FloorRecords.cpp).
    bool Read(FILE* file, float scale);
    bool Write(FILE* file, float scale) const;

    // Replaces the floors by those generated from the World's level geometry
    // (see FloorGenerator.h): every world mesh when the World has no zones,
    // else the world meshes among the members of World zone zoneIndex. An
    // index that names no World zone (or no World) leaves the set as it is.
    void Generate(const World* world, int zoneIndex);
};
