/*
 * Manages a model's ragdoll inside the kit world: body records are appended and indexed by joint
 * through a byte map, collision groups are applied by refiltering each body, and per-body gravity
 * actions offset the world's gravity when the ragdoll needs its own. Detaching resets gravity and
 * frees the gravity actions, drops deactivator entries and listeners, then hands the ragdoll back
 * to the world. A module-wide counter hands out the rotating collision groups in turn.
 */
#include "physics/ragdolls/HavokRagdoll.h"
#include "physics/ragdolls/LevelRagdolls.h"

#include "models/Model.h"
#include "physics/world/ActiveMeshesDeactivator.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitAction.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitGroupFilter.h"
#include "physics/kit/KitWorld.h"
#include "physics/objects/ObjectAction.h"
#include "physics/world/havokCollisionListener.h"

#include <cmath>
#include <cstring>

// Shared by every ragdoll, so successive requests for a rotating group get 10, 11, … 19, then 10
// again.
int gNextRagdollGroup = 0;

namespace {

// Gravity offsets within this much on every axis count as equal.
bool NearlyEqual(const Vector3& a, const Vector3& b)
{
    return std::fabs(a.x - b.x) <= 0.001f && std::fabs(a.y - b.y) <= 0.001f && std::fabs(a.z - b.z) <= 0.001f;
}

void Refilter(KitBody* body, int group)
{
    // The group goes into the body's filter info, and a body already in a world has that world
    // update its filter.
    body->SetFilterInfo(MakeCollisionFilterInfo(static_cast<uint32_t>(group), 0));
    if (body->IsInWorld())
        body->GetWorld()->UpdateCollisionFilterOnBody(body);
}

} // namespace

HavokRagdoll::HavokRagdoll(Model* model_, Array<RagdollJoint>* joints_, HavokWorld* world_)
    : model(model_), joints(joints_), world(world_)
{
    // The world that lists this ragdoll ends it through these hooks.
    LevelRagdolls::Install();
}

HavokRagdoll::~HavokRagdoll()
{
    DetachFromWorld();
    // The model's holder pointer is cleared only while it still points at this ragdoll's holder.
    if (model && holder && model->ragdollHolder == holder)
        model->ragdollHolder = nullptr;
    delete[] jointToBody;
    jointToBody = nullptr;
}

void HavokRagdoll::DetachFromWorld()
{
    if (!world)
        return;
    ResetGravity(true);
    // Offsets the reset left (the world's gravity changed since) go too.
    for (int i = 0; i < bodies.Count(); ++i) {
        delete bodies[i].gravity;
        bodies[i].gravity = nullptr;
    }
    // Deactivator entries exist only after SetHardDeactivator, so the flag decides whether they
    // are removed.
    if ((flags & RAGDOLL_HARD_DEACTIVATOR) && world->GetDeactivator())
        for (int i = 0; i < bodies.Count(); ++i)
            world->GetDeactivator()->RemoveBody(bodies[i].body);
    for (int i = 0; i < bodies.Count(); ++i) {
        if (bodies[i].listener) {
            bodies[i].listener->Release();
            bodies[i].listener = nullptr;
        }
    }
    world->ReleaseRagdoll(this);
    // With world cleared, a second call returns at once.
    world = nullptr;
}

void HavokRagdoll::AddBody(KitBody* body, int joint, const Matrix4& offset, bool pinned)
{
    RagdollBody record;
    record.body = body;
    record.offset = offset;
    record.inverseOffset = offset.Inverse();
    record.joint = joint;
    // Default group 6 is shifted into bits 1..7 and the pinned bit is added: 6 << 1 = 12, or 13
    // when pinned.
    record.flags = static_cast<uint8_t>((RAGDOLL_GROUP_DEFAULT << 1) | (pinned ? RAGDOLL_BODY_PINNED : 0));
    record.previousPosition = body->GetPosition();
    bodies.Push(record);
}

void HavokRagdoll::BuildJointIndexMap(int n)
{
    delete[] jointToBody;
    jointToBody = nullptr;
    // A negative count becomes zero, which leaves no map, so every FindBody returns null.
    jointCount = n > 0 ? n : 0;
    if (jointCount == 0)
        return;
    jointToBody = new uint8_t[jointCount];
    // Every joint starts with no body; only the first 127 bodies are mapped, and a later body on
    // the same joint overwrites an earlier one.
    memset(jointToBody, RAGDOLL_NO_BODY, static_cast<size_t>(jointCount));
    for (int i = 0; i < bodies.Count() && i < kMaxRagdollBodies; ++i) {
        const int joint = bodies[i].joint;
        if (joint >= 0 && joint < jointCount)
            jointToBody[joint] = static_cast<uint8_t>(i);
    }
}

const RagdollBody* HavokRagdoll::FindBody(int joint) const
{
    if (!jointToBody || joint < 0 || joint >= jointCount)
        return nullptr;
    // 255 reads back as -1 and so means no body.
    const int index = static_cast<int8_t>(jointToBody[joint]);
    if (index < 0 || index >= bodies.Count())
        return nullptr;
    return &bodies[index];
}

