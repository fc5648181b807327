#pragma once

#include "math/Quaternion.h"
#include "math/Vector3.h"

class KitBody;
class KitWorld;

// A force element between bodies, applied by its world before every step.
// Body B null means the world's fixed ground (points given in world space).
class KitAction {
public:
    virtual ~KitAction();
    KitAction(const KitAction&) = delete;
    KitAction& operator=(const KitAction&) = delete;

    // A spring between a point of each body (body-local points; a world
    // point for the ground).
    static KitAction* CreateSpring(KitBody* a, KitBody* b, const Vector3& pointA, const Vector3& pointB,
                                   float restLength, float strength, float damping, bool onCompression = true,
                                   bool onExtension = true);
    // Pulls two points together, damped by their relative velocity.
    static KitAction* CreateDashpot(KitBody* a, KitBody* b, const Vector3& pointA, const Vector3& pointB,
                                    float strength, float damping);
    // Turns B towards the target rotation relative to A (engine order).
    static KitAction* CreateAngularDashpot(KitBody* a, KitBody* b, const Quaternion& target, float strength,
                                           float damping);
    // Drives the body's spin about a world axis towards a speed.
    static KitAction* CreateMotor(KitBody* body, const Vector3& axis, float angularSpeed, float gain);

    virtual void Apply(float dt) = 0;

    // The two attachment points (each in its body's frame) of a dashpot;
    // false for the other actions, which keep no such points.
    virtual bool GetPivots(Vector3& pivotA, Vector3& pivotB) const
    {
        (void)pivotA, (void)pivotB;
        return false;
    }
    virtual bool SetPivots(const Vector3& pivotA, const Vector3& pivotB)
    {
        (void)pivotA, (void)pivotB;
        return false;
    }

    KitBody* GetBodyA() const { return bodyA; }
    KitBody* GetBodyB() const { return bodyB; }
    KitWorld* GetWorld() const { return world; }

protected:
    KitAction(KitBody* a, KitBody* b) : bodyA(a), bodyB(b) {}

    KitBody* bodyA;
    KitBody* bodyB;

private:
    friend class KitWorld;
    KitWorld* world = nullptr;
};
