#pragma once

// What the WPT and PATH libraries share: the navigation switch, point
// arguments and results, and a watch that tells whether an object made for
// one World's navigation still belongs to the live one.

#include "nav/WaypointGPath2.h"
#include "nav/WorldNavigation.h"
#include "script/Script.h"
#include "world/World.h"

// True when the World's level navigates on the waypoint-set graph, false for
// the zone/portal pathfinder.
inline bool UsesWaypointGraph(const World& world)
{
    return world.useWaypointGraph != 0;
}

// Three float arguments from the position first on (default 0.0 each).
inline Vector3 PointArg(Script& script, int first)
{
    return Vector3(script.GetFloat(first, 0.0f), script.GetFloat(first + 1, 0.0f), script.GetFloat(first + 2, 0.0f));
}

// Pushes x, y and z.
inline void PushPoint(Script& script, const Vector3& p)
{
    script.PushFloat(p.x);
    script.PushFloat(p.y);
    script.PushFloat(p.z);
}

// The graph's waypoint i; null for an index that names none.
inline const Waypoint* GraphWaypoint(const WaypointSetGraph& graph, int i)
{
    return i >= 0 && i < graph.waypoints.Count() ? &graph.waypoints[i] : nullptr;
}

// Pathfinder paths and the scripts' own handles outlive a World that the
// Engine replaces. The watch is a path bound to the graph of the World it
// watches; the graph unbinds it when it is destroyed, so a new World (even at
// the same address) never passes for the old one.
class NavigationWatch {
public:
    void Watch(WorldNavigation& navigation) { sentinel.SetGraph(&navigation.graph); }
    bool Watches(const WorldNavigation& navigation) const { return sentinel.GetGraph() == &navigation.graph; }

private:
    WaypointGPath2 sentinel;
};
