// The physics step's ragdoll hooks and the ragdoll lookups of the world.
#include "physics/links/PhysicsObjectLink.h"

#include "engine/Engine.h"
#include "models/Model.h"
#include "net/manager/NetManager.h"
#include "physics/ragdolls/HavokRagdoll.h"
#include "physics/world/HavokWorld.h"

namespace {

// A ragdoll counts as stepped when it is enabled and not frozen. With flags ENABLED|FROZEN the
// masked value differs from RAGDOLL_ENABLED, so every stepping hook skips a frozen ragdoll.
bool IsStepped(const HavokRagdoll& ragdoll)
{
    return (ragdoll.flags & (RAGDOLL_ENABLED | RAGDOLL_FROZEN)) == RAGDOLL_ENABLED;
}

HavokRagdoll* RagdollOf(Entity* entity)
{
    // Only model entities carry a ragdoll holder. A null entity, any other type or an empty holder
    // yields null.
    if (!entity || entity->type != ENTITY_MODEL)
        return nullptr;
    RagdollHolder* holder = static_cast<Model*>(entity)->ragdollHolder;
    return holder ? holder->ragdoll : nullptr;
}

// Only a program without a serving network manager lets idle ragdolls of
// animated models stop colliding with each other.
bool MayDropBodyCollisions()
{
    // This is also true when there is no engine or no network manager at all.
    return !gEngine || !gEngine->netManager || !gEngine->netManager->IsServer();
}

} // namespace

void PhysicsObjectLink::BeforeSubStep(HavokWorld& world)
{
    for (int i = 0; i < world.ragdolls.Count(); ++i)
        if (IsStepped(*world.ragdolls[i]))
            world.ragdolls[i]->StorePreviousPositions();
}

void PhysicsObjectLink::InterpolateRagdolls(HavokWorld& world, float fraction)
{
    for (int i = 0; i < world.ragdolls.Count(); ++i)
        if (IsStepped(*world.ragdolls[i]))
            world.ragdolls[i]->InterpolateBodiesToJoints(fraction);
}

void PhysicsObjectLink::CopyRagdollsToJoints(HavokWorld& world)
{
    for (int i = 0; i < world.ragdolls.Count(); ++i)
        if (IsStepped(*world.ragdolls[i]))
            world.ragdolls[i]->CopyBodiesToJoints();
}

void PhysicsObjectLink::AfterRagdollSteps(HavokWorld& world)
{
    if (!MayDropBodyCollisions())
        return;
    const uint32_t busy = RAGDOLL_ENABLED | RAGDOLL_BODY_COLLISIONS_OFF | RAGDOLL_FROZEN;
    for (int i = 0; i < world.ragdolls.Count(); ++i) {
        HavokRagdoll* ragdoll = world.ragdolls[i];
        // This picks ragdolls that are not enabled, not frozen and not already without body
        // collisions, and whose model has a non-empty mixer.
        if ((ragdoll->flags & busy) == 0 && ragdoll->model && ragdoll->model->mixer.Count() > 0)
            ragdoll->DisableBodyCollisions();
    }
}

bool PhysicsObjectLink::GetRagdollJoint(Entity* model, KitBody* body, int& joint)
{
    HavokRagdoll* ragdoll = RagdollOf(model);
    if (!ragdoll)
        return false;
    // This returns true once a ragdoll exists, whatever joint GetJointFromBody gives. On false,
    // joint is left untouched.
    joint = ragdoll->GetJointFromBody(body);
    return true;
}

void PhysicsObjectLink::GetConstraintJoints(Entity* entity, KitConstraint* constraint, int& a, int& b)
{
    // For an entity without a ragdoll, a and b keep whatever the caller put in them.
    if (HavokRagdoll* ragdoll = RagdollOf(entity))
        ragdoll->GetConstraintJoints(constraint, a, b);
}
