/*
 * Maps screen input to waypoints: a click picks the waypoint nearest the camera ray, a rectangle
 * selects each waypoint that projects into it, and GetClosest measures the nearest waypoint to a
 * world point.
 */
#include "nav/WaypointSetGraph.h"

#include "nav/CameraRay.h"
#include "nav/NavGeometry.h"
#include "world/Camera.h"

#include <cfloat>

int WaypointSetGraph::Pick(const Camera* view, int x, int y, float radius, bool includeDisabled) const
{
    if (!view)
        return -1;
    const Ray line = CameraRay(*view, x, y);
    // Starting best at radius admits only waypoints nearer than radius to the ray line; on a tie
    // the lower index wins.
    float best = radius;
    int result = -1;
    for (int i = 0; i < waypoints.Count(); i++) {
        const Waypoint& w = waypoints[i];
        if (!includeDisabled && !IsSetEnabled(w.setId))
            continue;
        const float d = DistanceToRayLine(line, w.position);
        if (d < best) {
            best = d;
            result = i;
        }
    }
    return result;
}

int WaypointSetGraph::Select(const Camera* view, float radius, const int* rect, bool select)
{
    // With no rectangle, everything is selected or cleared, and 0 is returned when selecting.
    if (!rect) {
        SelectAll(select);
        return select ? 0 : -1;
    }
    // A rectangle with rect[0] == rect[1] and rect[2] == rect[3] is treated as a click at
    // (rect[0], rect[2]).
    if (rect[0] == rect[1] && rect[2] == rect[3]) {
        const int i = Pick(view, rect[0], rect[2], radius, false);
        if (i != -1)
            SetSelected(i, select);
        return select ? i : -1;
    }
    if (!view)
        return -1;
    int result = -1;
    // Returns the last index selected, or -1 when clearing or when nothing projects inside.
    for (int i = 0; i < waypoints.Count(); i++) {
        if (ProjectsIntoRect(*view, waypoints[i].position, rect)) {
            SetSelected(i, select);
            if (select)
                result = i;
        }
    }
    return result;
}

void WaypointSetGraph::GetClosest(const Vector3& point, int& index, float& distance)
{
    index = FindClosestWaypoint(point, FLT_MAX);
    // When there is no waypoint, distance is left unchanged.
    if (index != -1)
        distance = Distance(point, waypoints[index].position);
}
