#pragma once

#include "physics/kit/KitRayCollector.h"

#include <cstdint>

// Fixed bodies except groups 7 and 27 (the anti-wall-through test).
class WallThroughTraceCollector : public KitRayCollector {
public:
    using KitRayCollector::KitRayCollector;

protected:
    bool Accepts(KitBody* candidate) override;
};
