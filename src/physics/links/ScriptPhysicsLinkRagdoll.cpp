// The script entries' road to a Model's ragdoll. The bindings reach these
// only with a Model that holds a ragdoll holder; a holder whose ragdoll was
// not built answers as no ragdoll.
#include "physics/links/ScriptPhysicsLink.h"

#include "bindings/ScriptPhysicsObjectHooks.h"
#include "models/Model.h"
#include "physics/ragdolls/HavokRagdoll.h"
#include "physics/kit/KitBody.h"
#include "physics/links/PhysicsObjectScriptLink.h"
#include "physics/links/ScriptTraceCopy.h"

namespace {

// Maps any Entity to its ragdoll or to nullptr. A null entity, a non-Model, a Model without a
// holder and a holder whose ragdoll is null all give nullptr, which each entry below turns into a
// no-op, false, 0 or -1.
HavokRagdoll* RagdollOf(Entity* entity)
{
    // The type tag is tested before the static_cast, so only entities tagged ENTITY_MODEL are read
    // as Models.
    Model* model = entity && entity->type == ENTITY_MODEL ? static_cast<Model*>(entity) : nullptr;
    return model && model->ragdollHolder ? model->ragdollHolder->ragdoll : nullptr;
}

} // namespace

void ScriptPhysicsLink::EnableRagdollCollisions(Entity* model, int joint, float interval, float second)
{
    // The fourth collision value is fixed at 0.0f; scripts choose only joint, interval and second.
    if (HavokRagdoll* r = RagdollOf(model))
        r->EnableCollisionsToRagdoll(joint, interval, second, 0.0f);
}

void ScriptPhysicsLink::EnableRagdollLineTraces(Entity* model, bool on)
{
    if (HavokRagdoll* r = RagdollOf(model))
        r->EnableLineTraceCollisions(on);
}

void ScriptPhysicsLink::SetRagdollMovedByExplosions(Entity* model, bool on)
{
    if (HavokRagdoll* r = RagdollOf(model)) {
        // Sets or clears just the RAGDOLL_MOVED_BY_EXPLOSIONS bit; every other bit in flags keeps
        // its value.
        if (on)
            r->flags |= RAGDOLL_MOVED_BY_EXPLOSIONS;
        else
            r->flags &= ~RAGDOLL_MOVED_BY_EXPLOSIONS;
    }
}

void ScriptPhysicsLink::SetRagdollHardDeactivator(Entity* model)
{
    if (HavokRagdoll* r = RagdollOf(model))
        r->SetHardDeactivator();
}

void ScriptPhysicsLink::SetRagdollBreakablesThreshold(Entity* model, float threshold)
{
    // This setter and the five after it pass their single value to the ragdoll unchanged; nothing
    // here checks its range.
    if (HavokRagdoll* r = RagdollOf(model))
        r->SetRagdollBreakablesThreshold(threshold);
}

void ScriptPhysicsLink::SetRagdollFriction(Entity* model, float friction)
{
    if (HavokRagdoll* r = RagdollOf(model))
        r->SetRagdollFriction(friction);
}

void ScriptPhysicsLink::SetRagdollRestitution(Entity* model, float restitution)
{
    if (HavokRagdoll* r = RagdollOf(model))
        r->SetRagdollRestitution(restitution);
}

void ScriptPhysicsLink::SetRagdollLinearDamping(Entity* model, float damping)
{
    if (HavokRagdoll* r = RagdollOf(model))
        r->SetRagdollLinearDamping(damping);
}

void ScriptPhysicsLink::SetRagdollAngularDamping(Entity* model, float damping)
{
    if (HavokRagdoll* r = RagdollOf(model))
        r->SetRagdollAngularDamping(damping);
}

void ScriptPhysicsLink::SetRagdollDeactivationHardness(Entity* model, float radius)
{
    if (HavokRagdoll* r = RagdollOf(model))
        r->SetRagdollDeactivationHardness(radius);
}

