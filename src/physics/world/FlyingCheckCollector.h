#pragma once

#include "physics/world/FloorCheckCollector.h"

// The flying check: as the floor check, but sees the barriers of group 27.
class FlyingCheckCollector : public FloorCheckCollector {
public:
    using FloorCheckCollector::FloorCheckCollector;

protected:
    uint32_t ExcludedGroupSeen() const override { return 27; }
};
