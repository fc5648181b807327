#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "physics/kit/KitCollisionFilter.h"

class KitBody;

// The scene's 32 collision groups. A body's filter info is a set of groups
// (bit n-1 for group n); bit 31 means the body collides with nothing.
class HkeGroupFilter : public KitCollisionFilter {
public:
    // rows[i] |= b for every group i in a, and rows[i] |= a for every group i in b.
    void EnableCollisions(uint32_t a, uint32_t b);
    void DisableCollisions(uint32_t a, uint32_t b);
    bool IsCollisionEnabled(uint32_t infoA, uint32_t infoB) const;
    bool IsCollisionEnabled(const KitBody& a, const KitBody& b) const override;
    uint32_t GetRow(int i) const { return rows[i]; }

private:
    uint32_t rows[32] = {};
};

// Single pairs of bodies that must not collide. A body that leaves the world
// takes its pairs with it.
class HkePairFilter : public KitCollisionFilter {
public:
    void DisablePair(KitBody* a, KitBody* b);
    void EnablePair(KitBody* a, KitBody* b);
    bool IsCollisionEnabled(const KitBody& a, const KitBody& b) const override;
    void OnBodyRemoved(KitBody* body) override;
    int GetPairCount() const { return static_cast<int>(pairs.size()); }

private:
    struct Pair {
        KitBody* a;
        KitBody* b;
    };
    std::vector<Pair> pairs;
};