void ScriptPhysicsLink::ApplyPointImpulseToRagdoll(Entity* model, const Vector3& point, const Vector3& impulse)
{
    // Without a ragdoll the impulse is simply dropped.
    if (HavokRagdoll* r = RagdollOf(model))
        r->ApplyPointImpulseToRagdoll(point, impulse);
}

int ScriptPhysicsLink::GetRagdollCollisionGroup(Entity* model)
{
    HavokRagdoll* r = RagdollOf(model);
    // 0 also means 'no ragdoll', so it cannot be told apart from a ragdoll that really is in group
    // 0.
    return r ? r->GetCollisionGroup() : 0;
}

void ScriptPhysicsLink::SetRagdollCollisionGroup(Entity* model, int group)
{
    // group goes through as a full int, unlike ScriptBodyLink's mesh-group entries, which keep
    // only the low byte.
    if (HavokRagdoll* r = RagdollOf(model))
        r->SetCollisionGroup(group);
}

bool ScriptPhysicsLink::IsRagdollActive(Entity* model)
{
    HavokRagdoll* r = RagdollOf(model);
    // false both for a missing ragdoll and for an inactive one.
    return r && r->IsActive();
}

void ScriptPhysicsLink::GetRagdollJointPos(Entity* model, int joint, Vector3& out)
{
    // Without a ragdoll out keeps whatever the caller put there.
    if (HavokRagdoll* r = RagdollOf(model))
        r->GetRagdollJointPos(joint, out);
}

void ScriptPhysicsLink::GetRagdollJointRotation(Entity* model, int joint, Quaternion& out)
{
    if (HavokRagdoll* r = RagdollOf(model))
        r->GetRagdollJointRotation(joint, out);
}

void ScriptPhysicsLink::GetRagdollJointVelocities(Entity* model, int joint, Vector3& linear, Vector3& angular)
{
    // Both velocities come from the same joint; without a ragdoll neither output is written.
    if (HavokRagdoll* r = RagdollOf(model)) {
        linear = r->GetJointLinearVelocity(joint);
        angular = r->GetJointAngularVelocity(joint);
    }
}

void ScriptPhysicsLink::CopyMatrixToRagdollJoint(Entity* model, int joint, const Matrix4& jointMatrix)
{
    if (HavokRagdoll* r = RagdollOf(model))
        r->CopyMatrixFromJointToJoint(joint, jointMatrix);
}

void ScriptPhysicsLink::ApplyVelocitiesToAllRagdollJoints(Entity* model, const Vector3& linear,
                                                          const Vector3& angular)
{
    if (HavokRagdoll* r = RagdollOf(model))
        r->ApplyVelocitiesToAllJoints(linear, angular);
}

void ScriptPhysicsLink::MoveAllRagdollJoints(Entity* model, const Vector3& delta)
{
    if (HavokRagdoll* r = RagdollOf(model))
        r->MoveAllJoints(delta);
}

void ScriptPhysicsLink::ApplyVelocitiesToRagdollJoint(Entity* model, int joint, const Vector3& linear,
                                                      const Vector3& angular, bool linked)
{
    // Both branches test r, so a missing ragdoll falls through both and nothing happens; with a
    // ragdoll, linked picks the linked velocity path.
    HavokRagdoll* r = RagdollOf(model);
    if (r && linked)
        r->ApplyVelocitiesToJointLinked(joint, linear, angular);
    else if (r)
        r->ApplyVelocitiesToJoint(joint, linear, angular);
}

void ScriptPhysicsLink::SetRagdollJointPosition(Entity* model, int joint, const Vector3& position, bool lowLevel)
{
    // Same pattern as the velocity entry: lowLevel picks SetJointPositionLowLevel, otherwise
    // ApplyPositionToJoint.
    HavokRagdoll* r = RagdollOf(model);
    if (r && lowLevel)
        r->SetJointPositionLowLevel(joint, position);
    else if (r)
        r->ApplyPositionToJoint(joint, position);
}

