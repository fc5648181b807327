/*
 * Height lookup over a triangle and segment crossing, both judged in the x/z plane alone.
 */
#include "nav/FloorGeometry.h"

// Both tests compute in double precision from the single-precision inputs.

bool ProjectOntoTriangle(Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c)
{
    const double e1x = double(c.x) - a.x, e1z = double(c.z) - a.z;
    const double e2x = double(b.x) - a.x, e2z = double(b.z) - a.z;
    const double wx = double(a.x) - p.x, wz = double(a.z) - p.z;
    const double den = e1z * e2x - e1x * e2z;
    // Corners collinear in x/z, as in a vertical triangle, give den 0 and take no point.
    if (den == 0.0)
        return false;
    const double u = (wz * e1x - wx * e1z) / den;
    const double v = (wx * e2z - wz * e2x) / den;
    // u weights b and v weights c; inside, edges included, means both are non-negative and sum to
    // at most 1.
    if (!(u >= 0.0 && v >= 0.0 && u + v <= 1.0))
        return false;
    p.y = float(a.y + u * (double(b.y) - a.y) + v * (double(c.y) - a.y));
    return true;
}

bool SegmentsIntersectXZ(const Vector3& p0, const Vector3& p1, const Vector3& q0, const Vector3& q1)
{
    const double dx = double(p1.x) - p0.x, dz = double(p1.z) - p0.z;
    const double ex = double(q1.x) - q0.x, ez = double(q1.z) - q0.z;
    const double wx = double(q0.x) - p0.x, wz = double(q0.z) - p0.z;
    const double den = ex * dz - ez * dx;
    // Parallel segments never cross, even when they overlap; otherwise both parameters must lie in
    // [0, 1], endpoints included.
    if (den == 0.0)
        return false;
    const double s = (ex * wz - ez * wx) / den;
    const double t = (dx * wz - dz * wx) / den;
    return s >= 0.0 && s <= 1.0 && t >= 0.0 && t <= 1.0;
}
