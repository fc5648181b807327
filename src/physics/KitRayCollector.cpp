/*
 * Finds the nearest body a ray hits among candidates handed in one at a time, writing the best
 * fraction, normal and body into the caller's hit record.
 */
#include "physics/KitRayCollector.h"

#include "physics/KitBody.h"
#include "physics/KitConvert.h"

#include <btBulletDynamicsCommon.h>

KitRayCollector::KitRayCollector(const Vector3& from_, const Vector3& to_, KitRayHit& hit_)
    : hit(hit_), from(from_), to(to_)
{
}

float KitRayCollector::AddBroadphaseCandidate(KitBody* candidate)
{
    // Shapeless bodies, phantoms and bodies Accepts refuses are skipped; the return is the nearest
    // fraction so far.
    if (candidate && candidate->GetShape() && !candidate->GetPhantomListener() && Accepts(candidate))
        CastAgainst(candidate);
    return hit.fraction;
}

bool KitRayCollector::CastAgainst(KitBody* candidate)
{
    btRigidBody* native = candidate->GetNative();
    btVector3 a = ToKit(from);
    btVector3 b = ToKit(to);
    btTransform ta, tb;
    ta.setIdentity();
    ta.setOrigin(a);
    tb.setIdentity();
    tb.setOrigin(b);
    btCollisionWorld::ClosestRayResultCallback result(a, b);
    // Only hits nearer than the current best count, so hit.fraction must be set before the first
    // candidate.
    result.m_closestHitFraction = hit.fraction;
    btCollisionWorld::rayTestSingle(ta, tb, native, native->getCollisionShape(), native->getWorldTransform(),
                                    result);
    // Strict comparison: an equally near later body does not replace an earlier one.
    if (!result.hasHit() || !(result.m_closestHitFraction < hit.fraction))
        return false;
    hit.fraction = result.m_closestHitFraction;
    hit.normal = FromKit(result.m_hitNormalWorld);
    hitBody = candidate;
    return true;
}
