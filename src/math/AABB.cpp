#include "math/AABB.h"

#include <cfloat>

AABB::AABB(const AABB& box, const Matrix4& matrix)
{
    // The corners of an empty box lie at +-FLT_MAX: turned by a rotation they
    // overflow and their sums give NaN. Its image spans all space under any
    // matrix, as it does under the identity.
    if (box.IsEmpty()) {
        min.Set(-FLT_MAX, -FLT_MAX, -FLT_MAX);
        max.Set(FLT_MAX, FLT_MAX, FLT_MAX);
        return;
    }
    Reset();
    for (int i = 0; i < 8; i++)
        AddPoint(matrix.TransformPoint(box.GetCorner(i)));
    // Corners beyond the floats (or a matrix off them) span all space on
    // that axis rather than leave an infinite or NaN bound.
    for (int k = 0; k < 3; k++) {
        if (!(min[k] >= -FLT_MAX && min[k] <= FLT_MAX))
            min[k] = -FLT_MAX;
        if (!(max[k] >= -FLT_MAX && max[k] <= FLT_MAX))
            max[k] = FLT_MAX;
    }
}

void AABB::Reset()
{
    min.Set(FLT_MAX, FLT_MAX, FLT_MAX);
    max.Set(-FLT_MAX, -FLT_MAX, -FLT_MAX);
}

AABB& AABB::AddPoint(const Vector3& p)
{
    min.Minimize(p);
    max.Maximize(p);
    return *this;
}

AABB& AABB::Merge(const AABB& box)
{
    min.Minimize(box.min);
    max.Maximize(box.max);
    return *this;
}

bool AABB::Intersects(const AABB& b) const
{
    for (int k = 0; k < 3; k++)
        if (min[k] >= b.max[k] || b.min[k] >= max[k])
            return false;
    return true;
}

bool AABB::IntersectsOrTouches(const AABB& b) const
{
    for (int k = 0; k < 3; k++)
        if (min[k] > b.max[k] || b.min[k] > max[k])
            return false;
    return true;
}

bool AABB::Contains(const Vector3& p) const
{
    for (int k = 0; k < 3; k++)
        if (!(min[k] <= p[k] && p[k] <= max[k]))
            return false;
    return true;
}

Vector3 AABB::GetCorner(int i) const
{
    return Vector3((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
}
