// The floors of the Pathfinder's zones: the .flm file, the edit zone's floor
// selection and deletion, and the whole-navigation transforms that carry the floors along.

#include "nav/FloorSet.h"
#include "nav/FloorZonesFile.h"
#include "nav/Pathfinder.h"
#include "world/World.h"

// Reading the file is left to LoadFloorZonesFile, given the World's zones and zoneCount; for each
// zone index it calls back, that zone reads its own floors from the open file at the same scale.
bool Pathfinder::LoadFloors(const char* file, float scale)
{
    return LoadFloorZonesFile(file, scale, world.zones, zoneCount,
        [this, scale](int zone, FILE* f) { return zones[zone].LoadFloors(f, scale); });
}

// The callback hands over each zone's floor set as it stands, which may be null for a zone without
// floors.
bool Pathfinder::SaveFloors(const char* file, float scale)
{
    return SaveFloorZonesFile(file, scale, world.zones, zoneCount,
        [this](int zone) -> const FloorSet* { return zones[zone].floorSet; });
}

// This is null when there is no edit zone or it has no floor set, and then every selection and
// deletion below does nothing.
FloorSet* Pathfinder::GetEditFloorSet()
{
    PathfinderZone* zone = GetEditZone();
    return zone ? zone->floorSet : nullptr;
}

// Only the edit zone is drawn, and its floors only when it has a floor set.
void Pathfinder::DebugDraw(bool waypoints, bool floors)
{
    PathfinderZone* zone = GetEditZone();
    if (!zone)
        return;
    if (waypoints)
        zone->DebugDraw();
    if (floors && zone->floorSet)
        zone->floorSet->DebugDraw();
}

void Pathfinder::SelectFloors(const int* rect, bool select)
{
    if (FloorSet* floors = GetEditFloorSet())
        floors->SelectByRay(viewer, rect, select);
}

void Pathfinder::SelectAllFloors(bool select)
{
    if (FloorSet* floors = GetEditFloorSet())
        floors->SelectAll(select);
}

void Pathfinder::SelectFloorsByArea(bool select, bool smaller, float threshold)
{
    if (FloorSet* floors = GetEditFloorSet())
        floors->SelectByArea(select, smaller, threshold);
}

void Pathfinder::DeleteSelectedFloors()
{
    if (FloorSet* floors = GetEditFloorSet())
        floors->DeleteSelected();
}

// The floors take the same factor as the waypoints, so both stay in line after the transform.
static void ScaleZone(PathfinderZone& zone, float factor)
{
    zone.Scale(factor);
    if (zone.floorSet)
        zone.floorSet->Scale(factor);
}

static void FlipZone(PathfinderZone& zone)
{
    zone.FlipZ();
    if (zone.floorSet)
        zone.floorSet->FlipZ();
}

// The default zone is transformed along with the zoneCount zones, and FlipZ below does the same.
void Pathfinder::Scale(float factor)
{
    ScaleZone(defaultZone, factor);
    for (int i = 0; i < zoneCount; i++)
        ScaleZone(zones[i], factor);
}

void Pathfinder::FlipZ()
{
    FlipZone(defaultZone);
    for (int i = 0; i < zoneCount; i++)
        FlipZone(zones[i]);
}
