#include "ZoneNavigation.h"

#include "nav/FloorSet.h"
#include "nav/Pathfinder.h"
#include "world/Portal.h"
#include "world/World.h"

namespace {

// Half the thickness of a portal's capture box; also how far beside its
// portals a zone's waypoints may lie outside it.
constexpr float kPortalDistance = 0.5f;

// Selects the zone's waypoints keep refuses, then deletes them.
template <typename Keep> void DeleteUnless(PathfinderZone& zone, Keep keep)
{
    zone.SelectAll(false);
    for (int i = 0; i < zone.GetWaypointCount(); i++)
        if (!keep(*zone.GetWaypointPos(i)))
            zone.SelectWaypoint(i);
    zone.DeleteSelected();
}

// Joins every pair of the zone's waypoints within reach and cuts the links
// the geometry of World zone z crosses.
void LinkZone(PathfinderZone& zone, const World& world, int z, const HallLayout& layout)
{
    zone.SelectAll(true);
    zone.LinkSelected(0.001f, layout.maxEdge, true, true);
    zone.RemoveBlockedLinks(world, z);
    zone.SelectAll(false);
}

void PlaceGrid(PathfinderZone& zone, const World& world, int z, const HallLayout& layout)
{
    zone.floorSet->SelectAll(true);
    zone.AddWaypointsFromFloors(layout.gridStep);
    // The grid lies on the ground: the points where a body does not fit go,
    // the rest rise to the body's middle.
    DeleteUnless(zone, [&](const Vector3& p) { return BodyFits(world, p, p.y, layout); });
    zone.SelectAll(true);
    zone.MoveSelected(Vector3(0.0f, layout.waypointHeight, 0.0f));
    // A zone's floors reach into the zones that touch it: what lies outside
    // the zone and away from its portals belongs to them.
    zone.SelectOutside(world, z, kPortalDistance);
    zone.DeleteSelected();
}

// The grid need not meet a doorway's plane (points on the edge where two
// floors' triangles meet are on neither), so each portal gets a waypoint at
// the middle of its opening for the portal to take as its point.
void PlaceDoorways(Pathfinder& pathfinder, const World& world, const HallLayout& layout)
{
    for (const Portal* portal : world.portals) {
        if (portal->zoneIndices.Count() == 0)
            continue;
        const Vector3 centre = portal->box.GetCenter();
        PathfinderZone* zone = pathfinder.GetZone(portal->zoneIndices[0]);
        if (zone)
            zone->AddWaypoint(Vector3(centre.x, portal->box.min.y + layout.waypointHeight, centre.z));
    }
}

} // namespace

int LayOutZones(Pathfinder& pathfinder, const World& world, const HallLayout& layout)
{
    pathfinder.PrepareFloors();
    for (int z = 0; z < pathfinder.GetZoneCount(); z++) {
        PathfinderZone& zone = *pathfinder.GetZone(z);
        if (zone.floorSet)
            PlaceGrid(zone, world, z, layout);
        if (zone.GetWaypointCount() == 0)
            return -1;
    }
    PlaceDoorways(pathfinder, world, layout);
    for (int z = 0; z < pathfinder.GetZoneCount(); z++)
        LinkZone(*pathfinder.GetZone(z), world, z, layout);
    const int added = pathfinder.Build(kPortalDistance);
    if (added > 0) {
        // The portal points a zone lacked came in without links: join them
        // in and build the portals again.
        for (int z = 0; z < pathfinder.GetZoneCount(); z++)
            LinkZone(*pathfinder.GetZone(z), world, z, layout);
        pathfinder.Build(kPortalDistance);
    }
    return added;
}
