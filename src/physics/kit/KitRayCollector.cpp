/*
 * Filters each broadphase candidate (it must have a shape, have no phantom listener, and pass the
 * subclass's Accepts) and casts the ray against it. Only the nearest hit, and its body, are kept
 * in the caller's KitRayHit.
 */
#include "physics/kit/KitRayCollector.h"

#include "physics/kit/KitBody.h"
#include "physics/kit/KitCast.h"

KitRayCollector::KitRayCollector(const Vector3& from_, const Vector3& to_, KitRayHit& hit_)
    : hit(hit_), from(from_), to(to_)
{
}

float KitRayCollector::AddBroadphaseCandidate(KitBody* candidate)
{
    if (candidate && candidate->GetShape() && !candidate->GetPhantomListener() && Accepts(candidate))
        CastAgainst(candidate);
    return hit.fraction;
}

bool KitRayCollector::CastAgainst(KitBody* candidate)
{
    KitRayHit candidateHit;
    // The test is a strict less-than, so a hit at the same fraction as the kept one leaves the
    // earlier body in place.
    if (!KitCastRay(from, to, *candidate, candidateHit) || !(candidateHit.fraction < hit.fraction))
        return false;
    hit = candidateHit;
    hitBody = candidate;
    return true;
}
