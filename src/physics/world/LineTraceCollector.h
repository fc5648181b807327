#pragma once

#include "physics/kit/KitRayCollector.h"

#include <cstdint>

// The general line trace: every body not excluded from traces.
class LineTraceCollector : public KitRayCollector {
public:
    using KitRayCollector::KitRayCollector;

protected:
    bool Accepts(KitBody* candidate) override;
};
