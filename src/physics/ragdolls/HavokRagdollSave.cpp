// A ragdoll's save-stream sections. Both open with the token 24137.
//
// Layout, little-endian, no padding (f32 IEEE single, Vector3 = 3 x f32,
// Quaternion = 4 x f32 x, y, z, w in the engine's convention), n bodies:
//   Full section (the model's ragdoll is switched on):
//     u16 token 24137; u32 n; n x Vector3 position; n x Quaternion rotation;
//     n x Vector3 linear velocity; n x Vector3 angular velocity;
//     n x i8 pinned (keyframed);
//     per body: i8 has listener; 3 x f32 listener thresholds (only when 1);
//       f32 mass; u8 collision group; f32 friction; f32 restitution;
//       9 x f32 local inertia tensor by columns; i8 active;
//     f32 linear damping; f32 angular damping; f32 inertia scale;
//     per constraint record: u8 kind (0-7, +10 when breakable);
//       when kind >= 10: i8 broken, f32 threshold (as the wrapper keeps it);
//       when kind % 10 is 0, 1, 2 or 4: 8 x f32 pivot A (x, y, z, w) and
//         pivot B (x, y, z, w), each in its body's frame (w written 0);
//       i8 in world;
//     per action record: u8 kind (0 dashpot, 1 angular dashpot, 2 spring);
//       when kind 0: u8 body count; when that is 2 or more: 8 x f32 pivots
//       as for constraints; i8 in world;
//     u8 flags (low byte); Vector3 gravity.
//   Collision-group section (a holder whose ragdoll is off):
//     u16 token 24137; u32 n; per body: i8 has listener; 3 x f32 thresholds
//     (only when 1); u8 collision group.
// A load reads the whole section before it changes anything: a short
// section, a body count other than the ragdoll's, or a constraint or action
// record of another kind leaves the ragdoll as it was.
#include "physics/ragdolls/HavokRagdoll.h"

#include "core/LogFile.h"
#include "core/SaveToken.h"
#include "core/SectionReader.h"
#include "core/StreamValue.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitAction.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitConstraint.h"
#include "physics/kit/KitJoints.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/world/havokCollisionListener.h"

#include <vector>

