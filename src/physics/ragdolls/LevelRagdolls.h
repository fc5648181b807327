#pragma once

#include "physics/world/LevelRagdollHooks.h"

// The ragdoll unit's side of the level world's ragdoll lists. Made ragdolls
// and templates install it (Install), so a world that holds any reaches them.
class LevelRagdolls : public LevelRagdollHooks {
public:
    static void Install();

    void ReleaseAll(HavokWorld& world) override;
    void MakeUnderwater(HavokWorld& world, bool on, float raiseLinear, float raiseAngular) override;
};
