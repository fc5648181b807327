// Mass, inertia, velocities, placement, impulses and pinning of a ragdoll's
// bodies, one joint's body or all of them.
#include "physics/ragdolls/HavokRagdoll.h"

#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitWorld.h"

namespace {

// A body's pose from a joint matrix (row vectors, translation in the last row).
void PlaceBody(KitBody* body, const Matrix4& m)
{
    // Unlike the motion code, the rotation and the position are set in two calls.
    Quaternion q(m);
    q.SafeNormalize();
    body->SetRotation(q);
    body->SetPosition(m.GetTranslation());
}

} // namespace

float HavokRagdoll::GetMass() const
{
    // Every body counts, pinned ones included.
    float sum = 0.0f;
    for (int i = 0; i < bodies.Count(); ++i)
        sum += bodies[i].body->GetMass();
    return sum;
}

void HavokRagdoll::SetMass(float total)
{
    const float sum = GetMass();
    // Nothing changes when the total is 0, the current sum is 0, or the two are equal. Otherwise
    // every mass is scaled by the same factor, so their ratios hold: masses 2 and 6 with a total
    // of 16 give a factor of 2, so 4 and 12.
    if (total == 0.0f || sum == 0.0f || total - sum == 0.0f)
        return;
    const float factor = total / sum;
    for (int i = 0; i < bodies.Count(); ++i)
        bodies[i].body->SetMass(bodies[i].body->GetMass() * factor);
}

void HavokRagdoll::ScaleInertiaTensor(float s)
{
    if (s == 0.0f)
        return;
    for (int i = 0; i < bodies.Count(); ++i) {
        KitBody* body = bodies[i].body;
        body->SetInertiaLocal(body->GetInertiaLocal().Scaled(s));
    }
    // inertiaScale keeps the product of all scales applied; 2 and then 3 leave 6.
    inertiaScale *= s;
}

void HavokRagdoll::ApplyVelocitiesToAllJoints(const Vector3& linear, const Vector3& angular)
{
    // All bodies get the same velocities, pinned ones included.
    for (int i = 0; i < bodies.Count(); ++i) {
        bodies[i].body->SetLinearVelocity(linear);
        bodies[i].body->SetAngularVelocity(angular);
    }
}

void HavokRagdoll::MoveAllJoints(const Vector3& delta)
{
    for (int i = 0; i < bodies.Count(); ++i) {
        KitBody* body = bodies[i].body;
        // Only the position moves; rotations and velocities are unchanged.
        body->SetPosition(body->GetPosition() + delta);
    }
}

void HavokRagdoll::ApplyVelocitiesToJoint(int joint, const Vector3& linear, const Vector3& angular)
{
    // An unknown joint finds no record, and nothing happens.
    if (RagdollBody* record = FindBody(joint)) {
        record->body->SetLinearVelocity(linear);
        record->body->SetAngularVelocity(angular);
    }
}

Vector3 HavokRagdoll::GetJointLinearVelocity(int joint) const
{
    const RagdollBody* record = FindBody(joint);
    // An unknown joint reads as zero velocity.
    return record ? record->body->GetLinearVelocity() : Vector3(0.0f, 0.0f, 0.0f);
}

Vector3 HavokRagdoll::GetJointAngularVelocity(int joint) const
{
    const RagdollBody* record = FindBody(joint);
    return record ? record->body->GetAngularVelocity() : Vector3(0.0f, 0.0f, 0.0f);
}

void HavokRagdoll::SetJointPositionLowLevel(int joint, const Vector3& position)
{
    // The position goes to the body as given, with no offset applied.
    if (RagdollBody* record = FindBody(joint))
        record->body->SetPosition(position);
}

void HavokRagdoll::ApplyPositionToJoint(int joint, const Vector3& position)
{
    // The position is taken as a joint frame with no rotation, so inverseOffset may still give the
    // body a rotation.
    if (RagdollBody* record = FindBody(joint))
        PlaceBody(record->body, record->inverseOffset * Matrix4::MakeTranslation(position));
}

void HavokRagdoll::CopyMatrixFromJointToJoint(int joint, const Matrix4& jointMatrix)
{
    if (RagdollBody* record = FindBody(joint))
        PlaceBody(record->body, record->inverseOffset * jointMatrix);
}

void HavokRagdoll::GetRagdollJointPos(int joint, Vector3& out) const
{
    // out is left unchanged for an unknown joint.
    if (const RagdollBody* record = FindBody(joint))
        out = record->body->GetPosition();
}

// The scripts see the kit's own rotation (x, y, z, w) as w, x, y, z: the
// engine rotation with its real part negated.
void HavokRagdoll::GetRagdollJointRotation(int joint, Quaternion& out) const
{
    if (const RagdollBody* record = FindBody(joint)) {
        const Quaternion q = record->body->GetRotation();
        out = Quaternion(-q.w, q.x, q.y, q.z);
    }
}

void HavokRagdoll::ApplyRotationToJoint(int joint, const Quaternion& q)
{
    // The real part is negated again, so a rotation read by GetRagdollJointRotation and written
    // back here returns to what it was.
    if (RagdollBody* record = FindBody(joint))
        record->body->SetRotation(Quaternion(-q.w, q.x, q.y, q.z));
}

// Pinned bodies get nothing, but count in the share.
void HavokRagdoll::ApplyPointImpulseToRagdoll(const Vector3& point, const Vector3& impulse)
{
    (void)point;
    // With no bodies there is nothing to share, and the division is never reached.
    if (bodies.Count() == 0)
        return;
    // For example, an impulse of (10,0,0) over 4 bodies gives 2.5 each. Each share acts at the
    // body's centre of mass, so it adds no spin.
    const Vector3 share = impulse * (1.0f / static_cast<float>(bodies.Count()));
    for (int i = 0; i < bodies.Count(); ++i) {
        KitBody* body = bodies[i].body;
        if (!body->IsKeyframed())
            body->ApplyImpulseAt(share, body->GetCenterOfMass());
    }
}

void HavokRagdoll::SetPinned(bool on)
{
    for (int i = 0; i < bodies.Count(); ++i)
        bodies[i].body->SetPinned(on);
}

bool HavokRagdoll::IsPinned() const
{
    // A single keyframed body is enough for the ragdoll to count as pinned.
    for (int i = 0; i < bodies.Count(); ++i)
        if (bodies[i].body->IsKeyframed())
            return true;
    return false;
}

void HavokRagdoll::SetPinnedJoint(int joint, bool on)
{
    if (RagdollBody* record = FindBody(joint))
        record->body->SetPinned(on);
}

bool HavokRagdoll::IsPinnedJoint(int joint) const
{
    const RagdollBody* record = FindBody(joint);
    return record && record->body->IsKeyframed();
}

void HavokRagdoll::EnableJoint(int joint, bool on)
{
    RagdollBody* record = FindBody(joint);
    if (!record)
        return;
    // Adding needs the ragdoll's world; removing uses the world the body is in.
    if (on && !record->body->IsInWorld() && world)
        world->GetKitWorld()->AddBody(record->body);
    else if (!on && record->body->IsInWorld())
        record->body->GetWorld()->RemoveBody(record->body);
}
