// A ray against the ragdoll's own bodies only: the nearest hit wins.
#include "physics/ragdolls/HavokRagdoll.h"

#include "physics/kit/KitBody.h"
#include "physics/kit/KitCast.h"
#include "physics/world/TraceResult.h"
#include "world/Entity.h"

bool HavokRagdoll::LineTrace(const Vector3& from, const Vector3& to, TraceResult& out) const
{
    float best = 2.0f; // beyond any fraction along the ray
    KitRayHit bestHit;
    KitBody* hitBody = nullptr;
    for (int i = 0; i < bodies.Count(); ++i) {
        KitRayHit hit;
        // Each body is cast alone. A strictly smaller fraction is needed to win, so on a tie the
        // earlier body is kept.
        if (KitCastRay(from, to, *bodies[i].body, hit) && hit.fraction < best) {
            best = hit.fraction;
            bestHit = hit;
            hitBody = bodies[i].body;
        }
    }
    if (!hitBody)
        return false;
    out.point = from + (to - from) * best;
    // The distance is the winning fraction times the length of the ray.
    out.distance = (out.point - from).Length();
    out.normal = bestHit.normal;
    out.normal.Normalize();
    out.body = hitBody;
    // The owner is the entity stored on the hit body, or null when there is none.
    out.owner = hitBody->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER);
    return true;
}
