// Placeholder bodies while the zone graph is being written.
#include "nav/PathfinderZone.h"

#include <cfloat>

void PathfinderZone::ClearPortals() {}
void PathfinderZone::BuildPortalCosts(const Array<PathfinderPortal*>&, const Array<int>&) {}
PathfinderPortal* PathfinderZone::GetPortalCost(const PathfinderPortal*, int, float& cost, bool) const { cost = FLT_MAX; return nullptr; }
void PathfinderZone::SortPortalsByDistance(const Vector3&, Array<PathfinderPortal*>&) const {}
bool PathfinderZone::ResolvePortals(PathfinderPortal*, int) { return true; }
bool PathfinderZone::Load(Stream&, const int32_t*, int32_t, float) { return false; }
bool PathfinderZone::Save(const PathfinderPortal*, Stream&, float) { return false; }
bool PathfinderZone::LoadFloors(FILE*, float) { return false; }
bool PathfinderZone::SaveFloors(FILE*, float) const { return false; }
void PathfinderZone::FreeFloors() {}
void PathfinderZone::GenerateFloors(World&, int) {}
void PathfinderZone::SelectOnFloors(bool) {}
void PathfinderZone::DropSelectedToFloor(float) {}
void PathfinderZone::AddWaypointsFromFloors(float) {}
