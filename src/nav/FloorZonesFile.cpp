#include "nav/FloorZonesFile.h"

bool LoadFloorZonesFile(const char* path, float scale, const Array<Zone*>& worldZones, int zoneCount,
                        const std::function<bool(int zone, FILE* file)>& loadZone)
{
    (void)path, (void)scale, (void)worldZones, (void)zoneCount, (void)loadZone;
    return false;
}

bool SaveFloorZonesFile(const char* path, float scale, const Array<Zone*>& worldZones, int zoneCount,
                        const std::function<const FloorSet*(int zone)>& floorsOf)
{
    (void)path, (void)scale, (void)worldZones, (void)zoneCount, (void)floorsOf;
    return false;
}
