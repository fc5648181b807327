/*
 * Rejects untraceable and glass bodies; after any hit, it clamps the fraction to zero.
 */
#include "physics/world/FirstHitCollector.h"

#include "physics/kit/KitBody.h"

bool FirstHitCollector::Accepts(KitBody* candidate)
{
    return candidate->GetProperty(KIT_PROPERTY_NO_TRACE) == 0 && candidate->GetProperty(KIT_PROPERTY_GLASS) == 0;
}

float FirstHitCollector::AddBroadphaseCandidate(KitBody* candidate)
{
    KitRayCollector::AddBroadphaseCandidate(candidate);
    // Any hit answers the question: the trace ends.
    if (hit.fraction < 1.0f)
        hit.fraction = 0.0f;
    return hit.fraction;
}
