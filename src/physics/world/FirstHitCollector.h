#pragma once

#include "physics/kit/KitRayCollector.h"

#include <cstdint>

// Any body not excluded from traces and not glass; the first hit found ends the trace.
class FirstHitCollector : public KitRayCollector {
public:
    using KitRayCollector::KitRayCollector;
    float AddBroadphaseCandidate(KitBody* candidate) override;

protected:
    bool Accepts(KitBody* candidate) override;
};
