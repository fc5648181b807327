#pragma once

#include "nav/NavPathfinder.h"
#include "nav/WaypointSetGraph.h"
#include "world/WorldNavigationSlot.h"

#include <memory>

class World;

// What a World owns of navigation: one waypoint-set graph (with the script
// path table) and one zone/portal pathfinder. Which one the level uses is
// the World's useWaypointGraph switch.
class WorldNavigation : public WorldNavigationSlot {
public:
    explicit WorldNavigation(World& world);
    ~WorldNavigation() override;
    // The pathfinder's portal records and paths point into the World's
    // portals and its zone numbering: it is emptied with them.
    void OnWorldRelease() override;

    WaypointSetGraph graph;
    std::unique_ptr<NavPathfinder> pathfinder;
};

// The World's navigation, made on first use when no factory filled the slot.
WorldNavigation& NavigationOf(World& world);

// Makes every new World fill its navigation slot with a WorldNavigation.
void InstallWorldNavigation();
