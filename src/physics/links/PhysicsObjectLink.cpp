/*
 * Implements the level world's physics-object hooks. Three walks over the world's active objects
 * run missile steps, post-step updates and per-frame updates, and the rest are thin object
 * operations that mostly do nothing when handed null. Every walk goes through ForEachActiveObject,
 * which copies the active list first, so script handlers fired by a call can add or remove objects
 * without the walk touching a removed one. AfterSubStep works with sub-step time, while
 * AfterSubSteps uses the whole dt.
 */
#include "physics/links/PhysicsObjectLink.h"

#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/objects/Missile.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/world/PhysicsWorld.h"
#include "world/Entity.h"
#include "world/WorldMesh.h"

#include <algorithm>
#include <vector>

namespace {

// Runs a call on every active object of the world that passes the filter.
// The calls may raise script messages whose handlers delete or add objects:
// an object is reached only while it is still on the list, and one that
// joins during the walk waits for the next.
template <class Filter, class Call>
void ForEachActiveObject(HavokWorld& world, Filter filter, Call call)
{
    const Array<PhysicsObject*>& list = world.activeObjects;
    // This snapshot fixes which objects this walk may visit, while the live list may shrink, grow
    // or reorder as calls run.
    std::vector<PhysicsObject*> walk(list.Data(), list.Data() + list.Count());
    for (size_t i = 0; i < walk.size(); ++i) {
        PhysicsObject* object = walk[i];
        // Compared, not followed, until found on the live list.
        bool listed = static_cast<int>(i) < list.Count() && list[static_cast<int>(i)] == object;
        if (!listed)
            listed = std::find(list.Data(), list.Data() + list.Count(), object) != list.Data() + list.Count();
        // An object missing from the live list is skipped without being dereferenced, so neither
        // the filter nor the call runs on it.
        if (listed && filter(object))
            call(object);
    }
}

} // namespace

// The function-local static is built on the first call, and every call returns that same instance.
PhysicsObjectLink* PhysicsObjectLink::Get()
{
    static PhysicsObjectLink link;
    return &link;
}

// Missiles step first in whole milliseconds, and then players get their post-step update with the
// sub-step's time. A missile's Step can delete objects, so the player walk takes a fresh snapshot.
void PhysicsObjectLink::AfterSubStep(HavokWorld& world, float subDt, int msPerStep)
{
    // A missile's hit report may delete objects; the walk finds them gone.
    ForEachActiveObject(
        world, [](PhysicsObject* o) { return o->missile != nullptr; },
        [msPerStep](PhysicsObject* o) { o->missile->Step(msPerStep); });
    ForEachActiveObject(
        world, [](PhysicsObject* o) { return o->IsPlayer(); }, [subDt](PhysicsObject* o) { o->PostStepUpdate(subDt); });
}

void PhysicsObjectLink::AfterSubSteps(HavokWorld& world, float dt)
{
    // The remaining objects, neither players nor missiles, get one post-step update with the full
    // dt. Non-player missiles get no PostStepUpdate from either hook.
    ForEachActiveObject(
        world, [](PhysicsObject* o) { return !o->IsPlayer() && !o->missile; },
        [dt](PhysicsObject* o) { o->PostStepUpdate(dt); });
}

// The fraction is unused, and every active object gets Update.
void PhysicsObjectLink::UpdateObjects(HavokWorld& world, float)
{
    ForEachActiveObject(
        world, [](PhysicsObject*) { return true; }, [](PhysicsObject* o) { o->Update(); });
}

PhysicsObject* PhysicsObjectLink::CreateMeshPhysicsObject(PhysicsWorld& world, WorldMesh* mesh, int kind, int group)
{
    if (!mesh)
        return nullptr;
    // The new object takes the mesh's current position and rotation. A null mesh yields null
    // without touching the world.
    return world.CreateMeshPhysicsObject(mesh->GetPosition(), mesh->GetRotation(), kind, mesh, group, true);
}

KitBody* PhysicsObjectLink::GetBody(PhysicsObject* object)
{
    return object ? object->body : nullptr;
}

void PhysicsObjectLink::Enable(PhysicsObject* object, bool enable)
{
    if (object)
        object->Enable(enable);
}

void PhysicsObjectLink::DeleteObject(PhysicsObject* object)
{
    delete object;
}

void PhysicsObjectLink::Activate(PhysicsObject* object, bool active)
{
    if (object)
        object->Activate(active);
}

void PhysicsObjectLink::SetVelocity(PhysicsObject* object, const Vector3& velocity)
{
    if (object)
        object->SetVelocity(velocity);
}

void PhysicsObjectLink::ApplyImpulse(PhysicsObject* object, const Vector3& impulse, const Vector3* point)
{
    if (object)
        object->ApplyImpulse(impulse, point);
}

void PhysicsObjectLink::EnableCollisions(PhysicsObject* object, bool on, float a, float b, float c)
{
    if (object)
        object->EnableCollisions(on, a, b, c);
}

void PhysicsObjectLink::ScaleMass(PhysicsObject* object, float factor)
{
    if (object)
        object->ScaleMass(factor);
}

void PhysicsObjectLink::SetMaterial(PhysicsObject* object, float friction, float restitution)
{
    if (!object)
        return;
    object->SetFriction(friction);
    object->SetRestitution(restitution);
}

void PhysicsObjectLink::SetAngularDamping(PhysicsObject* object, float damping)
{
    if (object)
        object->SetAngularDamping(damping);
}

void PhysicsObjectLink::EnableGravity(PhysicsObject* object, bool on)
{
    if (object)
        object->EnableGravity(on);
}

bool PhysicsObjectLink::IsPlayer(PhysicsObject* object)
{
    return object && object->IsPlayer();
}

// On a null object this returns false and leaves out untouched, so callers must check the result
// before reading out.
bool PhysicsObjectLink::GetSightParams(PhysicsObject* object, SightParams& out)
{
    if (!object)
        return false;
    out.range = object->sightRange;
    out.nearDistance = object->sightNearDistance;
    out.horizontalHalfAngle = object->sightHorizontalHalfAngle;
    out.verticalLimit = object->sightVerticalAngle;
    out.size = object->size;
    return true;
}

Vector3 PhysicsObjectLink::GetPawnHeadPos(PhysicsObject* object)
{
    return object ? object->GetPawnHeadPos() : Vector3(0.0f, 0.0f, 0.0f);
}

bool PhysicsObjectLink::HasCollisionListener(PhysicsObject* object)
{
    return object && object->HasCollisionListener();
}

bool PhysicsObjectLink::DisableObjectOfBody(KitBody* body)
{
    Entity* owner = body ? body->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER) : nullptr;
    // This succeeds only when the body's owner entity still points at a physics object whose body
    // is this very body. A body whose owner has no object, or a different one, is left enabled.
    if (!owner || !owner->physicsObject || owner->physicsObject->body != body)
        return false;
    owner->physicsObject->Enable(false);
    return true;
}

bool PhysicsObjectLink::SaveObject(PhysicsObject* object, Stream& stream)
{
    return object && object->SavePO(stream);
}

bool PhysicsObjectLink::LoadObject(PhysicsObject* object, Stream& stream)
{
    return object && object->LoadPO(stream);
}
