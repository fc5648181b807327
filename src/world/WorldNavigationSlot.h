#pragma once

#include <memory>

class World;

// The level's navigation structures (the waypoint-set graph and the
// zone/portal pathfinder) belong to the navigation library, which sits above
// the World. The World owns them through this slot; the library's factory
// fills it when a World is made (it stays empty while no factory is
// installed, and the library then fills it on first use).
class WorldNavigationSlot {
public:
    virtual ~WorldNavigationSlot() = default;
    // The World lets go of its zones and portals: whatever points into them
    // goes first.
    virtual void OnWorldRelease() {}
};

using WorldNavigationFactory = std::unique_ptr<WorldNavigationSlot> (*)(World& world);
extern WorldNavigationFactory gWorldNavigationFactory;
