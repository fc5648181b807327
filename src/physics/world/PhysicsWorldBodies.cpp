// Single kit bodies as the scripts see them: pose, velocity, pinning, trace
// exclusion and the owning mesh's group.
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitHull.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/world/PhysicsWorld.h"
#include "world/Entity.h"
#include "world/WorldMesh.h"

#include <cmath>

Vector3 PhysicsWorld::GetHavokBodyPosition(KitBody* body)
{
    return body ? body->GetPosition() : Vector3(0.0f, 0.0f, 0.0f);
}

void PhysicsWorld::SetHavokBodyPosition(KitBody* body, const Vector3& position)
{
    // A non-finite position is ignored and the body stays where it was.
    if (body && KitHull::IsFinite(position))
        body->SetPosition(position);
}

Quaternion PhysicsWorld::GetHavokBodyRotation(KitBody* body)
{
    return body ? body->GetRotation() : Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
}

void PhysicsWorld::SetHavokBodyRotation(KitBody* body, const Quaternion& rotation)
{
    if (!body)
        return;
    // In double, so that tiny components neither vanish nor overflow when squared.
    double w = rotation.w, x = rotation.x, y = rotation.y, z = rotation.z;
    double length = std::sqrt(w * w + x * x + y * y + z * z);
    // NaN fails the > 0 test, and an infinite length is turned away as well.
    if (!(length > 0.0) || !std::isfinite(length))
        return; // no direction to turn to: the body keeps its rotation
    body->SetRotation(Quaternion(static_cast<float>(w / length), static_cast<float>(x / length),
                                 static_cast<float>(y / length), static_cast<float>(z / length)));
}

Vector3 PhysicsWorld::GetHavokBodyVelocity(KitBody* body)
{
    return body ? body->GetLinearVelocity() : Vector3(0.0f, 0.0f, 0.0f);
}

void PhysicsWorld::SetHavokBodyVelocity(KitBody* body, const Vector3& velocity)
{
    // A pinned body, or a velocity that is not finite, leaves the body unchanged.
    if (!body || body->IsPinned() || !KitHull::IsFinite(velocity))
        return;
    body->SetLinearVelocity(velocity);
    // A body outside a world only stores the velocity and is not woken.
    if (body->IsInWorld())
        body->Activate();
}

void PhysicsWorld::PinHavokBody(KitBody* body, bool pinned)
{
    if (body)
        body->SetPinned(pinned);
}

bool PhysicsWorld::IsHavokBodyPinned(KitBody* body)
{
    // A null body counts as pinned.
    return !body || body->IsPinned();
}

bool PhysicsWorld::IsHavokBodyInWorld(KitBody* body)
{
    return body && body->IsInWorld();
}

void PhysicsWorld::RemoveHavokBodyFromIS(KitBody* body, bool exclude)
{
    if (!body)
        return;
    // The property changes only when its state differs, so repeated calls do nothing more.
    if (exclude && !body->HasProperty(KIT_PROPERTY_NO_TRACE))
        body->SetProperty(KIT_PROPERTY_NO_TRACE, 1);
    else if (!exclude && body->HasProperty(KIT_PROPERTY_NO_TRACE))
        body->RemoveProperty(KIT_PROPERTY_NO_TRACE);
}

int PhysicsWorld::GetHavokBodyActiveGroup(KitBody* body)
{
    // Goes from the owner property to the entity and then to the world mesh; a null at any step
    // gives 0.
    Entity* owner = body ? body->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER) : nullptr;
    WorldMesh* mesh = owner ? owner->AsWorldMesh() : nullptr;
    return mesh ? mesh->meshGroup : 0;
}

void PhysicsWorld::RemoveBody(KitBody* body)
{
    Level->RemoveBodyFromWorld(body);
}

// Searches the engine's worlds one by one for the one whose kit world holds the body; a body in no
// world gives null.
PhysicsWorld* PhysicsEngine::FindWorldOfBody(KitBody* body) const
{
    KitWorld* kitWorld = body ? body->GetWorld() : nullptr;
    if (!kitWorld)
        return nullptr;
    for (int i = 0; i < Worlds.Count(); ++i)
        if (Worlds[i]->GetLevel()->GetKitWorld() == kitWorld)
            return Worlds[i];
    return nullptr;
}
