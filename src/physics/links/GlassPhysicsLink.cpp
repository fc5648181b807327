/*
 * Joins the glass panes and the physics through one object that serves two hook interfaces. Each
 * call is forwarded either to a Glass or to a PhysicsObject. When the target pointer is null, a
 * call does nothing or returns null or a zero vector. Only FindMeshBody and RemoveBody reach a
 * physics world: the first through the World's, the second through the world the body reports.
 */
#include "physics/links/GlassPhysicsLink.h"

#include "physics/kit/KitBody.h"
#include "physics/kit/KitWorld.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/world/PhysicsWorld.h"
#include "world/Glass.h"
#include "world/World.h"
#include "world/WorldMesh.h"

GlassPhysicsLink* GlassPhysicsLink::Get()
{
    // A function-local static, so every call returns the same instance for the whole run.
    static GlassPhysicsLink link;
    return &link;
}

WorldMesh* GlassPhysicsLink::GetMesh(Glass* glass)
{
    return glass ? glass->GetMesh() : nullptr;
}

float GlassPhysicsLink::GetExplosionRangeModifier()
{
    // Returns the global as it stands; nothing in this file sets it.
    return gGlassExplosionRangeModifier;
}

void GlassPhysicsLink::SetCollisionListener(Glass* glass, havokCollisionListener* listener)
{
    if (glass)
        glass->SetCollisionListener(listener);
}

void GlassPhysicsLink::QueueImpact(Glass* glass, const Vector3& position, float range, const Vector3& velocity)
{
    if (glass)
        glass->QueueImpact(position, range, velocity);
}

void GlassPhysicsLink::Break(Glass* glass, const Vector3& position, float range, const Vector3& push)
{
    if (glass)
        glass->Break(position, range, push);
}

void GlassPhysicsLink::ReleaseFragment(Glass* glass, KitBody* fragment, const Vector3& position, const Vector3& push)
{
    if (glass)
        glass->ReleaseFragment(fragment, position, push);
}

KitBody* GlassPhysicsLink::FindMeshBody(World& world, WorldMesh* mesh)
{
    return world.physicsWorld ? world.physicsWorld->FindMeshBody(mesh) : nullptr;
}

// The world argument is not used: the body leaves the world it reports being in. IsLive is asked
// first, so IsInWorld and GetWorld are reached only for a body it accepts.
void GlassPhysicsLink::RemoveBody(World& world, KitBody* body)
{
    (void)world;
    // The pane body is the level's: it may have gone with a physics world
    // set up again since the fragments were prepared.
    if (KitBody::IsLive(body) && body->IsInWorld())
        body->GetWorld()->RemoveBody(body);
}

KitBody* GlassPhysicsLink::GetBody(PhysicsObject* object)
{
    return object ? object->GetPhysicsBody() : nullptr;
}

void GlassPhysicsLink::Enable(PhysicsObject* object, bool on)
{
    if (object)
        object->Enable(on);
}

void GlassPhysicsLink::SetPinned(PhysicsObject* object, bool pinned)
{
    if (object)
        object->SetPinned(pinned);
}

void GlassPhysicsLink::Activate(PhysicsObject* object, bool on)
{
    if (object)
        object->Activate(on);
}

void GlassPhysicsLink::SetVelocity(PhysicsObject* object, const Vector3& velocity)
{
    if (object)
        object->SetVelocity(velocity);
}

void GlassPhysicsLink::Hit(PhysicsObject* object, const Vector3& point, const Vector3& impulse)
{
    if (object)
        object->Hit(point, impulse);
}

void GlassPhysicsLink::SetAngularDamping(PhysicsObject* object, float damping)
{
    if (object)
        object->SetAngularDamping(damping);
}

Vector3 GlassPhysicsLink::GetMassCenterPosition(PhysicsObject* object)
{
    // A missing object reports the origin as its mass centre.
    return object ? object->GetMassCenterPosition() : Vector3(0.0f, 0.0f, 0.0f);
}

void GlassPhysicsLink::EnableLineTraceCollisions(PhysicsObject* object, bool on)
{
    if (object)
        object->EnableLineTraceCollisions(on);
}

void GlassPhysicsLink::SetGlass(PhysicsObject* object, Glass* glass)
{
    if (object)
        object->SetGlass(glass);
}

// Both hook slots receive the same static object, so calling this again only stores the same
// pointers.
void InstallGlassPhysicsLink()
{
    PhysicsGlassHooks::SetInstance(GlassPhysicsLink::Get());
    gGlassBodyHooks = GlassPhysicsLink::Get();
}