void ScriptPhysicsLink::SetRagdollJointRotation(Entity* model, int joint, const Quaternion& rotation)
{
    if (HavokRagdoll* r = RagdollOf(model))
        r->ApplyRotationToJoint(joint, rotation);
}

void ScriptPhysicsLink::SetRagdollPinned(Entity* model, bool on)
{
    if (HavokRagdoll* r = RagdollOf(model))
        r->SetPinned(on);
}

bool ScriptPhysicsLink::IsRagdollPinned(Entity* model)
{
    HavokRagdoll* r = RagdollOf(model);
    // false when there is no ragdoll, the same answer as an unpinned one.
    return r && r->IsPinned();
}

void ScriptPhysicsLink::SetRagdollJointPinned(Entity* model, int joint, bool on)
{
    if (HavokRagdoll* r = RagdollOf(model))
        r->SetPinnedJoint(joint, on);
}

bool ScriptPhysicsLink::IsRagdollJointPinned(Entity* model, int joint)
{
    HavokRagdoll* r = RagdollOf(model);
    return r && r->IsPinnedJoint(joint);
}

void ScriptPhysicsLink::EnableRagdollJoint(Entity* model, int joint, bool on)
{
    if (HavokRagdoll* r = RagdollOf(model))
        r->EnableJoint(joint, on);
}

bool ScriptPhysicsLink::RagdollJointsLinked(Entity* model, int jointA, int jointB)
{
    HavokRagdoll* r = RagdollOf(model);
    // false without a ragdoll; otherwise the ragdoll decides whether jointA and jointB are linked.
    return r && r->JointsLinked(jointA, jointB);
}

void ScriptPhysicsLink::BreakRagdollConstraintsForJoint(Entity* model, int joint)
{
    if (HavokRagdoll* r = RagdollOf(model))
        r->BreakConstraintsForJoint(joint);
}

// The handle was checked against the live-body registry by the bindings.
int ScriptPhysicsLink::GetRagdollJointFromBody(Entity* model, void* body)
{
    HavokRagdoll* r = RagdollOf(model);
    // The handle is converted even when there is no ragdoll; -1 comes back if either the ragdoll
    // or the converted body is missing.
    KitBody* kitBody = KitBody::FromHandle(body);
    return r && kitBody ? r->GetJointFromBody(kitBody) : -1;
}

bool ScriptPhysicsLink::RagdollLineTrace(Entity* model, const Vector3& from, const Vector3& to, ScriptTraceHit& hit)
{
    HavokRagdoll* r = RagdollOf(model);
    // result is filled only by the ragdoll's trace and copied into hit only on a hit, so a miss or
    // a missing ragdoll returns false and leaves hit untouched.
    TraceResult result;
    if (!r || !r->LineTrace(from, to, result))
        return false;
    CopyTraceHit(result, hit);
    return true;
}

void ScriptPhysicsLink::EternallyFreezeRagdoll(Entity* model)
{
    if (HavokRagdoll* r = RagdollOf(model))
        r->EternallyFreeze();
}

// The script's explosion: no probe body, no report numbers, no damage.
void ScriptPhysicsLink::RagdollSelfExplosion(Entity* model, const Vector3& centre, float strength, float radius)
{
    // strength and radius pass through as the script gave them, with no clamping here.
    if (HavokRagdoll* r = RagdollOf(model))
        r->RagdollSelfExplosion(centre, strength, radius, 0, 0, 0.0f, 0, nullptr);
}

// These PhysicsObjectScriptLink members are defined in this file so they can use RagdollOf, whose
// anonymous namespace makes it visible only here.
void PhysicsObjectScriptLink::SetRagdollMass(Entity* model, float mass)
{
    if (HavokRagdoll* r = RagdollOf(model))
        r->SetMass(mass);
}

void PhysicsObjectScriptLink::ScaleRagdollInertia(Entity* model, float factor)
{
    // factor goes unchanged to ScaleInertiaTensor; a non-Model entity or one without a ragdoll
    // leaves nothing scaled.
    if (HavokRagdoll* r = RagdollOf(model))
        r->ScaleInertiaTensor(factor);
}
