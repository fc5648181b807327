#pragma once

#include "math/Vector3.h"
#include "physics/kit/KitRayCollector.h"

class KitBody;
class KitWorld;

// Result of a box cast: the fraction along the path (1.0 for no hit) and
// the unit normal of the target's surface at the hit, pointing out of the
// target towards the moving box (a floor below gives +y).
struct KitCastHit {
    float fraction = 1.0f;
    Vector3 normal{0.0f, 0.0f, 0.0f};
};

// Sweeps an axis-aligned box of the given half extents with its centre
// from `from` to `to` against the target body's shape only (whether or not
// the body is in a world; filters and properties play no part), and gives
// the earliest hit. A box that starts in contact (overlapping, or within
// 1 mm) and moves into the target hits at fraction 0; moving along or away
// from it does not hit. A path of length zero hits (fraction 0) exactly when
// the box overlaps the target by more than 1 mm. Non-finite input: no hit.
bool KitCastBox(const Vector3& halfExtents, const Vector3& from, const Vector3& to, const KitBody& target,
                KitCastHit& hit);

// A ray from `from` to `to` (world space) against the target body's shape
// only, in or out of a world; filters and properties play no part. On a hit
// `hit` gets the fraction and the world normal facing the ray's start;
// without one it is left alone and the answer is false.
bool KitCastRay(const Vector3& from, const Vector3& to, const KitBody& target, KitRayHit& hit);

// Closest points of two bodies' shapes at their current poses.
struct KitClosestPoint {
    // Negative when the shapes overlap (the depth).
    float distance = 3.4028235e38f;
    // The point on b's surface.
    Vector3 position{0.0f, 0.0f, 0.0f};
    // Unit normal on b, pointing from b towards a.
    Vector3 normal{0.0f, 0.0f, 0.0f};
};

// The nearest contact of a and b when their distance is below maxDistance
// (false and `out` untouched otherwise), computed with the world's
// collision agents. Filters and properties play no part; a body and itself,
// or a body without shape, give false.
bool KitClosestPoints(KitWorld& world, const KitBody& a, const KitBody& b, float maxDistance, KitClosestPoint& out);
