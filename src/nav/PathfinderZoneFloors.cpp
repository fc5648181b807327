/*
 * Ties the zone's waypoints to a lazily created floor set. Loading makes the set if needed, and
 * generating always replaces it. Selection and dropping act on waypoints that lie inside the
 * floors currently selected in that set. Dropping moves waypoints, so it refreshes their link
 * costs afterwards.
 */
#include "nav/PathfinderZone.h"

#include "nav/FloorSet.h"

bool PathfinderZone::LoadFloors(FILE* file, float scale)
{
    if (!floorSet)
        floorSet = new FloorSet();
    return floorSet->Read(file, scale);
}

bool PathfinderZone::SaveFloors(FILE* file, float scale) const
{
    // Without a floor set nothing is written and the call reports failure.
    return floorSet && floorSet->Write(file, scale);
}

void PathfinderZone::FreeFloors()
{
    delete floorSet;
    floorSet = nullptr;
}

void PathfinderZone::GenerateFloors(World& world, int zoneIndex)
{
    // The old set is freed first, so regenerating never leaks the previous floors.
    FreeFloors();
    floorSet = new FloorSet();
    floorSet->Generate(&world, zoneIndex);
}

void PathfinderZone::SelectOnFloors(bool select)
{
    if (!floorSet)
        return;
    // NextSelected advances the cursor; a null floor ends the walk.
    int cursor = 0;
    while (const Floor* floor = floorSet->NextSelected(cursor)) {
        // A waypoint inside several selected floors just gets the same set or reset more than
        // once.
        for (int i = 0; i < waypoints.Count(); i++) {
            if (!floor->ContainsPoint(waypoints[i]))
                continue;
            if (select)
                selectedSet.Set(i);
            else
                selectedSet.Reset(i);
        }
    }
}

void PathfinderZone::DropSelectedToFloor(float height)
{
    if (!floorSet)
        return;
    for (int i = 0; i < waypoints.Count(); i++) {
        if (!IsSelected(i))
            continue;
        // The cursor restarts for each waypoint, and the break below means the first selected
        // floor containing it wins.
        int cursor = 0;
        while (const Floor* floor = floorSet->NextSelected(cursor)) {
            if (!floor->ContainsPoint(waypoints[i]))
                continue;
            // Over no triangle of the floor the height stays, but the lift
            // is still added.
            floor->ProjectPoint(waypoints[i]);
            waypoints[i].y += height;
            // The position changed, so every link from or to i gets its length recomputed.
            RecalculateLinks(i);
            break;
        }
    }
}

void PathfinderZone::AddWaypointsFromFloors(float spacing)
{
    if (!floorSet)
        return;
    Array<Vector3> points;
    floorSet->SampleSelected(spacing, points);
    // Every new waypoint is selected; the existing selection is kept.
    for (const Vector3& p : points)
        SelectWaypoint(AddWaypoint(p));
}
