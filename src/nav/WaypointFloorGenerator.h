#pragma once

#include "nav/FloorGeneratorBase.h"
#include "nav/WaypointFloorSet.h"

// Builds the waypoint-set graph's floors from level geometry (see
// FloorGeneratorBase). A loop whose turns nearly cancel cannot be oriented:
// it is dropped, and the rest of its floor's open edges with it.
class WaypointFloorGenerator : public FloorGeneratorBase {
public:
    // Appends the floors to the set; a second call finds nothing left.
    void Produce(WaypointFloorSet& set);
};
