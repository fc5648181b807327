/*
 * Accepts a ray hit only for bodies whose no-trace property reads zero.
 */
#include "physics/world/LineTraceCollector.h"

#include "physics/kit/KitBody.h"

bool LineTraceCollector::Accepts(KitBody* candidate)
{
    return candidate->GetProperty(KIT_PROPERTY_NO_TRACE) == 0;
}
