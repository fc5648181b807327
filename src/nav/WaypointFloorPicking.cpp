/*
 * Finds the floor under a screen point with a camera ray, and changes the editor's floor selection
 * by it.
 */
#include "nav/WaypointFloorSet.h"

#include "nav/CameraRay.h"
#include "nav/NavGeometry.h"

#include <cfloat>

// Nearest hit wins: each floor's triangles are tested, and only hits at or ahead of the ray start
// count. An equal hit keeps the earlier floor. The result is -1 without a camera or without any
// hit.
int WaypointFloorSet::PickByRay(const Camera* camera, int x, int y) const
{
    if (!camera)
        return -1;
    const Ray ray = CameraRay(*camera, x, y);
    float best = FLT_MAX;
    int result = -1;
    for (int i = 0; i < floors.Count(); i++) {
        const WaypointFloor& floor = *floors[i];
        const int triangles = floor.GetTriangleCount();
        for (int k = 0; k < triangles; k++) {
            float t;
            if (IntersectSegmentTriangle(ray, floor.vertices[3 * k], floor.vertices[3 * k + 1],
                                         floor.vertices[3 * k + 2], t)
                && t >= 0.0f && t < best) {
                best = t;
                result = i;
            }
        }
    }
    return result;
}

void WaypointFloorSet::SelectByRay(const Camera* camera, const int* rect, bool select)
{
    // A null rectangle applies the change to every floor.
    if (!rect) {
        SelectAll(select);
        return;
    }
    SetSelected(PickByRay(camera, rect[0], rect[2]), select);
}
