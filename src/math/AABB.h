#pragma once

#include "math/Matrix4.h"
#include "math/Vector3.h"

// Axis-aligned box. The empty box has min +FLT_MAX and max -FLT_MAX on every
// axis, so growing it by a point gives that point; a box is empty exactly when
// its min is not valid (Vector3::IsValid).
class AABB {
public:
    Vector3 min;
    Vector3 max;

    AABB() { Reset(); }
    AABB(const Vector3& min_, const Vector3& max_) : min(min_), max(max_) {}
    // The box around the eight corners of a box mapped by a matrix. An empty
    // box yields the box spanning all space.
    AABB(const AABB& box, const Matrix4& matrix);

    void Reset();
    bool IsEmpty() const { return !min.IsValid(); }

    AABB& AddPoint(const Vector3& p);
    AABB& Merge(const AABB& box);

    // Overlap on every axis; boxes that only touch do not intersect.
    bool Intersects(const AABB& b) const;
    // Overlap or contact on every axis.
    bool IntersectsOrTouches(const AABB& b) const;
    // min <= p <= max on every axis, faces included.
    bool Contains(const Vector3& p) const;

    Vector3 GetCenter() const { return (min + max) * 0.5f; }
    Vector3 GetHalfSize() const { return (max - min) * 0.5f; }
    // Bit 0 of i picks max.x over min.x, bit 1 max.y, bit 2 max.z.
    Vector3 GetCorner(int i) const;
};
