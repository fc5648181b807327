/*
 * Declares the singleton the PHYSICS bindings call. Body members take an opaque handle that must
 * point to a live KitBody; World members accept a null World and then do nothing.
 */
#pragma once

#include "bindings/ScriptBodyHooks.h"

// The physics module's answers to the PHYSICS library: single kit bodies
// through PhysicsWorld, the tuning of the Engine's physics engine, and the
// mesh groups of a World's level physics world.
class ScriptBodyLink : public ScriptBodyHooks {
public:
    static ScriptBodyLink* Get();

    Vector3 GetBodyPosition(void* body) override;
    void SetBodyPosition(void* body, const Vector3& position) override;
    Quaternion GetBodyRotation(void* body) override;
    void SetBodyRotation(void* body, const Quaternion& rotation) override;
    Vector3 GetBodyVelocity(void* body) override;
    void SetBodyVelocity(void* body, const Vector3& velocity) override;
    void PinBody(void* body, bool pinned) override;
    bool IsBodyPinned(void* body) override;
    bool IsBodyInWorld(void* body) override;
    void ExcludeBodyFromTraces(void* body, bool exclude) override;
    int GetBodyActiveGroup(void* body) override;
    // Returns 0, leaving owner and joint untouched, when there is no physics engine.
    int GetBodyInfo(void* body, Entity*& owner, int& joint) override;
    // 0 when there is no physics engine.
    int GetBodyBarrierInfo(void* body) override;

    void SetGravity(float gravity) override;
    void SetBunnyHopAcceleration(float acceleration) override;

    // group keeps only its low byte on the way to the level.
    void ActiveMeshGroupEnable(World* world, int group, bool enable) override;
    void StaticMeshGroupEnable(World* world, int group, bool enable) override;
    void ActiveMeshGroupStaticMeshEnable(World* world, int group, bool enable) override;
    void ActiveMeshGroupRecurrentActivationEnable(World* world, int group, bool enable) override;
    void ActiveMeshGroupActivate(World* world, int group) override;
    // The [7] in the parameter is not enforced by the compiler, so callers must pass at least
    // seven floats.
    void ActiveMeshGroupSetActivationParams(World* world, int group, bool flag, const float values[7]) override;
    void StaticMeshEnable(World* world, Entity* mesh, bool enable) override;
    // Negative distances are stored as zero.
    void SetMaxRecursiveActivationDistance(World* world, float distance) override;
    void WarmUp(World* world, float seconds) override;
};
