#pragma once

#include "physics/kit/KitRayCollector.h"

#include <cstdint>

// Like the general trace, but also sees excluded bodies of players.
class PlayerBallsTraceCollector : public KitRayCollector {
public:
    using KitRayCollector::KitRayCollector;

protected:
    bool Accepts(KitBody* candidate) override;
};
