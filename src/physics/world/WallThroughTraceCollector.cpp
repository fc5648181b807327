/*
 * Accepts only fixed bodies whose filter info is neither 7 nor 27.
 */
#include "physics/world/WallThroughTraceCollector.h"

#include "physics/kit/KitBody.h"

bool WallThroughTraceCollector::Accepts(KitBody* candidate)
{
    uint32_t info = candidate->GetFilterInfo();
    return candidate->IsFixed() && info != 7 && info != 27;
}
