/*
 * Rebuilds the graph from a zone/portal pathfinder. ImportFromPathfinder clears the graph and
 * feeds the default zone, then each numbered zone, through ImportZone. Only after that does it
 * make edges two-way, recompute borders and validate sets, so those passes run once over the whole
 * result. ImportZone keeps maps between zone indices and graph indices in both directions, so that
 * it can turn the zone's neighbour lists into one AddEdges batch.
 */
#include "nav/WaypointSetGraph.h"

#include "core/LogFile.h"
#include "nav/Pathfinder.h"
#include "nav/PathfinderZone.h"
#include "nav/WorldNavigation.h"
#include "world/WorldHost.h"

#include <vector>

void WaypointSetGraph::ImportFromPathfinder()
{
    World* world = GetHostWorld();
    if (!world)
        return;
    // Only a zone/portal pathfinder is imported; any other kind of navigation pathfinder makes the
    // cast yield null and leaves the graph as it is.
    const auto* pathfinder = dynamic_cast<const Pathfinder*>(NavigationOf(*world).pathfinder.get());
    if (pathfinder)
        ImportFromPathfinder(*pathfinder);
}

void WaypointSetGraph::ImportFromPathfinder(const Pathfinder& pathfinder)
{
    Clear();
    gLog.Printf("Importing waypoints from No Zones Waypoint Set\n");
    ImportZone(pathfinder.defaultZone, 0);
    gLog.Printf("There are %d zones to import from\n", pathfinder.zoneCount);
    for (int z = 0; z < pathfinder.zoneCount; z++)
        ImportZone(pathfinder.zones[z], z + 1);

    // One enable byte per imported set, zoneCount + 1 in all, each enabled; ValidateSets later
    // extends or trims this list to match the sets in use.
    setEnabled.Reset(0);
    for (int s = 0; s <= pathfinder.zoneCount; s++)
        setEnabled.Push(1);
    sortedByX = 0;
    bordersValid = 0;
    gLog.Printf("Making sure all paths are two-way\n");
    MakeEdgesTwoWay();
    RecalculateBorders();
    DropAutomatic();
    ValidateSets();
    gLog.Printf("Cleaned, finished.\n");
}

void WaypointSetGraph::ImportZone(const PathfinderZone& zone, int set)
{
    gLog.Printf("Importing waypoints from zone %d\n", set);
    const int n = zone.GetWaypointCount();
    if (n == 0)
        return;
    // graphToZone is sized for the graph after every zone waypoint has been added as new, the most
    // it can grow in this call.
    std::vector<int> zoneToGraph(size_t(n), -1);
    std::vector<int> graphToZone(size_t(waypoints.Count() + n), -1);
    gLog.Printf(" - Importing waypoints\n");
    for (int i = 0; i < n; i++) {
        const Vector3& p = *zone.GetWaypointPos(i);
        int g = FindWaypoint(p);
        // A waypoint already at that position is shared; it keeps its set
        // and flags.
        if (g < 0) {
            Waypoint w{};
            w.position = p;
            w.setId = uint16_t(set);
            w.blocked = zone.IsBlocked(i) ? 1 : 0;
            w.restricted = zone.IsRestricted(i) ? 1 : 0;
            g = AddWaypoint(w);
        }
        zoneToGraph[size_t(i)] = g;
        graphToZone[size_t(g)] = i;
    }

    gLog.Printf(" - Importing connections\n");
    gLog.Printf("   - Making list of connections to import\n");
    // Ascending graph indices give the source order AddEdges needs.
    Array<int> sources;
    Array<int> targets;
    for (size_t g = 0; g < graphToZone.size(); g++) {
        const int i = graphToZone[g];
        if (i < 0)
            continue;
        int cursor = 0;
        float value;
        // NextNeighbourIndex advances cursor and returns a negative index once waypoint i has no
        // more neighbours.
        for (int t = zone.NextNeighbourIndex(i, cursor, value); t >= 0; t = zone.NextNeighbourIndex(i, cursor, value)) {
            sources.Push(int(g));
            targets.Push(zoneToGraph[size_t(t)]);
        }
    }
    gLog.Printf("   - Mass importing connections\n");
    AddEdges(sources, targets);
    sortedByX = 0;
    DropAutomatic();
}
