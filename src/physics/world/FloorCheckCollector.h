#pragma once

#include "physics/kit/KitRayCollector.h"

#include <cstdint>

// The floor check: level and object bodies a player stands on, and barriers of group 22.
class FloorCheckCollector : public KitRayCollector {
public:
    FloorCheckCollector(const Vector3& from, const Vector3& to, KitRayHit& hit, bool fixedOnly = false)
        : KitRayCollector(from, to, hit), fixedOnly(fixedOnly ? 1 : 0)
    {
    }

protected:
    bool Accepts(KitBody* candidate) override;
    // The filter info an excluded body needs to be seen.
    virtual uint32_t ExcludedGroupSeen() const { return 22; }
    uint8_t fixedOnly;
};
