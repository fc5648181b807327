#pragma once

#include <cstdint>

// Collision filter info word: collision group (0..31) in the low bits and the
// system group shifted left by 16.
uint32_t MakeCollisionFilterInfo(uint32_t group, uint32_t systemGroup);

// The 32-group collision filter: every pair collides until disabled, the
// relation is symmetric. Two bodies of the same non-zero system group never
// collide (the parts of one ragdoll).
class KitGroupFilter {
public:
    KitGroupFilter();

    void EnableCollisionBetween(int a, int b);
    void DisableCollisionBetween(int a, int b);
    bool IsGroupPairEnabled(int a, int b) const;
    bool IsCollisionEnabled(uint32_t infoA, uint32_t infoB) const;

    // The fixed table of group pairs that never collide in a level world.
    void DisableLevelPairs();

private:
    uint32_t mask[32];
};
