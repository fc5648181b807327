#pragma once

#include "physics/kit/KitRayCollector.h"

#include <cstdint>

// The grenade trace: skips excluded bodies, water without collision and the object groups.
class GrenadeTraceCollector : public KitRayCollector {
public:
    GrenadeTraceCollector(const Vector3& from, const Vector3& to, KitRayHit& hit, bool ignoreGroup6)
        : KitRayCollector(from, to, hit), ignoreGroup6(ignoreGroup6 ? 1 : 0)
    {
    }

protected:
    bool Accepts(KitBody* candidate) override;
    uint8_t ignoreGroup6;
};
