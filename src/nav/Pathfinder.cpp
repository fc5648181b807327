/*
 * Runs the Pathfinder's lifetime, its lookups and its whole-navigation steps. Zone and portal
 * arrays are replaced only after EmptyPaths, since bound paths point into them. Build chains these
 * steps: clearing the portals, tidying, creating zones to match the World, setting up each portal,
 * then giving every zone its portal crossing costs. The script queries go through QueryZone, which
 * refuses the default zone. InstallPathfinder makes new Worlds create this class through the
 * factory.
 */
#include "nav/Pathfinder.h"

#include "core/LogFile.h"
#include "core/SystemInfo.h"
#include "nav/NavGeometry.h"
#include "nav/WorldNavigation.h"
#include "world/Portal.h"
#include "world/World.h"
#include "world/Zone.h"

#include <cfloat>

Pathfinder::Pathfinder(World& owner) : NavPathfinder(owner) {}

Pathfinder::~Pathfinder()
{
    // Clear empties the bound paths while the zones still exist. Each path is then detached: its
    // pathfinder pointer is nulled and initialised is reset to 0.
    Clear();
    for (PathfinderPath* path : boundPaths) {
        path->pathfinder = nullptr;
        path->initialised = 0;
    }
}

void Pathfinder::BindPath(PathfinderPath* path)
{
    // Binding the same path twice keeps one entry.
    boundPaths.PushUnique(path);
}

void Pathfinder::UnbindPath(PathfinderPath* path)
{
    const int i = boundPaths.Find(path);
    // The swap removal changes the order of the rest, and a path that was never bound is ignored.
    if (i >= 0)
        boundPaths.RemoveAtSwap(i);
}

void Pathfinder::EmptyPaths()
{
    for (PathfinderPath* path : boundPaths)
        path->Clear();
}

void Pathfinder::Clear()
{
    ClearZones();
    ClearPortals();
}

void Pathfinder::ClearZones()
{
    // Paths are emptied before the zones they point into are freed.
    EmptyPaths();
    defaultZone.Clear();
    zones.reset();
    zoneCount = 0;
}

void Pathfinder::ClearPortals()
{
    EmptyPaths();
    portals.reset();
    portalCount = 0;
}

void Pathfinder::CreateWorldZones()
{
    // Existing zones are kept, so Build and PrepareFloors don't discard loaded waypoints. A World
    // without zones leaves the array null and the count 0.
    if (zones != nullptr || world.zones.Count() == 0)
        return;
    zoneCount = world.zones.Count();
    zones = std::make_unique<PathfinderZone[]>(size_t(zoneCount));
}

PathfinderZone* Pathfinder::GetZone(int i)
{
    if (i == -1)
        return &defaultZone;
    return i >= 0 && i < zoneCount ? &zones[i] : nullptr;
}

const PathfinderZone* Pathfinder::GetZone(int i) const
{
    // Reuses the non-const lookup, which changes nothing.
    return const_cast<Pathfinder*>(this)->GetZone(i);
}

std::unique_ptr<NavPathfinderPath> Pathfinder::CreatePath()
{
    auto path = std::make_unique<PathfinderPath>();
    path->Init(this, PathfinderHeuristic, false);
    return path;
}

// Queries ------------------------------------------------------------------

// The zone of a query: a zone of the Pathfinder, never the default zone.
static const PathfinderZone* QueryZone(const Pathfinder& pathfinder, int zone)
{
    // GetZone maps -1 to the default zone, so -1 is excluded here.
    return zone >= 0 ? pathfinder.GetZone(zone) : nullptr;
}

int Pathfinder::GetWaypointCount(int zone) const
{
    const PathfinderZone* z = QueryZone(*this, zone);
    return z ? z->GetWaypointCount() : 0;
}

bool Pathfinder::GetWaypointPosition(int zone, int waypoint, Vector3& out) const
{
    const PathfinderZone* z = QueryZone(*this, zone);
    if (z == nullptr || waypoint < 0 || waypoint >= z->GetWaypointCount())
        return false;
    out = *z->GetWaypointPos(waypoint);
    return true;
}

void Pathfinder::GetClosest(const Vector3& point, int& zone, int& waypoint, float& distance)
{
    zone = world.FindZoneAt(point);
    // When no World zone holds the point, zone is -1 and waypoint and distance keep the caller's
    // values.
    if (zone == -1)
        return;
    const PathfinderZone* z = QueryZone(*this, zone);
    if (z == nullptr) {
        // A World zone the Pathfinder has no zone for counts as no zone.
        zone = -1;
        waypoint = -1;
        return;
    }
    waypoint = z->FindClosestWaypoint(point, FLT_MAX);
    if (waypoint != -1)
        distance = Distance(*z->GetWaypointPos(waypoint), point);
}

