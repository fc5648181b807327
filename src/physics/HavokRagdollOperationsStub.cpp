// Stand-ins for the ragdoll's joint and body operations and its save stream
// until their own files land (this file is then deleted). The few with real
// bodies are what the lifecycle, the world's underwater switch and the gib
// path already rely on.
#include "physics/HavokRagdoll.h"

#include "physics/KitBody.h"
#include "physics/KitConstraint.h"
#include "physics/KitAction.h"

namespace {

float Clamp01(float d)
{
    // Keeps damping within 0 to 1, e.g. -0.2 gives 0 and 1.5 gives 1; a NaN passes through, since
    // both comparisons are false.
    return d < 0.0f ? 0.0f : (d > 1.0f ? 1.0f : d);
}

} // namespace

float HavokRagdoll::GetMass() const { return 0.0f; }
void HavokRagdoll::SetMass(float) {}
void HavokRagdoll::ScaleInertiaTensor(float) {}
void HavokRagdoll::BreakConstraintsForJoint(int) {}

void HavokRagdoll::ApplyVelocitiesToAllJoints(const Vector3& linear, const Vector3& angular)
{
    // Sets the same linear and angular velocity on every body, whichever joint it belongs to.
    for (int i = 0; i < bodies.Count(); ++i) {
        bodies[i].body->SetLinearVelocity(linear);
        bodies[i].body->SetAngularVelocity(angular);
    }
}

void HavokRagdoll::MoveAllJoints(const Vector3&) {}
void HavokRagdoll::ApplyVelocitiesToJoint(int, const Vector3&, const Vector3&) {}

Vector3 HavokRagdoll::GetJointLinearVelocity(int joint) const
{
    const RagdollBody* b = FindBody(joint);
    // When FindBody gives null the joint reads as at rest, with zero velocity.
    return b ? b->body->GetLinearVelocity() : Vector3(0.0f, 0.0f, 0.0f);
}

Vector3 HavokRagdoll::GetJointAngularVelocity(int joint) const
{
    const RagdollBody* b = FindBody(joint);
    return b ? b->body->GetAngularVelocity() : Vector3(0.0f, 0.0f, 0.0f);
}

void HavokRagdoll::ApplyVelocitiesToJointLinked(int, const Vector3&, const Vector3&) {}
bool HavokRagdoll::JointsLinked(int a, int b) const { return a == b; }
void HavokRagdoll::SetJointPositionLowLevel(int, const Vector3&) {}
void HavokRagdoll::ApplyPositionToJoint(int, const Vector3&) {}
void HavokRagdoll::CopyMatrixFromJointToJoint(int, const Matrix4&) {}
void HavokRagdoll::GetRagdollJointPos(int, Vector3&) const {}
void HavokRagdoll::GetRagdollJointRotation(int, Quaternion&) const {}
void HavokRagdoll::ApplyRotationToJoint(int, const Quaternion&) {}
void HavokRagdoll::ApplyPointImpulseToRagdoll(const Vector3&, const Vector3&) {}
void HavokRagdoll::SetPinned(bool) {}
bool HavokRagdoll::IsPinned() const { return false; }
void HavokRagdoll::SetPinnedJoint(int, bool) {}
bool HavokRagdoll::IsPinnedJoint(int) const { return false; }
void HavokRagdoll::EnableJoint(int, bool) {}

void HavokRagdoll::EnableLineTraceCollisions(bool on)
{
    // Disabling sets the no-trace property on each body and enabling removes it, so all bodies
    // stay alike.
    for (int i = 0; i < bodies.Count(); ++i) {
        if (on)
            bodies[i].body->RemoveProperty(KIT_PROPERTY_NO_TRACE);
        else
            bodies[i].body->SetProperty(KIT_PROPERTY_NO_TRACE, 1);
    }
}

bool HavokRagdoll::CanLineTraceCollision() const
{
    // Reads only the first body, relying on EnableLineTraceCollisions keeping all bodies alike; a
    // ragdoll with no bodies counts as traceable.
    return bodies.Count() == 0 || !bodies[0].body->HasProperty(KIT_PROPERTY_NO_TRACE);
}

void HavokRagdoll::MakeUnderwater(bool on, float linearFactor, float angularFactor)
{
    // Entering water divides each body's remaining (1 - damping) by the factor, and leaving
    // divides by its inverse, so going in and out restores the damping up to rounding. E.g.
    // damping 0.2 with factor 2: in gives 1 - 0.8/2 = 0.6, out gives 1 - 0.4*2 = 0.2.
    const float fl = on ? linearFactor : 1.0f / linearFactor;
    const float fa = on ? angularFactor : 1.0f / angularFactor;
    for (int i = 0; i < bodies.Count(); ++i) {
        KitBody* b = bodies[i].body;
        b->SetDamping(1.0f - (1.0f - b->GetLinearDamping()) / fl, 1.0f - (1.0f - b->GetAngularDamping()) / fa);
    }
}