namespace {

// Constraint kinds whose construction record carries the two pivots.
bool HasPivots(uint8_t baseKind)
{
    return baseKind == RAGDOLL_CONSTRAINT_RAGDOLL || baseKind == RAGDOLL_CONSTRAINT_LIMITED_HINGE ||
           baseKind == RAGDOLL_CONSTRAINT_HINGE || baseKind == RAGDOLL_CONSTRAINT_POINT_TO_POINT;
}

int DashpotBodyCount(const KitAction* action)
{
    return action->GetBodyB() ? 2 : 1;
}

void WritePivots(Stream& stream, const Vector3& a, const Vector3& b)
{
    const float f[8] = {a.x, a.y, a.z, 0.0f, b.x, b.y, b.z, 0.0f};
    WriteFloats(stream, f, 8);
}

void ReadPivots(SectionReader& in, Vector3& a, Vector3& b)
{
    a = in.Vec();
    in.Get<float>();
    b = in.Vec();
    in.Get<float>();
}

// Listener and group of one body, as both sections carry them.
struct BodyListenerPart {
    int8_t hasListener = 0;
    float thresholds[3] = {0.0f, 0.0f, 0.0f};
    uint8_t group = 0;
};

void WriteListener(Stream& stream, const RagdollBody& record)
{
    WriteValue(stream, static_cast<int8_t>(record.listener ? 1 : 0));
    if (record.listener) {
        float t[3];
        record.listener->GetParameters(t[0], t[1], t[2]);
        WriteFloats(stream, t, 3);
    }
}

void ReadListener(SectionReader& in, BodyListenerPart& part)
{
    part.hasListener = in.Get<int8_t>();
    if (part.hasListener == 1)
        for (float& t : part.thresholds)
            t = in.Get<float>();
}

// The old listener goes; a new one takes the saved thresholds.
void ApplyListener(RagdollBody& record, const BodyListenerPart& part)
{
    if (record.listener) {
        record.listener->Release();
        record.listener = nullptr;
    }
    if (part.hasListener == 1)
        record.listener =
            new havokCollisionListener(record.body, part.thresholds[0], part.thresholds[1], part.thresholds[2]);
}

void ApplyGroup(RagdollBody& record, int group)
{
    if (group == record.Group())
        return;
    record.body->SetFilterInfo(MakeCollisionFilterInfo(static_cast<uint32_t>(group), 0));
    record.SetGroup(group);
    if (KitWorld* kit = record.body->GetWorld())
        kit->UpdateCollisionFilterOnBody(record.body);
}

struct BodySection {
    BodyListenerPart listener;
    float mass = 0.0f;
    float friction = 0.0f;
    float restitution = 0.0f;
    KitMatrix3 inertia;
    int8_t active = 0;
};

struct ConstraintSection {
    int8_t broken = 0;
    float threshold = 0.0f;
    Vector3 pivotA{0.0f, 0.0f, 0.0f};
    Vector3 pivotB{0.0f, 0.0f, 0.0f};
    int8_t inWorld = 0;
};

struct ActionSection {
    Vector3 pivotA{0.0f, 0.0f, 0.0f};
    Vector3 pivotB{0.0f, 0.0f, 0.0f};
    int8_t inWorld = 0;
};

// A record of another kind than the live one refuses the section.
void ReadConstraint(SectionReader& in, const RagdollConstraint& record, ConstraintSection& out)
{
    if (in.Get<uint8_t>() != record.kind)
        in.Fail();
    if (!in.Ok())
        return;
    if (record.IsWrapped()) {
        out.broken = in.Get<int8_t>();
        out.threshold = in.Get<float>();
    }
    if (HasPivots(record.BaseKind()))
        ReadPivots(in, out.pivotA, out.pivotB);
    out.inWorld = in.Get<int8_t>();
}

// A dashpot whose body count differs refuses the section as well.
void ReadAction(SectionReader& in, const RagdollAction& record, ActionSection& out)
{
    if (in.Get<uint8_t>() != record.kind)
        in.Fail();
    if (in.Ok() && record.kind == RAGDOLL_ACTION_DASHPOT) {
        const int count = in.Get<uint8_t>();
        if (count != DashpotBodyCount(record.action))
            in.Fail();
        if (count >= 2)
            ReadPivots(in, out.pivotA, out.pivotB);
    }
    out.inWorld = in.Get<int8_t>();
}

void ApplyConstraint(RagdollConstraint& record, const ConstraintSection& s)
{
    KitConstraint* c = record.constraint;
    if (record.IsWrapped()) {
        c->SetBroken(s.broken != 0);
        // Written as the wrapper keeps it, so it goes back unchanged.
        c->SetBreakingThreshold(s.threshold);
    }
    if (HasPivots(record.BaseKind()))
        KitJoints::SetPivots(c, s.pivotA, s.pivotB);
    KitWorld* kit = c->GetBodyA() ? c->GetBodyA()->GetWorld() : nullptr;
    if (s.inWorld == 0 && c->GetWorld())
        c->GetWorld()->RemoveConstraint(c);
    else if (s.inWorld != 0 && !c->GetWorld() && kit)
        kit->AddConstraint(c);
}

void ApplyAction(RagdollAction& record, const ActionSection& s)
{
    KitAction* a = record.action;
    if (record.kind == RAGDOLL_ACTION_DASHPOT && DashpotBodyCount(a) >= 2)
        a->SetPivots(s.pivotA, s.pivotB);
    KitWorld* kit = a->GetBodyA() ? a->GetBodyA()->GetWorld() : nullptr;
    if (s.inWorld == 0 && a->GetWorld())
        a->GetWorld()->RemoveAction(a);
    else if (s.inWorld != 0 && !a->GetWorld() && kit)
        kit->AddAction(a);
}

// The full section as read, before anything is applied.
struct RagdollSection {
    RagdollState state;
    std::vector<BodySection> bodies;
    float inertiaScale = 1.0f;
    std::vector<ConstraintSection> constraints;
    std::vector<ActionSection> actions;
    uint8_t flags = 0;
    Vector3 gravity{0.0f, 0.0f, 0.0f};
};

bool ReadRagdollSection(SectionReader& in, const HavokRagdoll& r, RagdollSection& s)
{
    const uint32_t n = in.Get<uint32_t>();
    if (n != static_cast<uint32_t>(r.bodies.Count()))
        in.Fail();
    if (!in.Ok())
        return false;
    for (uint32_t i = 0; i < n; ++i)
        s.state.positions.Push(in.Vec());
    for (uint32_t i = 0; i < n; ++i) {
        const Vector3 v = in.Vec();
        s.state.rotations.Push(Quaternion(in.Get<float>(), v.x, v.y, v.z));
    }
    for (uint32_t i = 0; i < n; ++i)
        s.state.linearVelocities.Push(in.Vec());
    for (uint32_t i = 0; i < n; ++i)
        s.state.angularVelocities.Push(in.Vec());
    for (uint32_t i = 0; i < n; ++i)
        s.state.pinned.Push(in.Get<int8_t>() != 0 ? 1 : 0);
    s.bodies.resize(n);
    for (BodySection& b : s.bodies) {
        ReadListener(in, b.listener);
        b.mass = in.Get<float>();
        b.listener.group = in.Get<uint8_t>();
        b.friction = in.Get<float>();
        b.restitution = in.Get<float>();
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                b.inertia(row, column) = in.Get<float>();
        b.active = in.Get<int8_t>();
    }
    s.state.linearDamping = in.Get<float>();
    s.state.angularDamping = in.Get<float>();
    s.inertiaScale = in.Get<float>();
    s.constraints.resize(static_cast<size_t>(r.constraints.Count()));
    for (int i = 0; i < r.constraints.Count() && in.Ok(); ++i)
        ReadConstraint(in, r.constraints[i], s.constraints[static_cast<size_t>(i)]);
    s.actions.resize(static_cast<size_t>(r.actions.Count()));
    for (int i = 0; i < r.actions.Count() && in.Ok(); ++i)
        ReadAction(in, r.actions[i], s.actions[static_cast<size_t>(i)]);
    s.flags = in.Get<uint8_t>();
    s.gravity = in.Vec();
    return in.Ok();
}

} // namespace

