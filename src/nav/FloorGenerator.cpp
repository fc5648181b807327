/*
 * Fills a FloorSet. Generate feeds world meshes to a fresh FloorGenerator, whose Produce turns the
 * welded triangles into Floors and orients each contour by its turn sum. A world without zones
 * gives all its meshes; otherwise only the world-mesh members of the chosen zone go in.
 */
#include "nav/FloorGenerator.h"

#include "nav/FloorSet.h"
#include "world/World.h"
#include "world/WorldMesh.h"
#include "world/Zone.h"

namespace {

// Floors take the triangles no steeper than this many degrees.
constexpr int kWalkableSlope = 45;

} // namespace

void FloorGenerator::Produce(Array<Floor*>& out)
{
    ProduceFloors<Floor, FloorContour>(out, [](FloorContour& contour) {
        contour.ComputeOuter();
        return true;
    });
}

void FloorSet::Generate(const World* world, int zoneIndex)
{
    if (!world)
        return;
    FloorGenerator generator;
    if (world->zones.Count() == 0) {
        Clear();
        // Freed slots of the mesh list hold null.
        for (const WorldMesh* mesh : world->meshes)
            if (mesh)
                generator.AddMesh(*mesh, kWalkableSlope);
    } else if (zoneIndex >= 0 && zoneIndex < world->zones.Count()) {
        Clear();
        const Zone* zone = world->zones[zoneIndex];
        for (Entity* member = zone->firstMember; member; member = zone->GetNextEntity(member))
            if (const WorldMesh* mesh = member->AsWorldMesh())
                generator.AddMesh(*mesh, kWalkableSlope);
    } else {
        // An out-of-range zone index, like a null world, returns before Clear, so the old floors
        // stay.
        return;
    }
    generator.Produce(floors);
}
