#include "physics/FixedGeometryTraceCollector.h"

#include "physics/KitBody.h"

bool FixedGeometryTraceCollector::Accepts(KitBody* candidate)
{
    return candidate->IsFixed();
}
