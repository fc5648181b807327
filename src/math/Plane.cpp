/*
 * Builds planes from three points or from a normal and a point, rescales them to a unit normal,
 * compares them with tolerances and tests a point against a list of planes.
 */
#include "math/Plane.h"

#include <cmath>

Plane Plane::FromPoints(const Vector3& p1, const Vector3& p2, const Vector3& p3)
{
    // Collinear points give a zero cross product, which Normalized leaves at zero, so the plane
    // comes out as (0, 0, 0, 0).
    Vector3 n = Vector3::Cross(p2 - p1, p3 - p1).Normalized();
    return Plane(n.x, n.y, n.z, n.Dot(p1));
}

Plane Plane::FromNormalAndPoint(const Vector3& normal, const Vector3& point)
{
    return Plane(normal.x, normal.y, normal.z, normal.Dot(point));
}

float Plane::Normalize()
{
    // The normal's length, not the four-component length, so d stays the true distance after the
    // division.
    float length = Normal().Length();
    x /= length;
    y /= length;
    z /= length;
    w /= length;
    return length;
}

bool Plane::IsEqual(const Plane& a, const Plane& b)
{
    // Written so that a NaN difference fails.
    return std::fabs(a.x - b.x) < 0.0001f && std::fabs(a.y - b.y) < 0.0001f &&
           std::fabs(a.z - b.z) < 0.0001f && std::fabs(a.w - b.w) < 0.01f;
}

bool PointInsidePlanes(const Plane* const* planes, int count, const Vector3& p)
{
    for (int i = 0; i < count; i++)
        if (planes[i]->Distance(p) > 0.0f)
            return false;
    return true;
}
