/*
 * Makes and holds each World's navigation object. The pathfinder comes from gPathfinderFactory
 * when one is set, and otherwise is a plain NavPathfinder. The object sits in world.navigation,
 * and its pathfinder is emptied when the World releases.
 */
#include "nav/WorldNavigation.h"

#include "world/World.h"

PathfinderFactory gPathfinderFactory = nullptr;

void NavPathfinder::GetClosest(const Vector3& point, int& zone, int& waypoint, float& distance)
{
    (void)waypoint, (void)distance;
    // Only the zone is looked up; waypoint and distance keep whatever the caller passed in.
    zone = world.FindZoneAt(point);
}

WorldNavigation::WorldNavigation(World& world)
    : pathfinder(gPathfinderFactory ? gPathfinderFactory(world) : std::make_unique<NavPathfinder>(world))
{
}

WorldNavigation::~WorldNavigation() = default;

void WorldNavigation::OnWorldRelease()
{
    pathfinder->Clear();
}

static std::unique_ptr<WorldNavigationSlot> MakeWorldNavigation(World& world)
{
    return std::make_unique<WorldNavigation>(world);
}

WorldNavigation& NavigationOf(World& world)
{
    if (!world.navigation) {
        world.navigation = MakeWorldNavigation(world);
    }
    // The slot is read as a WorldNavigation, which is the type MakeWorldNavigation puts there.
    return static_cast<WorldNavigation&>(*world.navigation);
}

void InstallWorldNavigation()
{
    gWorldNavigationFactory = MakeWorldNavigation;
}