void HavokRagdoll::SetRagdollLinearDamping(float d)
{
    // The clamped value is stored even while the ragdoll is disabled, but it reaches the bodies
    // only when RAGDOLL_ENABLED is set; each body keeps its own angular damping.
    linearDamping = Clamp01(d);
    if (flags & RAGDOLL_ENABLED)
        for (int i = 0; i < bodies.Count(); ++i)
            bodies[i].body->SetDamping(linearDamping, bodies[i].body->GetAngularDamping());
}

void HavokRagdoll::SetRagdollAngularDamping(float d)
{
    // Same rule as the linear setter: stored always, applied only when enabled, and each body
    // keeps its own linear damping.
    angularDamping = Clamp01(d);
    if (flags & RAGDOLL_ENABLED)
        for (int i = 0; i < bodies.Count(); ++i)
            bodies[i].body->SetDamping(bodies[i].body->GetLinearDamping(), angularDamping);
}

void HavokRagdoll::EnableCollisionsToRagdoll(int, float, float, float) {}

int HavokRagdoll::GetJointFromBody(const KitBody* body) const
{
    // Linear search over the bodies; -1 when the body belongs to none of them.
    for (int i = 0; i < bodies.Count(); ++i)
        if (bodies[i].body == body)
            return bodies[i].joint;
    return -1;
}

bool HavokRagdoll::LineTrace(const Vector3&, const Vector3&, TraceResult&) const { return false; }
void HavokRagdoll::SetRagdollFriction(float) {}
void HavokRagdoll::SetRagdollRestitution(float) {}
void HavokRagdoll::SetRagdollBreakablesThreshold(float) {}

int HavokRagdoll::FindConstraint(const KitConstraint* constraint) const
{
    for (int i = 0; i < constraints.Count(); ++i) {
        const KitConstraint* c = constraints[i].constraint;
        // A match is the stored constraint itself or the one it wraps, so callers may pass either;
        // the first match wins.
        if (c == constraint || (c && c->GetWrapped() == constraint))
            return i;
    }
    return -1;
}

bool HavokRagdoll::GetConstraintJoints(const KitConstraint* constraint, int& jointA, int& jointB) const
{
    // Both joints are -1 for an unknown constraint, so callers see -1 even on false; a known
    // constraint whose body is not in this ragdoll gives -1 for that side only.
    jointA = jointB = -1;
    const int i = FindConstraint(constraint);
    if (i < 0)
        return false;
    const KitConstraint* c = constraints[i].constraint;
    jointA = GetJointFromBody(c->GetBodyA());
    jointB = GetJointFromBody(c->GetBodyB());
    return true;
}

void HavokRagdoll::SetRagdollDeactivationHardness(float) {}
void HavokRagdoll::EternallyFreeze() {}
void HavokRagdoll::RagdollSelfExplosion(const Vector3&, float, float, int, int, float, int, KitBody*) {}

bool HavokRagdoll::SaveRagdoll(Stream&) { return false; }
bool HavokRagdoll::LoadRagdoll(Stream&) { return false; }
bool HavokRagdoll::SaveRagdollCollisionGroups(Stream&) { return false; }
bool HavokRagdoll::LoadRagdollCollisionGroups(Stream&) { return false; }
void HavokRagdoll::GetState(RagdollState&) const {}
void HavokRagdoll::ApplyState(const RagdollState&, bool) {}
void HavokRagdoll::GetBodyPoses(Array<Vector3>&, Array<Quaternion>&) const {}
void HavokRagdoll::SetBodyPoses(const Array<Vector3>&, const Array<Quaternion>&) {}
bool HavokRagdoll::SaveConstraint(Stream&, const RagdollConstraint&) const { return false; }
bool HavokRagdoll::LoadConstraint(Stream&, RagdollConstraint&) { return false; }
bool HavokRagdoll::SaveAction(Stream&, const RagdollAction&) const { return false; }
bool HavokRagdoll::LoadAction(Stream&, RagdollAction&) { return false; }
bool HavokRagdoll::IsConstraintInWorld(const RagdollConstraint&) const { return false; }
bool HavokRagdoll::IsActionInWorld(const RagdollAction&) const { return false; }
