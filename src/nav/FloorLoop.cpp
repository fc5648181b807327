/*
 * Implements the loop's x/z tests and its transforms. CountCrossings casts one segment from p
 * towards far +z and counts the edges it meets, the closing edge included; TurnSum walks the unit
 * edge directions and adds the signed turn at every corner.
 */
#include "nav/FloorLoop.h"

#include "nav/FloorGeometry.h"

#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;
// The end of the crossing test's segment, far beyond any level along +z.
constexpr float kFarZ = 1000000.0f;

Vector3 FlatDirection(const Vector3& from, const Vector3& to)
{
    Vector3 d = to - from;
    d.y = 0.0f;
    d.Normalize();
    return d;
}

// Signed angle from prev to cur about y, in -pi..pi.
float Turn(const Vector3& prev, const Vector3& cur)
{
    float s = prev.z * cur.x - prev.x * cur.z;
    // Rounding can push a unit cross product just past 1.
    if (s > 1.0f)
        s = 1.0f;
    else if (s < -1.0f)
        s = -1.0f;
    float a = std::asin(s);
    // asin alone gives only -pi/2..pi/2, so turns past a right angle are mirrored: s = 0.5 with a
    // negative dot gives pi - pi/6 = 5pi/6.
    if (prev.Dot(cur) < 0.0f)
        a = a > 0.0f ? kPi - a : -kPi - a;
    return a;
}

} // namespace

int FloorLoop::CountCrossings(const Vector3& p) const
{
    const int n = points.Count();
    if (n == 0)
        return 0;
    const Vector3 far(p.x, 0.0f, kFarZ);
    int crossings = 0;
    for (int i = 0; i + 1 < n; i++)
        if (SegmentsIntersectXZ(p, far, points[i], points[i + 1]))
            crossings++;
    // The closing edge, from the last point back to the first.
    if (SegmentsIntersectXZ(p, far, points[n - 1], points[0]))
        crossings++;
    return crossings;
}

float FloorLoop::TurnSum() const
{
    const int n = points.Count();
    Vector3 prev = FlatDirection(points[0], points[1]);
    float sum = 0.0f;
    for (int i = 2; i < n; i++) {
        const Vector3 cur = FlatDirection(points[i - 1], points[i]);
        sum += Turn(prev, cur);
        prev = cur;
    }
    // The two closing turns: into the closing edge at the last point, then from it into the first
    // edge at point 0.
    Vector3 cur = FlatDirection(points[n - 1], points[0]);
    sum += Turn(prev, cur);
    prev = cur;
    cur = FlatDirection(points[0], points[1]);
    sum += Turn(prev, cur);
    return sum;
}

void FloorLoop::Scale(float factor)
{
    for (Vector3& p : points)
        p *= factor;
}

void FloorLoop::FlipZ()
{
    for (Vector3& p : points)
        p.z = -p.z;
}
