// The Pathfinder's editing operations: each acts on the edit zone, the zone
// of the viewer, and does nothing without one. Operations that add or remove
// waypoints empty the bound paths first, as those point into the zones.

#include "nav/Pathfinder.h"

#include "world/Camera.h"
#include "world/World.h"

#include <cfloat>

// Edit zone ----------------------------------------------------------------

PathfinderZone* Pathfinder::GetEditZone()
{
    // Nothing sets the viewer on the server: no viewer, no edit zone.
    if (viewer == nullptr)
        return nullptr;
    // A World without zones edits the default zone.
    if (world.zones.Count() == 0)
        return &defaultZone;
    const int z = world.FindZoneAt(viewer->position);
    // If the viewer is outside every World zone, or in one the Pathfinder has no graph for, there
    // is no edit zone.
    return z >= 0 && z < zoneCount ? &zones[z] : nullptr;
}

bool Pathfinder::HasEditZone() const
{
    // GetEditZone only reads, so the const_cast changes nothing.
    return const_cast<Pathfinder*>(this)->GetEditZone() != nullptr;
}

// The World zone of the viewer when the World has zones and the Pathfinder a
// graph for it; -1 otherwise (and in a World without zones).
int Pathfinder::ViewerWorldZone() const
{
    // Unlike GetEditZone, a World without zones gives -1 here, so the operations that use this
    // never touch the default zone.
    if (viewer == nullptr || world.zones.Count() == 0)
        return -1;
    const int z = world.FindZoneAt(viewer->position);
    return z >= 0 && z < zoneCount ? z : -1;
}

static bool IsWaypointOf(const PathfinderZone& zone, int index)
{
    // The index-taking edits check with this first, so a bad index is ignored rather than handed
    // to the zone.
    return index >= 0 && index < zone.GetWaypointCount();
}

// Waypoints ----------------------------------------------------------------

int Pathfinder::AddWaypoint(const Vector3& position)
{
    // Paths are emptied even when there is no edit zone, since this runs before the lookup.
    EmptyPaths();
    PathfinderZone* zone = GetEditZone();
    return zone ? zone->AddWaypoint(position) : -1;
}

// Unlike adding or removing, moving leaves the bound paths as they are.
void Pathfinder::MoveWaypointAt(const Vector3& oldPosition, const Vector3& newPosition, bool recalculate)
{
    if (PathfinderZone* zone = GetEditZone())
        zone->MoveWaypointAt(oldPosition, newPosition, recalculate);
}

void Pathfinder::SetPos(int index, const Vector3& position, bool recalculate)
{
    PathfinderZone* zone = GetEditZone();
    // Example: with 10 waypoints, an index of 10 or -1 is ignored; recalculate alone decides
    // whether links are recomputed.
    if (zone != nullptr && IsWaypointOf(*zone, index))
        zone->SetWaypointPos(index, position, recalculate);
}

bool Pathfinder::GetEditWaypointPosition(int index, Vector3& out) const
{
    const PathfinderZone* zone = const_cast<Pathfinder*>(this)->GetEditZone();
    if (zone == nullptr || !IsWaypointOf(*zone, index))
        return false;
    // out is written only when the index exists.
    out = *zone->GetWaypointPos(index);
    return true;
}

void Pathfinder::RecalculateLinks(int index)
{
    PathfinderZone* zone = GetEditZone();
    if (zone != nullptr && IsWaypointOf(*zone, index))
        zone->RecalculateLinks(index);
}

void Pathfinder::RemoveWaypointAt(const Vector3& position)
{
    // Paths are emptied before the removal, so no path holds a position the zone is about to drop.
    EmptyPaths();
    if (PathfinderZone* zone = GetEditZone())
        zone->RemoveWaypointAt(position);
}

void Pathfinder::RemoveWaypoint(int index)
{
    EmptyPaths();
    PathfinderZone* zone = GetEditZone();
    if (zone != nullptr && IsWaypointOf(*zone, index))
        zone->RemoveWaypoint(index);
}

float Pathfinder::FindPathInEditZone(int start, const int* goals, int goalCount, PathfinderHeuristicFn heuristic,
    PointList& points)
{
    PathfinderZone* zone = GetEditZone();
    // An invalid start or any invalid goal gives FLT_MAX, the same result as having no edit zone,
    // before the search runs.
    if (zone == nullptr || !IsWaypointOf(*zone, start))
        return FLT_MAX;
    for (int i = 0; i < goalCount; i++)
        if (!IsWaypointOf(*zone, goals[i]))
            return FLT_MAX;
    return zone->FindPath(start, goals, goalCount, heuristic, points, false, nullptr, FLT_MAX);
}

// Selection ----------------------------------------------------------------