void HavokRagdoll::GetBodyPoses(Array<Vector3>& positions, Array<Quaternion>& rotations) const
{
    for (int i = 0; i < bodies.Count(); ++i) {
        positions.Push(bodies[i].body->GetPosition());
        rotations.Push(bodies[i].body->GetRotation());
    }
}

void HavokRagdoll::SetBodyPoses(const Array<Vector3>& positions, const Array<Quaternion>& rotations)
{
    for (int i = 0; i < bodies.Count() && i < positions.Count() && i < rotations.Count(); ++i) {
        bodies[i].body->SetPosition(positions[i]);
        bodies[i].body->SetRotation(rotations[i]);
    }
}

void HavokRagdoll::GetState(RagdollState& state) const
{
    GetBodyPoses(state.positions, state.rotations);
    for (int i = 0; i < bodies.Count(); ++i) {
        const KitBody* body = bodies[i].body;
        state.linearVelocities.Push(body->GetLinearVelocity());
        state.angularVelocities.Push(body->GetAngularVelocity());
        state.pinned.Push(body->IsKeyframed() ? 1 : 0);
    }
    state.linearDamping = linearDamping;
    state.angularDamping = angularDamping;
    state.mass = GetMass();
    state.collisionGroup = GetCollisionGroup();
}

// The arrays hold one entry per body (the loader made sure of it).
void HavokRagdoll::ApplyState(const RagdollState& state, bool addToWorld)
{
    flags |= RAGDOLL_ENABLED;
    if (addToWorld && world) {
        for (int i = 0; i < bodies.Count(); ++i)
            if (!bodies[i].body->IsInWorld())
                world->GetKitWorld()->AddBody(bodies[i].body);
    } else if (!addToWorld) {
        SetMass(state.mass);
        SetCollisionGroup(state.collisionGroup);
    }
    if (state.linearDamping != linearDamping)
        SetRagdollLinearDamping(state.linearDamping);
    if (state.angularDamping != angularDamping)
        SetRagdollAngularDamping(state.angularDamping);
    const int n = bodies.Count();
    for (int i = 0; i < n && i < state.pinned.Count(); ++i)
        bodies[i].body->SetPinned(state.pinned[i] != 0);
    for (int i = 0; i < n && i < state.linearVelocities.Count() && i < state.angularVelocities.Count(); ++i) {
        bodies[i].body->SetLinearVelocity(state.linearVelocities[i]);
        bodies[i].body->SetAngularVelocity(state.angularVelocities[i]);
    }
    SetBodyPoses(state.positions, state.rotations);
}

