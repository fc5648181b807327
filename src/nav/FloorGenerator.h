#pragma once

#include "nav/Floor.h"
#include "nav/FloorGeneratorBase.h"

// Builds the Pathfinder's floors from level geometry (see FloorGeneratorBase):
// each loop's outer byte comes from its turning direction, so outer
// boundaries get 1 and holes 0.
class FloorGenerator : public FloorGeneratorBase {
public:
    // Appends the floors; a second call finds nothing left.
    void Produce(Array<Floor*>& out);
};
