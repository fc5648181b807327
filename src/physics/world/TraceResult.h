#pragma once

#include "math/Vector3.h"
#include "physics/kit/KitRayCollector.h"

class KitBody;
class Entity;

// A line-trace hit; written only on a hit.
struct TraceResult {
    float distance;
    Vector3 point;
    Vector3 normal;
    KitBody* body;
    Entity* owner;

    // Fills the result from a ray hit on hitBody along from..to.
    void SetHit(const Vector3& from, const Vector3& to, const KitRayHit& hit, KitBody* hitBody, Entity* hitOwner)
    {
        const float f = hit.fraction;
        point = from * (1.0f - f) + to * f;
        distance = (point - from).Length();
        normal = hit.normal;
        normal.Normalize();
        body = hitBody;
        owner = hitOwner;
    }
};
