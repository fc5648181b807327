#pragma once

#include <vector>

#include "math/Vector3.h"
#include "physics/kit/KitBoxPhantom.h"
#include "physics/kit/KitRayCollector.h"

class KitBody;
class KitWorld;

// The look-ahead box of a player's step probe. It keeps the bodies that
// stand in a player's way: fixed bodies (but not those of filter info 27),
// and bodies of filter info 1, 3 or 10 to 21 that are keyframed or heavier
// than the minimum mass. Lighter loose objects are left out, because the
// player pushes them aside. Phantom bodies are never kept. The filter info
// is compared as a whole word, so only bodies of system group 0 match.
class ProbePhantom : public KitBoxPhantomListener {
public:
    ProbePhantom(const Vector3& min, const Vector3& max, float minimumMass);
    ~ProbePhantom() override;
    ProbePhantom(const ProbePhantom&) = delete;
    ProbePhantom& operator=(const ProbePhantom&) = delete;

    // Puts the box into the world (out of any other first); the overlap set
    // is current at once.
    void AddToWorld(KitWorld& world);
    // Takes the box out of its world; the overlap set empties.
    void RemoveFromWorld();
    KitWorld* GetWorld() const { return box.GetWorld(); }

    void SetBox(const Vector3& min, const Vector3& max) { box.SetBox(min, max); }
    const Vector3& GetMin() const { return box.GetMin(); }
    const Vector3& GetMax() const { return box.GetMax(); }
    float GetMinimumMass() const { return minimumMass; }

    // The kept bodies, in the order they entered.
    const std::vector<KitBody*>& GetOverlaps() const { return box.GetOverlaps(); }
    // The nearest kept body that a ray from `from` to `to` hits, other than
    // `skip`; null when none. `hit` gets that hit's fraction and normal.
    KitBody* CastRay(const Vector3& from, const Vector3& to, const KitBody* skip, KitRayHit& hit) const;

    // The acceptance rule, also for callers that test a body directly.
    static bool IsObstacle(const KitBody& body, float minimumMass);

    bool OverlapStarted(KitBoxPhantom& phantom, KitBody* body) override;
    void OverlapStopped(KitBoxPhantom& phantom, KitBody* body) override;

private:
    float minimumMass;
    KitBoxPhantom box;
};
