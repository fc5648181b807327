/*
 * Selection of a pathfinder zone's waypoints: all or none, inverting, picking the waypoint nearest
 * a camera ray, taking those that project into a screen rectangle, taking those without links, and
 * taking those outside a World zone. The results live in selectedSet, indexed by waypoint number,
 * which the editing operations read.
 */
#include "nav/PathfinderZone.h"

#include "math/AABB.h"
#include "nav/CameraRay.h"
#include "world/Camera.h"
#include "world/Portal.h"
#include "world/World.h"
#include "world/Zone.h"

void PathfinderZone::SelectAll(bool select)
{
    selectedSet.ClearAll();
    if (select)
        for (int i = 0; i < waypoints.Count(); i++)
            selectedSet.Set(i);
}

void PathfinderZone::InvertSelection()
{
    for (int i = 0; i < waypoints.Count(); i++) {
        if (selectedSet.Test(i))
            selectedSet.Reset(i);
        else
            selectedSet.Set(i);
    }
}

int PathfinderZone::Pick(const Camera* viewer, int x, int y, float limit) const
{
    if (!viewer)
        return -1;
    const Ray line = CameraRay(*viewer, x, y);
    // The search starts at limit, so a waypoint farther than limit from the ray is never picked;
    // on a tie the lower index wins.
    float best = limit;
    int result = -1;
    for (int i = 0; i < waypoints.Count(); i++) {
        const float d = DistanceToRayLine(line, waypoints[i]);
        if (d < best) {
            best = d;
            result = i;
        }
    }
    return result;
}

int PathfinderZone::Select(const Camera* viewer, float limit, const int* rect, bool select)
{
    if (!rect) {
        SelectAll(select);
        // With no rectangle, the result is 0 when selecting all and -1 when clearing.
        return select ? 0 : -1;
    }
    // When rect[0] equals rect[1] and rect[2] equals rect[3], the rectangle is the single point
    // (rect[0], rect[2]) and one waypoint is picked.
    if (rect[0] == rect[1] && rect[2] == rect[3]) {
        const int i = Pick(viewer, rect[0], rect[2], limit);
        if (!select) {
            UnselectWaypoint(i);
            return -1;
        }
        SelectWaypoint(i);
        return i;
    }
    if (!viewer)
        return -1;
    int result = -1;
    for (int i = 0; i < waypoints.Count(); i++) {
        if (!ProjectsIntoRect(*viewer, waypoints[i], rect))
            continue;
        if (select) {
            selectedSet.Set(i);
            // The result is the highest index selected, or -1 when none was.
            result = i;
        } else {
            selectedSet.Reset(i);
        }
    }
    return result;
}

void PathfinderZone::SelectIsolated()
{
    // Without link storage, every waypoint counts as isolated.
    if (!linkCosts) {
        SelectAll(true);
        return;
    }
    MakeSparse();
    for (int i = 0; i < waypoints.Count(); i++)
        if (linkCount[i] == 0)
            selectedSet.Set(i);
}

void PathfinderZone::SelectOutside(const World& world, int worldZone, float distance)
{
    // The selection is cleared first, so the result replaces any earlier selection, even when the
    // zone index is invalid.
    selectedSet.ClearAll();
    if (worldZone < 0 || worldZone >= world.zones.Count())
        return;
    const Zone& zone = *world.zones[worldZone];
    // Each portal of the zone keeps a slab of the given thickness on either
    // side of its plane, so waypoints just through a doorway stay.
    Array<AABB> doorways;
    for (int32_t p : zone.portalIndices) {
        if (p < 0 || p >= world.portals.Count())
            continue;
        const Portal& portal = *world.portals[p];
        AABB box = portal.box;
        // Example: with normal (1,0,0), distance 2 and first outline corner (5,0,0), the box grows
        // to take in (7,0,0) and (3,0,0).
        if (portal.outline.count > 0 && portal.planeIndex >= 0 && portal.planeIndex < world.planes.Count()) {
            const Vector3 normal = world.planes[portal.planeIndex].Normal();
            const Vector3& corner = portal.outline.vertices[0];
            box.AddPoint(corner + normal * distance);
            box.AddPoint(corner - normal * distance);
        }
        doorways.Push(box);
    }
    for (int i = 0; i < waypoints.Count(); i++) {
        if (zone.ContainsPoint(waypoints[i]))
            continue;
        bool nearDoorway = false;
        for (const AABB& box : doorways)
            nearDoorway = nearDoorway || box.Contains(waypoints[i]);
        if (!nearDoorway)
            selectedSet.Set(i);
    }
}
