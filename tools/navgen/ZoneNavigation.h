#pragma once

#include "HallNavigation.h"

class Pathfinder;
class World;

// Fills the Pathfinder (its zones created for the World's) from the World's
// geometry: on the floors generated for each World zone, the grid waypoints
// (layout's spacing) a body can stand at, raised to the body's middle height,
// those outside the zone and away from its portals dropped; a waypoint at the
// middle of each portal's opening, in the first zone it joins; neighbours
// joined, the links level geometry blocks cut; then the portals built from
// the waypoints. The World's zones must know their members, which the World
// only keeps outside the dedicated-server state. The number of waypoints the
// portals added, or -1 when a zone got no waypoint.
int LayOutZones(Pathfinder& pathfinder, const World& world, const HallLayout& layout);
