// An explosion's push on a ragdoll's bodies, and its report to the scripts.
#include "physics/ragdolls/HavokRagdoll.h"

#include "models/Model.h"
#include "physics/world/BlastGeometry.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitCast.h"
#include "physics/kit/KitGroupFilter.h"
#include "physics/kit/KitShape.h"
#include "physics/kit/KitWorld.h"
#include "script/Script.h"

#include <cmath>

namespace {

// With a probe body given, bodies farther than this from the centre are skipped, and it is also
// the reach of the closest-point query.
constexpr float kProbeReach = 50.0f;
constexpr float kPi = 3.14159265f;

} // namespace

void HavokRagdoll::RagdollSelfExplosion(const Vector3& centre, float strength, float radius, int a, int b,
                                        float damage, int serial, KitBody* probe)
{
    // A ragdoll whose world has ended has no bodies left to push.
    if (!world)
        return;
    KitWorld* kit = world->GetKitWorld();
    // A blast body is built only when no probe is given, and it is removed and deleted after the
    // loop.
    KitBody* temporary = probe ? nullptr : AddBlastBody(*kit, centre);
    KitBody* probeBody = probe ? probe : temporary;
    // Pinned bodies count in n, so each pushed body's impulse is divided by the full body count.
    const float n = static_cast<float>(bodies.Count());
    float maxDamage = 0.0f;
    // When the ragdoll is not pushed, the loop does not run, maxDamage stays 0 and no message is
    // sent.
    const bool pushed = (flags & RAGDOLL_ENABLED) && (flags & RAGDOLL_MOVED_BY_EXPLOSIONS);
    for (int i = 0; pushed && i < bodies.Count(); ++i) {
        KitBody* body = bodies[i].body;
        if (body->IsKeyframed())
            continue;
        const Vector3 c = body->GetCenterOfMass();
        Vector3 d = c - centre;
        float dist = d.Length();
        if (probe && dist > kProbeReach)
            continue;
        Vector3 hitPoint = c;
        // Within three radii the nearest contact replaces the centre of mass. A negative distance
        // means overlap, and then the direction is reversed.
        if (dist < 3.0f * radius) {
            KitClosestPoint contact;
            if (KitClosestPoints(*kit, *probeBody, *body, probe ? kProbeReach : 3.0f * radius, contact)) {
                hitPoint = contact.position;
                d = contact.distance < 0.0f ? centre - hitPoint : hitPoint - centre;
                dist = d.Length();
            }
        }
        // A distance at or past the radius gives neither push nor damage.
        if (!(dist < radius))
            continue;
        // f falls linearly to 0 at the edge: a radius of 10 and a distance of 4 give 0.6.
        const float f = 1.0f - dist / radius;
        // At almost zero distance there is no direction to push along, but the body's damage still
        // counts.
        if (dist > 0.0001f && body->IsInWorld()) {
            body->Activate();
            Vector3 direction = d;
            direction.Normalize();
            const Vector3 impulse = direction * (strength * f / n);
            // A push at the centre of mass adds no spin; a push at a contact point can.
            if (hitPoint == c)
                body->ApplyLinearImpulse(impulse);
            else
                body->ApplyImpulseAt(impulse, hitPoint);
        }
        // Damage follows a quarter sine: f = 0.6 gives about 0.81 of the damage, and f = 1 gives
        // all of it.
        const float scaled = damage * std::sin(f * kPi / 2.0f);
        if (scaled > maxDamage)
            maxDamage = scaled;
    }
    if (temporary) {
        kit->RemoveBody(temporary);
        delete temporary;
    }
    // Last, as a handler may delete the model and this ragdoll with it, or
    // end the world.
    if (maxDamage != 0.0f)
        gScript.SendGameMessage("EXPLOSION", "%e,%f,%f,%f,%d,%d,%d,%f", static_cast<Entity*>(model),
                                static_cast<double>(centre.x), static_cast<double>(centre.y),
                                static_cast<double>(centre.z), serial, a, b, static_cast<double>(maxDamage));
}
