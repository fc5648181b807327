#pragma once

#include "core/Array.h"

#include <cstdio>
#include <functional>

class FloorSet;
class Zone;

// The Pathfinder's floors file (.flm): one floor-set record per Pathfinder
// zone, in the named form (zone names first, matched to the World's zones)
// or the positional form (record i for zone i). Layout in FloorZonesFile.cpp.
// Opened with stdio on the disk path exactly as given, never from a pack.

// Reads the file into the zones: loadZone (zone, file) reads one floor-set
// record into Pathfinder zone `zone` (creating its set when it has none) and
// gives false when the record is damaged. zoneCount is the Pathfinder's zone
// count; worldZones give the names that named records are matched against
// (the last World zone of a name wins). Records past the zone count are not
// read; a named record for no zone, or for a World zone the Pathfinder
// lacks, is read and dropped. False for an empty path, a file that cannot
// be opened or a damaged record (the zones before it keep what they read).
bool LoadFloorZonesFile(const char* path, float scale, const Array<Zone*>& worldZones, int zoneCount,
                        const std::function<bool(int zone, FILE* file)>& loadZone);

// Writes the named form for the zones 0 .. zoneCount - 1, named after World
// zones of the same index (empty when the World has no such zone);
// floorsOf (zone) gives a zone's floor set or null. Without zones, or when
// zone 0 has no floor set, no file is made and the result is true; a later
// zone without floors fails, leaving the file as far as it was written.
bool SaveFloorZonesFile(const char* path, float scale, const Array<Zone*>& worldZones, int zoneCount,
                        const std::function<const FloorSet*(int zone)>& floorsOf);
