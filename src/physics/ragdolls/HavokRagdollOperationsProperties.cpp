// Per-body settings of a ragdoll: line traces, damping (and its underwater
// form), contact listeners, material, the deactivation size, and eternal
// freezing.
#include "physics/ragdolls/HavokRagdoll.h"

#include "physics/world/ActiveMeshesDeactivator.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/world/havokCollisionListener.h"

namespace {

float ClampUnit(float d)
{
    return d < 0.0f ? 0.0f : d > 1.0f ? 1.0f : d;
}

// 1 - (1 - d) / f: damping under a factor that scales the share of speed kept.
float ScaleDamping(float d, float factor)
{
    return 1.0f - (1.0f - d) / factor;
}

} // namespace

void HavokRagdoll::EnableLineTraceCollisions(bool on)
{
    for (int i = 0; i < bodies.Count(); ++i) {
        if (on)
            bodies[i].body->RemoveProperty(KIT_PROPERTY_NO_TRACE);
        else
            bodies[i].body->SetProperty(KIT_PROPERTY_NO_TRACE, 1);
    }
}

// A ragdoll without bodies hides nothing from line traces.
bool HavokRagdoll::CanLineTraceCollision() const
{
    return bodies.Count() == 0 || !bodies[0].body->HasProperty(KIT_PROPERTY_NO_TRACE);
}

void HavokRagdoll::MakeUnderwater(bool on, float linearFactor, float angularFactor)
{
    const float fl = on ? linearFactor : 1.0f / linearFactor;
    const float fa = on ? angularFactor : 1.0f / angularFactor;
    for (int i = 0; i < bodies.Count(); ++i) {
        KitBody* body = bodies[i].body;
        body->SetDamping(ScaleDamping(body->GetLinearDamping(), fl), ScaleDamping(body->GetAngularDamping(), fa));
    }
}

void HavokRagdoll::SetRagdollLinearDamping(float d)
{
    linearDamping = ClampUnit(d);
    if (!(flags & RAGDOLL_ENABLED))
        return;
    for (int i = 0; i < bodies.Count(); ++i)
        bodies[i].body->SetDamping(linearDamping, bodies[i].body->GetAngularDamping());
}

void HavokRagdoll::SetRagdollAngularDamping(float d)
{
    angularDamping = ClampUnit(d);
    if (!(flags & RAGDOLL_ENABLED))
        return;
    for (int i = 0; i < bodies.Count(); ++i)
        bodies[i].body->SetDamping(bodies[i].body->GetLinearDamping(), angularDamping);
}

void HavokRagdoll::EnableCollisionsToRagdoll(int joint, float t1, float t2, float t3)
{
    RagdollBody* record = FindBody(joint);
    if (!record)
        return;
    if (record->listener)
        record->listener->Release();
    record->listener = new havokCollisionListener(record->body, t1, t2, t3);
}

void HavokRagdoll::SetRagdollFriction(float friction)
{
    for (int i = 0; i < bodies.Count(); ++i)
        bodies[i].body->SetFriction(friction);
}

void HavokRagdoll::SetRagdollRestitution(float restitution)
{
    for (int i = 0; i < bodies.Count(); ++i)
        bodies[i].body->SetRestitution(restitution);
}

// The reference size is that of a sphere of the radius, as the kit's
// deactivation measures it by the sphere's box: its half extent.
void HavokRagdoll::SetRagdollDeactivationHardness(float r)
{
    for (int i = 0; i < bodies.Count(); ++i)
        bodies[i].body->SetDeactivationReferenceSize(r);
}

void HavokRagdoll::EternallyFreeze()
{
    if (flags & RAGDOLL_FROZEN)
        return;
    if (flags & RAGDOLL_HARD_DEACTIVATOR) {
        ActiveMeshesDeactivator* deactivator = world ? world->GetDeactivator() : nullptr;
        for (int i = 0; deactivator && i < bodies.Count(); ++i)
            deactivator->RemoveBody(bodies[i].body);
        flags &= ~RAGDOLL_HARD_DEACTIVATOR;
    }
    DisableRagdoll();
    SetPinned(true);
    flags |= RAGDOLL_FROZEN;
}
