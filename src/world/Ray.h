#pragma once

#include "math/AABB.h"
#include "math/Vector3.h"

// A half-line: origin and direction (not normalised), no far limit.
class Ray {
public:
    Ray() = default;
    Ray(const Vector3& origin, const Vector3& direction) : origin(origin), direction(direction) {}

    // True when the ray starts inside the box or meets it at some t >= 0.
    bool IntersectsAABB(const AABB& box) const;

    Vector3 origin;
    Vector3 direction;
};