RagdollBody* HavokRagdoll::FindBody(int joint)
{
    return const_cast<RagdollBody*>(static_cast<const HavokRagdoll*>(this)->FindBody(joint));
}

// --- Collision groups -------------------------------------------------------

void HavokRagdoll::SetCollisionGroup(int group)
{
    if (bodies.Count() == 0)
        return;
    // A group in 10..19 is not taken literally: the next rotating group is used instead, so asking
    // for 12 while the turn is 3 yields 13.
    const bool rotating = group >= RAGDOLL_GROUP_ROTATING_FIRST &&
                          group < RAGDOLL_GROUP_ROTATING_FIRST + RAGDOLL_GROUP_ROTATING_COUNT;
    const int applied = rotating ? RAGDOLL_GROUP_ROTATING_FIRST + gNextRagdollGroup : group;
    for (int i = 0; i < bodies.Count(); ++i) {
        Refilter(bodies[i].body, applied);
        // The record keeps only 7 bits of the group, matching bits 1..7 of its flags.
        bodies[i].SetGroup(applied & 0x7f);
    }
    if (rotating)
        gNextRagdollGroup = (gNextRagdollGroup + 1) % RAGDOLL_GROUP_ROTATING_COUNT;
}

int HavokRagdoll::GetCollisionGroup() const
{
    if (bodies.Count() == 0)
        return RAGDOLL_GROUP_DEFAULT;
    return static_cast<int>(bodies[0].body->GetFilterInfo());
}

bool HavokRagdoll::IsActive() const
{
    for (int i = 0; i < bodies.Count(); ++i)
        if (bodies[i].body->IsActive())
            return true;
    return false;
}

void HavokRagdoll::ActivateAll()
{
    for (int i = 0; i < bodies.Count(); ++i)
        bodies[i].body->Activate();
}

void HavokRagdoll::SetHardDeactivator()
{
    if (flags & RAGDOLL_HARD_DEACTIVATOR)
        return;
    if (world && world->GetDeactivator())
        for (int i = 0; i < bodies.Count(); ++i)
            world->GetDeactivator()->AddBody(bodies[i].body);
    flags |= RAGDOLL_HARD_DEACTIVATOR;
}

void HavokRagdoll::DisableBodyCollisions()
{
    for (int i = 0; i < bodies.Count(); ++i)
        Refilter(bodies[i].body, RAGDOLL_GROUP_NO_BODIES);
    flags |= RAGDOLL_BODY_COLLISIONS_OFF;
}

void HavokRagdoll::RestoreBodyCollisions()
{
    for (int i = 0; i < bodies.Count(); ++i) {
        KitBody* b = bodies[i].body;
        // Sleeping bodies in a world are woken before being refiltered; bodies outside a world are
        // only refiltered.
        if (b->IsInWorld() && !b->IsActive())
            b->Activate();
        Refilter(b, bodies[i].Group());
    }
    flags &= ~RAGDOLL_BODY_COLLISIONS_OFF;
}

// --- Gravity ----------------------------------------------------------------

Vector3 HavokRagdoll::GetRagdollGravity() const
{
    const Vector3 w = world && world->GetKitWorld() ? world->GetKitWorld()->GetGravity() : Vector3(0.0f, 0.0f, 0.0f);
    if (bodies.Count() > 0 && bodies[0].gravity)
        return w - bodies[0].gravity->GetOffset();
    return w;
}

void HavokRagdoll::SetRagdollGravity(const Vector3& g)
{
    if (!world || !world->GetKitWorld())
        return;
    KitWorld* kit = world->GetKitWorld();
    const Vector3 w = kit->GetGravity();
    // A request within 0.001 per axis of the current ragdoll gravity changes nothing.
    if (NearlyEqual(GetRagdollGravity(), g))
        return;
    // Asking for the world's gravity removes and frees every gravity action rather than keeping
    // zero offsets.
    if (NearlyEqual(g, w)) {
        for (int i = 0; i < bodies.Count(); ++i) {
            if (!bodies[i].gravity)
                continue;
            if (bodies[i].gravity->GetWorld())
                bodies[i].gravity->GetWorld()->RemoveAction(bodies[i].gravity);
            delete bodies[i].gravity;
            bodies[i].gravity = nullptr;
        }
        return;
    }
    // GetRagdollGravity subtracts the offset back: world (0,-9.8,0) and wanted (0,-4.9,0) give
    // offset (0,-4.9,0).
    const Vector3 offset = w - g;
    for (int i = 0; i < bodies.Count(); ++i) {
        if (bodies[i].gravity) {
            bodies[i].gravity->SetOffset(offset);
        } else {
            bodies[i].gravity = new GravityAction(bodies[i].body, offset);
            kit->AddAction(bodies[i].gravity);
        }
    }
}

void HavokRagdoll::ResetGravity(bool worldGravity)
{
    if (!world || !world->GetKitWorld())
        return;
    // False asks for zero gravity, which installs gravity actions on every body while the world's
    // gravity is non-zero.
    SetRagdollGravity(worldGravity ? world->GetKitWorld()->GetGravity() : Vector3(0.0f, 0.0f, 0.0f));
}