bool HavokRagdoll::IsConstraintInWorld(const RagdollConstraint& record) const
{
    const KitConstraint* c = record.constraint;
    return c->GetWorld() && c->GetBodyA() && c->GetBodyA()->IsInWorld();
}

bool HavokRagdoll::IsActionInWorld(const RagdollAction& record) const
{
    const KitAction* a = record.action;
    return a->GetWorld() && a->GetBodyA() && a->GetBodyA()->IsInWorld();
}

bool HavokRagdoll::SaveConstraint(Stream& stream, const RagdollConstraint& record) const
{
    const KitConstraint* c = record.constraint;
    WriteValue(stream, record.kind);
    if (record.IsWrapped()) {
        WriteValue(stream, static_cast<int8_t>(c->IsBroken() ? 1 : 0));
        WriteValue(stream, c->GetBreakingThreshold());
    }
    if (HasPivots(record.BaseKind())) {
        const KitJointRecord* joint = c->GetRecord();
        WritePivots(stream, joint ? joint->pivotA : Vector3(0.0f, 0.0f, 0.0f),
                    joint ? joint->pivotB : Vector3(0.0f, 0.0f, 0.0f));
    }
    WriteValue(stream, static_cast<int8_t>(IsConstraintInWorld(record) ? 1 : 0));
    return true;
}

bool HavokRagdoll::SaveAction(Stream& stream, const RagdollAction& record) const
{
    const KitAction* a = record.action;
    WriteValue(stream, record.kind);
    if (record.kind == RAGDOLL_ACTION_DASHPOT) {
        const int count = DashpotBodyCount(a);
        WriteValue(stream, static_cast<uint8_t>(count));
        Vector3 pivotA(0.0f, 0.0f, 0.0f), pivotB(0.0f, 0.0f, 0.0f);
        a->GetPivots(pivotA, pivotB);
        if (count >= 2)
            WritePivots(stream, pivotA, pivotB);
    }
    WriteValue(stream, static_cast<int8_t>(IsActionInWorld(record) ? 1 : 0));
    return true;
}

bool HavokRagdoll::LoadConstraint(Stream& stream, RagdollConstraint& record)
{
    SectionReader in(stream);
    ConstraintSection s;
    ReadConstraint(in, record, s);
    if (in.Ok())
        ApplyConstraint(record, s);
    return in.Ok();
}

bool HavokRagdoll::LoadAction(Stream& stream, RagdollAction& record)
{
    SectionReader in(stream);
    ActionSection s;
    ReadAction(in, record, s);
    if (in.Ok())
        ApplyAction(record, s);
    return in.Ok();
}

bool HavokRagdoll::SaveRagdoll(Stream& stream)
{
    if (!WriteToken(stream, kTokenRagdoll))
        return false;
    RagdollState state;
    GetState(state);
    const int n = bodies.Count();
    WriteValue(stream, static_cast<uint32_t>(n));
    for (int i = 0; i < n; ++i)
        WriteValue(stream, state.positions[i]);
    for (int i = 0; i < n; ++i)
        WriteValue(stream, state.rotations[i]);
    for (int i = 0; i < n; ++i)
        WriteValue(stream, state.linearVelocities[i]);
    for (int i = 0; i < n; ++i)
        WriteValue(stream, state.angularVelocities[i]);
    for (int i = 0; i < n; ++i)
        WriteValue(stream, static_cast<int8_t>(state.pinned[i]));
    for (int i = 0; i < n; ++i) {
        const RagdollBody& record = bodies[i];
        const KitBody* body = record.body;
        WriteListener(stream, record);
        WriteValue(stream, body->GetMass());
        WriteValue(stream, static_cast<uint8_t>(record.Group()));
        WriteValue(stream, body->GetFriction());
        WriteValue(stream, body->GetRestitution());
        const KitMatrix3 inertia = body->GetInertiaLocal();
        for (int column = 0; column < 3; ++column)
            WriteValue(stream, inertia.Column(column));
        WriteValue(stream, static_cast<int8_t>(body->IsActive() ? 1 : 0));
    }
    WriteValue(stream, state.linearDamping);
    WriteValue(stream, state.angularDamping);
    WriteValue(stream, inertiaScale);
    for (int i = 0; i < constraints.Count(); ++i)
        SaveConstraint(stream, constraints[i]);
    for (int i = 0; i < actions.Count(); ++i)
        SaveAction(stream, actions[i]);
    WriteValue(stream, static_cast<uint8_t>(flags & 0xFF));
    WriteValue(stream, GetRagdollGravity());
    return true;
}

