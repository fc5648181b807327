/*
 * Declares a ray collector whose only rule is that candidates are fixed bodies.
 */
#pragma once

#include "physics/kit/KitRayCollector.h"

#include <cstdint>

// Fixed bodies only.
class FixedGeometryTraceCollector : public KitRayCollector {
public:
    using KitRayCollector::KitRayCollector;

protected:
    bool Accepts(KitBody* candidate) override;
};