int Pathfinder::Pick(int x, int y, float radius)
{
    PathfinderZone* zone = GetEditZone();
    // The viewer goes to the zone along with the pick position; the result is -1 without an edit
    // zone.
    return zone && viewer ? zone->Pick(viewer, x, y, radius) : -1;
}

int Pathfinder::Select(float radius, const int* rect, bool select)
{
    PathfinderZone* zone = GetEditZone();
    // Returns -1 without an edit zone, and otherwise the zone's result.
    return zone && viewer ? zone->Select(viewer, radius, rect, select) : -1;
}

void Pathfinder::SelectAll(bool select)
{
    if (PathfinderZone* zone = GetEditZone())
        zone->SelectAll(select);
}

void Pathfinder::InvertSelection()
{
    if (PathfinderZone* zone = GetEditZone())
        zone->InvertSelection();
}

void Pathfinder::SelectIsolated()
{
    if (PathfinderZone* zone = GetEditZone())
        zone->SelectIsolated();
}

void Pathfinder::SelectOnFloors(bool select)
{
    if (PathfinderZone* zone = GetEditZone())
        zone->SelectOnFloors(select);
}

void Pathfinder::SelectOutside(float distance)
{
    // Uses the viewer's World zone, so a World without zones selects nothing; the zone's index
    // goes along with the World.
    const int z = ViewerWorldZone();
    if (z >= 0)
        zones[z].SelectOutside(world, z, distance);
}

// Editing the selection ----------------------------------------------------

void Pathfinder::MoveSelected(const Vector3& offset)
{
    if (PathfinderZone* zone = GetEditZone())
        zone->MoveSelected(offset);
}

void Pathfinder::CopySelected()
{
    // Copies add waypoints, so the paths are emptied first.
    EmptyPaths();
    if (PathfinderZone* zone = GetEditZone())
        zone->CopySelected(Vector3(0.5f, 0.0f, 0.0f));
}

void Pathfinder::ScaleSelected(const Vector3& centre, float factor)
{
    if (PathfinderZone* zone = GetEditZone())
        zone->ScaleSelected(centre, factor);
}

void Pathfinder::RecalculateSelected()
{
    if (PathfinderZone* zone = GetEditZone())
        zone->RecalculateSelected();
}

void Pathfinder::DeleteSelected()
{
    // Deleting shrinks the zone's waypoints, so the paths are emptied beforehand.
    EmptyPaths();
    if (PathfinderZone* zone = GetEditZone())
        zone->DeleteSelected();
}

void Pathfinder::MoveSelectedToOwnZones()
{
    EmptyPaths();
    // The zone gets the whole zone array and the count so selected waypoints can go to other
    // zones; before zones are created, the array passed is null.
    if (PathfinderZone* zone = GetEditZone())
        zone->MoveSelectedToOwnZones(world, zones.get(), zoneCount);
}

void Pathfinder::MarkSelected()
{
    if (PathfinderZone* zone = GetEditZone())
        zone->MarkSelected();
}

void Pathfinder::UnmarkSelected()
{
    if (PathfinderZone* zone = GetEditZone())
        zone->UnmarkSelected();
}

// Links --------------------------------------------------------------------

void Pathfinder::LinkSelected(float minimum, float maximum, bool create, bool update)
{
    if (PathfinderZone* zone = GetEditZone())
        zone->LinkSelected(minimum, maximum, create, update);
}

void Pathfinder::ConnectSelected()
{
    if (PathfinderZone* zone = GetEditZone())
        zone->ConnectSelected();
}

void Pathfinder::DisconnectSelected()
{
    if (PathfinderZone* zone = GetEditZone())
        zone->DisconnectSelected();
}

void Pathfinder::RemoveBlockedLinks()
{
    const int z = ViewerWorldZone();
    // Like SelectOutside, this touches only a real World zone that holds the viewer.
    if (z >= 0)
        zones[z].RemoveBlockedLinks(world, z);
}

// Floors of the edit zone --------------------------------------------------

void Pathfinder::DropSelectedToFloor(float height)
{
    if (PathfinderZone* zone = GetEditZone())
        zone->DropSelectedToFloor(height);
}

void Pathfinder::AddWaypointsFromFloors(float spacing)
{
    // Paths are emptied before the floors add waypoints.
    EmptyPaths();
    if (PathfinderZone* zone = GetEditZone())
        zone->AddWaypointsFromFloors(spacing);
}

// Whole navigation ---------------------------------------------------------

int Pathfinder::DeleteOutsideZones(float distance)
{
    EmptyPaths();
    // Every zone is processed whatever the viewer, and the default zone is left out; each zone is
    // selected, then deleted, in turn.
    for (int i = 0; i < zoneCount; i++) {
        zones[i].SelectOutside(world, i, distance);
        zones[i].DeleteSelected();
    }
    // The result is the number of zones processed, not of waypoints deleted; it is 0 when no zones
    // were created.
    return zoneCount;
}
