#pragma once

#include "physics/kit/KitConstraint.h"

// Tells the scripts that a breakable joint of an entity gave way
// (BREAKABLE_BROKEN with the entity and the two ragdoll joints it joined).
class BreakableConstraintListener : public KitConstraintListener {
public:
    void ConstraintBroken(KitConstraint* constraint) override;
};
