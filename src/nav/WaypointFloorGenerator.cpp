#include "nav/WaypointFloorGenerator.h"

#include "world/World.h"
#include "world/WorldMesh.h"

namespace {

// Floors take the triangles no steeper than this many degrees.
constexpr int kWalkableSlope = 45;

} // namespace

void WaypointFloorGenerator::Produce(WaypointFloorSet& set)
{
    ProduceFloors<WaypointFloor, WaypointFloorContour>(set.floors, [](WaypointFloorContour& contour) {
        return contour.ComputeOuter();
    });
}

void WaypointFloorSet::Generate(const World* world)
{
    if (!world)
        return;
    WaypointFloorGenerator generator;
    Clear();
    // Freed slots of the mesh list hold null.
    for (const WorldMesh* mesh : world->meshes)
        if (mesh)
            generator.AddMesh(*mesh, kWalkableSlope);
    generator.Produce(*this);
}
