#pragma once

#include "math/Vector3.h"

class KitBody;

// Output of a ray cast: the hit fraction along the ray (1.0 for no hit) and
// the world-space normal of the kept hit (facing the ray's start).
struct KitRayHit {
    float fraction = 1.0f;
    Vector3 normal{0.0f, 0.0f, 0.0f};
};

// The base of the ray-hit collectors: the world hands it every body whose box
// the ray crosses; the collector decides whether to cast against its shape
// and keeps the nearest accepted hit.
class KitRayCollector {
public:
    KitRayCollector(const Vector3& from, const Vector3& to, KitRayHit& hit);
    virtual ~KitRayCollector() = default;

    // Returns the current hit fraction.
    virtual float AddBroadphaseCandidate(KitBody* candidate);

    KitBody* GetHitBody() const { return hitBody; }
    const Vector3& GetFrom() const { return from; }
    const Vector3& GetTo() const { return to; }

protected:
    // The collector's own acceptance test.
    virtual bool Accepts(KitBody* candidate) { (void)candidate; return true; }
    // Casts against the body's shape; a hit nearer than the kept one replaces it.
    bool CastAgainst(KitBody* candidate);

    KitRayHit& hit;
    Vector3 from;
    Vector3 to;
    KitBody* hitBody = nullptr;
};
