/*
 * Forwards the world's item, gib and mesh-group requests through one static instance. Most go to a
 * PhysicsObject; radial impulses go to the PhysicsWorld. A null target turns setters into no-ops
 * and getters into fixed defaults.
 */
#include "physics/links/ItemPhysicsLink.h"

#include "physics/objects/PhysicsObject.h"
#include "physics/world/PhysicsWorld.h"

ItemPhysicsLink* ItemPhysicsLink::GetLink()
{
    // Function-local static: every call returns the same address.
    static ItemPhysicsLink link;
    return &link;
}

float ItemPhysicsLink::GetMass(PhysicsObject* object)
{
    return object ? object->GetMass() : 0.0f;
}

float ItemPhysicsLink::GetOriginalMass(PhysicsObject* object)
{
    // A missing object reports an original mass of 1, while GetMass reports 0 for it.
    return object ? object->GetOriginalMass() : 1.0f;
}

void ItemPhysicsLink::SetMass(PhysicsObject* object, float mass)
{
    if (object)
        object->SetMass(mass);
}

Vector3 ItemPhysicsLink::GetVelocity(PhysicsObject* object)
{
    return object ? object->GetVelocity() : Vector3(0.0f, 0.0f, 0.0f);
}

void ItemPhysicsLink::SetVelocity(PhysicsObject* object, const Vector3& velocity)
{
    if (object)
        object->SetVelocity(velocity);
}

Vector3 ItemPhysicsLink::GetAngularVelocity(PhysicsObject* object)
{
    return object ? object->GetAngularVelocity() : Vector3(0.0f, 0.0f, 0.0f);
}

void ItemPhysicsLink::SetAngularVelocity(PhysicsObject* object, const Vector3& velocity)
{
    if (object)
        object->SetAngularVelocity(velocity);
}

Vector3 ItemPhysicsLink::GetMassCenterPosition(PhysicsObject* object)
{
    return object ? object->GetMassCenterPosition() : Vector3(0.0f, 0.0f, 0.0f);
}

void ItemPhysicsLink::Activate(PhysicsObject* object, bool active)
{
    if (object)
        object->Activate(active);
}

void ItemPhysicsLink::Enable(PhysicsObject* object, bool enable)
{
    if (object)
        object->Enable(enable);
}

bool ItemPhysicsLink::IsEnabled(PhysicsObject* object)
{
    // False for a null object as well as for a disabled one.
    return object && object->IsEnabled();
}

void ItemPhysicsLink::SetFriction(PhysicsObject* object, float friction)
{
    if (object)
        object->SetFriction(friction);
}

void ItemPhysicsLink::SetHardDeactivator(PhysicsObject* object)
{
    if (object)
        object->SetHardDeactivator();
}

void ItemPhysicsLink::SetPinned(PhysicsObject* object, bool pinned)
{
    if (object)
        object->SetPinned(pinned);
}

void ItemPhysicsLink::SetCollisionGroup(PhysicsObject* object, int group)
{
    // The int is cast to uint32_t, so a negative group wraps: -1 becomes 4294967295.
    if (object)
        object->SetCollisionGroup(static_cast<uint32_t>(group));
}

void ItemPhysicsLink::ApplyRadialImpulse(PhysicsWorld* physicsWorld, const Vector3& centre, float strength,
                                         float radius, const Array<PhysicsObject*>& objects)
{
    // The object list is passed on unchanged, and PhysicsWorld decides which of the objects the
    // impulse reaches.
    if (physicsWorld)
        physicsWorld->ApplyRadialImpulse(centre, strength, radius, objects);
}
