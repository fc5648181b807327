#pragma once

#include "math/Vector3.h"

class Glass;
class KitBody;
class PhysicsObject;
class World;
class WorldMesh;

// The breakable glass's road to the physics objects of its fragments and to
// the level body of its pane; the physics module installs an implementation
// in gGlassBodyHooks. The default stands for "no physics": no pane body, and
// fragment objects (which cannot exist then) are left alone.
class GlassBodyHooks {
public:
    virtual ~GlassBodyHooks() = default;

    // The level body made for the mesh that is in the physics world, or null.
    virtual KitBody* FindMeshBody(World& world, WorldMesh* mesh) { (void)world, (void)mesh; return nullptr; }
    // Takes the body out of its physics world (nothing for a body outside one).
    virtual void RemoveBody(World& world, KitBody* body) { (void)world, (void)body; }

    virtual KitBody* GetBody(PhysicsObject* object) { (void)object; return nullptr; }
    virtual void Enable(PhysicsObject* object, bool on) { (void)object, (void)on; }
    virtual void SetPinned(PhysicsObject* object, bool pinned) { (void)object, (void)pinned; }
    virtual void Activate(PhysicsObject* object, bool on) { (void)object, (void)on; }
    virtual void SetVelocity(PhysicsObject* object, const Vector3& velocity) { (void)object, (void)velocity; }
    virtual void Hit(PhysicsObject* object, const Vector3& point, const Vector3& impulse)
    {
        (void)object, (void)point, (void)impulse;
    }
    virtual void SetAngularDamping(PhysicsObject* object, float damping) { (void)object, (void)damping; }
    virtual Vector3 GetMassCenterPosition(PhysicsObject* object)
    {
        (void)object;
        return Vector3(0.0f, 0.0f, 0.0f);
    }
    virtual void EnableLineTraceCollisions(PhysicsObject* object, bool on) { (void)object, (void)on; }
    // Marks the object's body as a fragment of the pane.
    virtual void SetGlass(PhysicsObject* object, Glass* glass) { (void)object, (void)glass; }
};

// Never null: points at the default until physics installs its own.
extern GlassBodyHooks* gGlassBodyHooks;
