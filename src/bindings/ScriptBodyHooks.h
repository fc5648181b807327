#pragma once

#include "math/Quaternion.h"
#include "math/Vector3.h"

class Entity;
class World;

// What the PHYSICS library needs of single kit bodies, of the physics
// engine's tuning and of a World's level physics world. The physics module
// installs its implementation with Set; the default answers as when there is
// no physics: the getters give the values of no body, the rest does nothing.
class ScriptBodyHooks {
public:
    virtual ~ScriptBodyHooks() = default;

    static ScriptBodyHooks& Get();
    // Null restores the default.
    static void Set(ScriptBodyHooks* hooks);

    // Bodies: reached only with live kit bodies (the entries read handles
    // through the live-body registry, ScriptBodies.h).
    virtual Vector3 GetBodyPosition(void* body)
    {
        (void)body;
        return Vector3(0.0f, 0.0f, 0.0f);
    }
    // Wakes the body when it is in a world.
    virtual void SetBodyPosition(void* body, const Vector3& position) { (void)body, (void)position; }
    // The engine's order (w, x, y, z).
    virtual Quaternion GetBodyRotation(void* body)
    {
        (void)body;
        return Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
    }
    virtual void SetBodyRotation(void* body, const Quaternion& rotation) { (void)body, (void)rotation; }
    virtual Vector3 GetBodyVelocity(void* body)
    {
        (void)body;
        return Vector3(0.0f, 0.0f, 0.0f);
    }
    // A pinned body keeps its velocity.
    virtual void SetBodyVelocity(void* body, const Vector3& velocity) { (void)body, (void)velocity; }
    virtual void PinBody(void* body, bool pinned) { (void)body, (void)pinned; }
    virtual bool IsBodyPinned(void* body)
    {
        (void)body;
        return true;
    }
    virtual bool IsBodyInWorld(void* body)
    {
        (void)body;
        return false;
    }
    // exclude: line traces no longer see the body; otherwise they see it again.
    virtual void ExcludeBodyFromTraces(void* body, bool exclude) { (void)body, (void)exclude; }
    // The group byte of the world mesh that owns the body; 0 for other owners.
    virtual int GetBodyActiveGroup(void* body)
    {
        (void)body;
        return 0;
    }
    // 1 with the owner when the body is its owner's physics object, 2 with
    // the owner and the joint for a body of the owner model's ragdoll, else 0.
    virtual int GetBodyInfo(void* body, Entity*& owner, int& joint)
    {
        (void)body, (void)owner, (void)joint;
        return 0;
    }
    // 1 for a fixed barrier body, 2 for a fixed monster barrier, else 0.
    virtual int GetBodyBarrierInfo(void* body)
    {
        (void)body;
        return 0;
    }

    // Tuning values of the physics engine; nothing without one.
    virtual void SetGravity(float gravity) { (void)gravity; }
    virtual void SetBunnyHopAcceleration(float acceleration) { (void)acceleration; }

    // Level meshes and their groups in the World's level physics world;
    // nothing without one. Group numbers are the meshes' group bytes.
    virtual void ActiveMeshGroupEnable(World* world, int group, bool enable)
    {
        (void)world, (void)group, (void)enable;
    }
    virtual void StaticMeshGroupEnable(World* world, int group, bool enable)
    {
        (void)world, (void)group, (void)enable;
    }
    virtual void ActiveMeshGroupStaticMeshEnable(World* world, int group, bool enable)
    {
        (void)world, (void)group, (void)enable;
    }
    virtual void ActiveMeshGroupRecurrentActivationEnable(World* world, int group, bool enable)
    {
        (void)world, (void)group, (void)enable;
    }
    virtual void ActiveMeshGroupActivate(World* world, int group) { (void)world, (void)group; }
    // The flag and the seven values in the entry's argument order.
    virtual void ActiveMeshGroupSetActivationParams(World* world, int group, bool flag, const float values[7])
    {
        (void)world, (void)group, (void)flag, (void)values;
    }
    // The level body of the mesh entity in or out of the simulation.
    virtual void StaticMeshEnable(World* world, Entity* mesh, bool enable) { (void)world, (void)mesh, (void)enable; }
    // A negative distance counts as 0.
    virtual void SetMaxRecursiveActivationDistance(World* world, float distance) { (void)world, (void)distance; }
    // Steps of 1/60 s, one for every whole n below seconds x 60.
    virtual void WarmUp(World* world, float seconds) { (void)world, (void)seconds; }
};
