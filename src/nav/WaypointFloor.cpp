#include "nav/WaypointFloor.h"

#include <cfloat>

void WaypointFloor::SamplePoints(float step, Array<Vector3>& out) const
{
    WalkGrid(step, [&](Vector3 q) {
        if (!ProjectPoint(q)) {
            // Inside the contours but off the triangles: the nearest corner's
            // height (the first of equally near corners).
            int nearest = 0;
            float best = FLT_MAX;
            for (int k = 0; k < vertices.Count(); k++) {
                const float dx = vertices[k].x - q.x;
                const float dz = vertices[k].z - q.z;
                const float d = dx * dx + dz * dz;
                if (k == 0 || d < best) {
                    best = d;
                    nearest = k;
                }
            }
            q.y = vertices[nearest].y;
        }
        out.Push(q);
    });
}
