#pragma once

#include "bindings/ScriptPhysicsObjectHooks.h"
#include "physics/world/TraceResult.h"

// A trace hit as the script entries hand it out.
inline void CopyTraceHit(const TraceResult& result, ScriptTraceHit& hit)
{
    hit.distance = result.distance;
    hit.point = result.point;
    hit.normal = result.normal;
    hit.body = result.body;
    hit.owner = result.owner;
}
