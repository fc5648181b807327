#pragma once

#include "math/Vector3.h"

class Glass;
class KitBody;
class WorldMesh;
class havokCollisionListener;

// The level physics' road to the breakable glass, which lives in its own
// unit and installs its implementation with SetInstance. Until then no pane
// is known, so level meshes never become glass bodies.
class PhysicsGlassHooks {
public:
    virtual ~PhysicsGlassHooks() = default;

    static PhysicsGlassHooks* GetInstance();
    // Null restores the default (no glass).
    static void SetInstance(PhysicsGlassHooks* hooks);

    // The pane's own mesh.
    virtual WorldMesh* GetMesh(Glass* glass) { (void)glass; return nullptr; }
    // Scales an explosion's radius for the panes it reaches and breaks.
    virtual float GetExplosionRangeModifier() { return 0.6f; }
    virtual void SetCollisionListener(Glass* glass, havokCollisionListener* listener)
    {
        (void)glass, (void)listener;
    }
    // An impact for the next glass tick to break the pane with.
    virtual void QueueImpact(Glass* glass, const Vector3& position, float range, const Vector3& velocity)
    {
        (void)glass, (void)position, (void)range, (void)velocity;
    }
    virtual void Break(Glass* glass, const Vector3& position, float range, const Vector3& push)
    {
        (void)glass, (void)position, (void)range, (void)push;
    }
    virtual void ReleaseFragment(Glass* glass, KitBody* fragment, const Vector3& position, const Vector3& push)
    {
        (void)glass, (void)fragment, (void)position, (void)push;
    }
};
