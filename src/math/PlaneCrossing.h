#pragma once

#include "math/Plane.h"
#include "math/Vector3.h"

// Where a point lies against a plane, given its signed distance: within the
// epsilon (bounds included) it is on the plane.
enum PlaneSide { PLANE_FRONT, PLANE_ON, PLANE_BACK };

inline PlaneSide SideOfPlane(float distance, float epsilon)
{
    if (distance > epsilon)
        return PLANE_FRONT;
    if (distance < -epsilon)
        return PLANE_BACK;
    return PLANE_ON;
}

// The point at t along the edge a-b where it crosses the plane; on an axis
// plane the axis component is the plane's distance itself, so the point lies
// exactly on the plane.
inline Vector3 PlaneCrossing(const Plane& plane, const Vector3& a, const Vector3& b, float t)
{
    Vector3 m;
    for (int k = 0; k < 3; k++) {
        const float n = k == 0 ? plane.x : (k == 1 ? plane.y : plane.z);
        if (n == 1.0f)
            m[k] = plane.w;
        else if (n == -1.0f)
            m[k] = -plane.w;
        else
            m[k] = a[k] + (b[k] - a[k]) * t;
    }
    return m;
}
