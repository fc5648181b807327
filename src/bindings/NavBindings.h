#pragma once

// What the WPT and PATH libraries share: the Engine's World navigation and a
// watch that tells whether an object made for one World's navigation still
// belongs to the live one.

#include "nav/WaypointGPath2.h"
#include "nav/WorldNavigation.h"
#include "world/World.h"

// True when the World's level navigates on the waypoint-set graph, false for
// the zone/portal pathfinder.
inline bool UsesWaypointGraph(const World& world)
{
    return world.useWaypointGraph != 0;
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
