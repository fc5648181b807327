// Placeholder bodies while the zone graph is being written.
#include "nav/PathfinderZone.h"

#include <cfloat>

float PathfinderHeuristic(const Vector3&, const Vector3&, const Vector3&) { return 0.0f; }
PathfinderZone::~PathfinderZone() {}
int PathfinderZone::AddWaypoint(const Vector3& p) { return waypoints.Push(p); }
int PathfinderZone::FindWaypoint(const Vector3&) const { return -1; }
void PathfinderZone::RemoveWaypoint(int) {}
void PathfinderZone::RemoveWaypointAt(const Vector3&) {}
void PathfinderZone::SetWaypointPos(int, const Vector3&, bool) {}
void PathfinderZone::MoveWaypointAt(const Vector3&, const Vector3&, bool) {}
int PathfinderZone::FindClosestWaypoint(const Vector3&, float) const { return -1; }
void PathfinderZone::FindWaypointsInBox(const AABB&, Array<int>&) const {}
int PathfinderZone::NextNeighbourIndex(int, int&, float& value) const { value = -1.0f; return -1; }
Vector3* PathfinderZone::NextNeighbour(int, int&, float& value) { value = -1.0f; return nullptr; }
const Vector3* PathfinderZone::NextNeighbour(int, int&, float& value) const { value = -1.0f; return nullptr; }
bool PathfinderZone::HasLink(int, int) const { return false; }
void PathfinderZone::AddLink(int, int) {}
void PathfinderZone::RemoveLink(int, int) {}
float PathfinderZone::LinkLength(int, int) const { return 0.0f; }
void PathfinderZone::RecalculateLinks(int) {}
void PathfinderZone::FreeLinks() {}
void PathfinderZone::MakeSparse() {}
void PathfinderZone::MakeDense() {}
float PathfinderZone::FindPath(int, const int*, int, PathfinderHeuristicFn, PointList&, bool, const Vector3*, float) { return FLT_MAX; }
void PathfinderZone::ClearPortals() {}
void PathfinderZone::BuildPortalCosts(const Array<PathfinderPortal*>&, const Array<int>&) {}
PathfinderPortal* PathfinderZone::GetPortalCost(const PathfinderPortal*, int, float& cost, bool) const { cost = FLT_MAX; return nullptr; }
void PathfinderZone::SortPortalsByDistance(const Vector3&, Array<PathfinderPortal*>&) const {}
bool PathfinderZone::ResolvePortals(PathfinderPortal*, int) { return true; }
void PathfinderZone::Clear() {}
void PathfinderZone::CopyTo(PathfinderZone&) const {}
bool PathfinderZone::Load(Stream&, const int32_t*, int32_t, float) { return false; }
bool PathfinderZone::Save(const PathfinderPortal*, Stream&, float) { return false; }
bool PathfinderZone::LoadFloors(FILE*, float) { return false; }
bool PathfinderZone::SaveFloors(FILE*, float) const { return false; }
void PathfinderZone::FreeFloors() {}
void PathfinderZone::GenerateFloors(World&, int) {}
void PathfinderZone::SelectWaypoint(int) {}
void PathfinderZone::UnselectWaypoint(int) {}
void PathfinderZone::SelectAll(bool) {}
void PathfinderZone::InvertSelection() {}
int PathfinderZone::Pick(const Camera*, int, int, float) const { return -1; }
int PathfinderZone::Select(const Camera*, float, const int*, bool) { return -1; }
void PathfinderZone::SelectIsolated() {}
void PathfinderZone::SelectOutside(const World&, int, float) {}
void PathfinderZone::SelectOnFloors(bool) {}
void PathfinderZone::MoveSelected(const Vector3&) {}
void PathfinderZone::ScaleSelected(const Vector3&, float) {}
void PathfinderZone::CopySelected(const Vector3&) {}
void PathfinderZone::DeleteSelected() {}
void PathfinderZone::MoveSelectedToOwnZones(const World&, PathfinderZone*, int) {}
void PathfinderZone::RecalculateSelected() {}
void PathfinderZone::MarkSelected() {}
void PathfinderZone::UnmarkSelected() {}
void PathfinderZone::LinkSelected(float, float, bool, bool) {}
void PathfinderZone::ConnectSelected() {}
void PathfinderZone::DisconnectSelected() {}
void PathfinderZone::RemoveBlockedLinks(const World&, int) {}
void PathfinderZone::DropSelectedToFloor(float) {}
void PathfinderZone::AddWaypointsFromFloors(float) {}
void PathfinderZone::MergeClose(float) {}
void PathfinderZone::RemoveIsolated() {}
void PathfinderZone::Scale(float) {}
void PathfinderZone::FlipZ() {}
void PathfinderZone::BuildTestGrid(int) {}
bool PathfinderZone::IsSegmentBlocked(const Vector3&, const Vector3&, const World&, int) const { return false; }
void PathfinderZone::DebugDraw() const {}
void PathfinderZone::ReplaceSparse(float*, int32_t*, int32_t*, int32_t*, int) {}
void PathfinderZone::CreateEmptySparse() {}
