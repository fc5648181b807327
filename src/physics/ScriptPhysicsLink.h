/*
 * Declares the singleton implementation of ScriptPhysicsHooks that the bindings reach through Get.
 * Its overrides fall into two groups. One holds the player speed and jump strength kept in the
 * physics tuning, with a check whether a pointer is a live kit body. The other holds per-object
 * calls that read or set a PhysicsObject's position, rotation, orientation, type, velocities and
 * collision switches.
 */
#pragma once

#include "bindings/ScriptPhysicsHooks.h"

// The physics module's answers to the script bindings: the player movement
// tuning of the Engine's physics engine and the entities' physics objects.
class ScriptPhysicsLink : public ScriptPhysicsHooks {
public:
    static ScriptPhysicsLink* Get();

    // Reports false when no physics engine exists, and SetPlayerSpeed then does nothing.
    bool GetPlayerSpeed(float& speed, float& jump) override;
    void SetPlayerSpeed(float speed, float jump) override;
    bool IsLiveBody(const void* body) override;

    Vector3 GetPosition(PhysicsObject* object) override;
    void SetPosition(PhysicsObject* object, const Vector3& position) override;
    Quaternion GetRotation(PhysicsObject* object) override;
    void SetRotation(PhysicsObject* object, const Quaternion& rotation) override;
    float GetOrientation(PhysicsObject* object) override;
    void SetOrientation(PhysicsObject* object, float angle) override;
    bool IsEnabled(PhysicsObject* object) override;
    int GetType(PhysicsObject* object) override;
    Vector3 GetVelocity(PhysicsObject* object) override;
    void SetVelocity(PhysicsObject* object, const Vector3& velocity) override;
    void SetAngularVelocity(PhysicsObject* object, const Vector3& velocity) override;
    void EnableCollisions(PhysicsObject* object, bool on, float interval, float second, float third) override;
    void EnableLineTraceCollisions(PhysicsObject* object, bool on) override;
    bool CanLineTraceCollision(PhysicsObject* object) override;
};
