/*
 * Ray collector filter that accepts fixed bodies and nothing else.
 */
#include "physics/world/FixedGeometryTraceCollector.h"

#include "physics/kit/KitBody.h"

bool FixedGeometryTraceCollector::Accepts(KitBody* candidate)
{
    return candidate->IsFixed();
}
