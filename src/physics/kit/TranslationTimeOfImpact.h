#pragma once

#include <BulletCollision/NarrowPhaseCollision/btConvexCast.h>

class btConvexShape;
class btTransform;

// True when a transform has exactly the identity rotation.
bool IsUnrotated(const btTransform& t);

// The library's continuous cast (conservative advancement with GJK and its
// penetration solver) for a shape that only translates, from `from` to `to`,
// against a shape resting at `pose`; all three transforms unrotated. Every
// float operation the library makes on this path is made in the same order,
// so the result is the library's to the bit; what it leaves out is the
// rotational part, which is zero here but costs a bounding sphere of each
// shape (six support queries for a triangle) and quaternion work per call.
bool TranslationTimeOfImpact(const btConvexShape* moving, const btConvexShape* resting, const btTransform& from,
                             const btTransform& to, const btTransform& pose, btConvexCast::CastResult& result);
