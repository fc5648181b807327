#pragma once

#include <cstdint>
#include <vector>

#include "math/Vector3.h"
#include "physics/kit/KitBoxPhantom.h"
#include "physics/kit/KitCast.h"

class KitBody;
class KitWorld;

// The broad-phase box a missile sweeps through: it pairs with the bodies
// whose boxes overlap it and that the missile may hit, and finds the first
// of them along a sweep. It is in its world from construction to
// destruction.
class MissilePhantom : public KitBoxPhantomListener {
public:
    // owner: the missile's own body, never paired. filterInfo: the owner's
    // filter info, tested against each body through the world's filter.
    MissilePhantom(KitWorld& world, KitBody* owner, const Vector3& min, const Vector3& max, uint32_t filterInfo);
    ~MissilePhantom() override;
    MissilePhantom(const MissilePhantom&) = delete;
    MissilePhantom& operator=(const MissilePhantom&) = delete;

    // Moves the box; the pairs are brought up to date at once.
    void SetBox(const Vector3& min, const Vector3& max) { phantom.SetBox(min, max); }
    // Clear during the first 50 ms of flight: bodies of filter info 6 or 23
    // that start to overlap then are not paired.
    void SetIncludeAll(bool on) { includeAll = on; }

    // The first paired body that a box of the half extents meets on its way
    // from `from` to `to`; null when none. Pairs are asked from the newest;
    // a later one wins only with a strictly smaller fraction.
    KitBody* BestHit(const Vector3& halfExtents, const Vector3& from, const Vector3& to, KitCastHit& hit) const;

    const std::vector<KitBody*>& GetPairs() const { return pairs; }
    uint32_t GetFilterInfo() const { return phantom.GetFilterInfo(); }

    bool OverlapStarted(KitBoxPhantom& box, KitBody* body) override;
    void OverlapStopped(KitBoxPhantom& box, KitBody* body) override;

private:
    KitWorld* world;
    KitBody* owner;
    bool includeAll = false;
    std::vector<KitBody*> pairs;
    KitBoxPhantom phantom;
};