int Pathfinder::GetPathsNumber(int zone, int waypoint) const
{
    const PathfinderZone* z = QueryZone(*this, zone);
    if (z == nullptr || waypoint < 0 || waypoint >= z->GetWaypointCount())
        return 0;
    int cursor = 0, links = 0;
    float value;
    // Links are counted by walking NextNeighbour with a cursor until it returns null.
    while (z->NextNeighbour(waypoint, cursor, value) != nullptr)
        links++;
    return links;
}

void Pathfinder::GetWaypointByPathNumber(int zone, int waypoint, int n, int& neighbour, float& value) const
{
    const PathfinderZone* z = QueryZone(*this, zone);
    if (z == nullptr || waypoint < 0 || waypoint >= z->GetWaypointCount())
        return;
    int cursor = 0;
    const Vector3* next = nullptr;
    int calls = 0;
    // The loop makes n calls, and always at least one, so n of 0 or 1 both give the first link; n
    // = 3 stops after the third call or at the first null. The neighbour index is the offset of
    // the returned position from waypoint 0's position.
    do {
        next = z->NextNeighbour(waypoint, cursor, value);
        calls++;
    } while (calls < n && next != nullptr);
    // Past the last link there is no neighbour; the value is -1.0 then.
    neighbour = next ? int(next - z->GetWaypointPos(0)) : -1;
}

// Whole navigation ---------------------------------------------------------

void Pathfinder::UnselectAll()
{
    defaultZone.SelectAll(false);
    for (int i = 0; i < zoneCount; i++)
        zones[i].SelectAll(false);
}

void Pathfinder::Tidy()
{
    // Paths are emptied before RemoveIsolated and MergeClose reshape the waypoint lists.
    EmptyPaths();
    UnselectAll();
    defaultZone.RemoveIsolated();
    defaultZone.MergeClose(0.1f);
    for (int i = 0; i < zoneCount; i++) {
        zones[i].RemoveIsolated();
        zones[i].MergeClose(0.1f);
    }
}

void Pathfinder::SelectIsolatedAll()
{
    defaultZone.SelectIsolated();
    for (int i = 0; i < zoneCount; i++)
        zones[i].SelectIsolated();
}

bool Pathfinder::CheckPortals() const
{
    for (int i = 0; i < portalCount; i++)
        if (!portals[i].IsValid(*this))
            return false;
    return true;
}

void Pathfinder::SetWideFlags()
{
    for (int i = 0; i < portalCount; i++)
        portals[i].SetWideFlag(*this, i);
}

void Pathfinder::BuildTestGrid(int n)
{
    EmptyPaths();
    // Test grids go only into the default zone, so a World with zones gets nothing.
    if (world.zones.Count() == 0)
        defaultZone.BuildTestGrid(n);
}

int Pathfinder::Build(float portalDistance)
{
    // ClearPortals also empties the paths. Tidy runs before the zones are created, so it tidies
    // only zones that already exist, plus the default zone.
    ClearPortals();
    Tidy();
    CreateWorldZones();
    portalCount = world.portals.Count();
    if (portalCount != 0)
        portals = std::make_unique<PathfinderPortal[]>(size_t(portalCount));
    int added = 0;
    for (int i = 0; i < portalCount; i++) {
        portals[i].portalIndex = i;
        // Each Setup reports how many waypoints it added, and the sum is the result.
        added += portals[i].Setup(*this, i, portalDistance);
    }
    for (int z = 0; z < zoneCount; z++) {
        // Each zone gets the portals that list it, with the slot k at which they list it; a portal
        // naming the zone twice appears twice.
        Array<PathfinderPortal*> touching;
        Array<int> slots;
        for (int i = 0; i < portalCount; i++) {
            const Portal& portal = *world.portals[i];
            for (int k = 0; k < portal.zoneIndices.Count(); k++) {
                if (portal.zoneIndices[k] == z) {
                    touching.Push(&portals[i]);
                    slots.Push(k);
                }
            }
        }
        zones[z].BuildPortalCosts(touching, slots);
    }
    UnselectAll();
    // After the build, only isolated waypoints are selected. Wide flags come last, after every
    // portal and zone is set up.
    SelectIsolatedAll();
    SetWideFlags();
    return added;
}

void Pathfinder::PrepareFloors()
{
    EmptyPaths();
    CreateWorldZones();
    gLog.Printf("Prepare Floors: start\n");
    const double start = GetTimeSeconds();
    if (world.zones.Count() == 0) {
        // The default zone is generated with zone index -1, matching GetZone's meaning of -1.
        defaultZone.GenerateFloors(world, -1);
    } else {
        for (int i = 0; i < zoneCount; i++)
            zones[i].GenerateFloors(world, i);
    }
    gLog.Printf("Prepare Floors: end\n");
    gLog.Printf("Prepare Floors time: %f\n", GetTimeSeconds() - start);
}

static std::unique_ptr<NavPathfinder> MakePathfinder(World& world)
{
    return std::make_unique<Pathfinder>(world);
}

void InstallPathfinder()
{
    // Worlds created after this call get MakePathfinder's Pathfinder.
    gPathfinderFactory = MakePathfinder;
}
