#include "nav/WaypointSetGraph.h"

#include "math/Vector4.h"
#include "nav/CameraRay.h"
#include "nav/NavGeometry.h"
#include "world/Camera.h"

#include <cfloat>
#include <cmath>

int WaypointSetGraph::Pick(const Camera* view, int x, int y, float radius, bool includeDisabled) const
{
    if (!view)
        return -1;
    const Ray line = CameraRay(*view, x, y);
    const float directionLength = line.direction.Length();
    float best = radius;
    int result = -1;
    for (int i = 0; i < waypoints.Count(); i++) {
        const Waypoint& w = waypoints[i];
        if (!includeDisabled && !IsSetEnabled(w.setId))
            continue;
        // Distance to the whole line, behind the viewer as well.
        const float d = Vector3::Cross(w.position - line.origin, line.direction).Length() / directionLength;
        if (d < best) {
            best = d;
            result = i;
        }
    }
    return result;
}

int WaypointSetGraph::Select(const Camera* view, float radius, const int* rect, bool select)
{
    if (!rect) {
        SelectAll(select);
        return select ? 0 : -1;
    }
    if (rect[0] == rect[1] && rect[2] == rect[3]) {
        const int i = Pick(view, rect[0], rect[2], radius, false);
        if (i != -1)
            SetSelected(i, select);
        return select ? i : -1;
    }
    if (!view)
        return -1;
    const float width = float(view->viewportWidth);
    const float height = float(view->viewportHeight);
    int result = -1;
    for (int i = 0; i < waypoints.Count(); i++) {
        const Vector3& p = waypoints[i].position;
        const Vector4 t = view->viewProjection.TransformVector4(Vector4(p, 1.0f));
        // Only points in front of the viewer.
        if (!(t.z > 0.0f))
            continue;
        // Pixels truncated toward zero, compared as floats so that a point
        // projected far off the screen cannot overflow an integer.
        const float r = 1.0f / t.w;
        const float sx = std::trunc((t.x * r + 1.0f) * width / 2.0f);
        const float sy = std::trunc((1.0f - t.y * r) * height / 2.0f);
        if (float(rect[0]) <= sx && sx < float(rect[1]) && float(rect[2]) <= sy && sy < float(rect[3])) {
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
    if (index != -1)
        distance = Distance(point, waypoints[index].position);
}
