#include "nav/FloorSet.h"
#include "nav/WaypointFloorSet.h"

void FloorSet::Generate(const World* world, int zoneIndex)
{
    (void)world, (void)zoneIndex;
}

void WaypointFloorSet::Generate(const World* world)
{
    (void)world;
}