bool HavokRagdoll::LoadRagdoll(Stream& stream)
{
    if (!CheckToken(stream, kTokenRagdoll, kTokenFailRagdoll))
        return false;
    SectionReader in(stream);
    RagdollSection s;
    if (!ReadRagdollSection(in, *this, s))
        return false;

    for (int i = 0; i < bodies.Count(); ++i) {
        RagdollBody& record = bodies[i];
        KitBody* body = record.body;
        const BodySection& b = s.bodies[static_cast<size_t>(i)];
        ApplyListener(record, b.listener);
        if (b.mass != body->GetMass() && b.mass != 0.0f)
            body->SetMass(b.mass);
        ApplyGroup(record, b.listener.group);
        body->SetFriction(b.friction);
        body->SetRestitution(b.restitution);
        body->SetInertiaLocal(b.inertia);
        if (b.active == 0)
            body->Deactivate();
        else
            body->Activate();
    }
    inertiaScale = s.inertiaScale;
    ApplyState(s.state, true);

    float angular = angularDamping;
    if (world && world->IsUnderwater())
        angular = 1.0f - (1.0f - angular) / world->GetEngine()->tuning.underwater.RaiseAngular;
    for (int i = 0; i < bodies.Count(); ++i)
        bodies[i].body->SetDamping(linearDamping, angular);

    for (int i = 0; i < constraints.Count(); ++i)
        ApplyConstraint(constraints[i], s.constraints[static_cast<size_t>(i)]);
    for (int i = 0; i < actions.Count(); ++i)
        ApplyAction(actions[i], s.actions[static_cast<size_t>(i)]);

    // The Enabled bit was set by ApplyState; the others follow the byte.
    const uint32_t kept = RAGDOLL_MOVED_BY_EXPLOSIONS | RAGDOLL_BODY_COLLISIONS_OFF | RAGDOLL_FROZEN;
    flags = (flags & ~kept) | (s.flags & kept);
    if (s.flags & RAGDOLL_HARD_DEACTIVATOR)
        SetHardDeactivator();
    if (!(s.gravity == GetRagdollGravity()))
        SetRagdollGravity(s.gravity);
    CopyBodiesToJoints();
    return true;
}

bool HavokRagdoll::SaveRagdollCollisionGroups(Stream& stream)
{
    if (!WriteToken(stream, kTokenRagdoll))
        return false;
    WriteValue(stream, static_cast<uint32_t>(bodies.Count()));
    for (int i = 0; i < bodies.Count(); ++i) {
        WriteListener(stream, bodies[i]);
        WriteValue(stream, static_cast<uint8_t>(bodies[i].Group()));
    }
    return true;
}

// The count is not used: the section is read for the ragdoll's own bodies.
bool HavokRagdoll::LoadRagdollCollisionGroups(Stream& stream)
{
    if (!CheckToken(stream, kTokenRagdoll, kTokenFailRagdollCollisionGroups))
        return false;
    SectionReader in(stream);
    in.Get<uint32_t>();
    std::vector<BodyListenerPart> parts(static_cast<size_t>(bodies.Count()));
    for (BodyListenerPart& part : parts) {
        ReadListener(in, part);
        part.group = in.Get<uint8_t>();
    }
    if (!in.Ok())
        return false;
    for (int i = 0; i < bodies.Count(); ++i) {
        ApplyListener(bodies[i], parts[static_cast<size_t>(i)]);
        ApplyGroup(bodies[i], parts[static_cast<size_t>(i)].group);
    }
    return true;
}
