#pragma once

class World;
class Entity;
class RenderDevice;
class Matrix4;
class Vector3;

// Models (animated meshes and their cache) live in their own unit; the entity
// factory and the World's release reach them through gModelHooks.
class ModelHooks {
public:
    virtual ~ModelHooks() = default;
    // A new Model with Model::SetMesh(fileName, scale, the World's mesh
    // manager) done; null (nothing left behind) when the model cannot load.
    virtual Entity* CreateModel(World& world, const char* fileName, float scale) = 0;
    // MeshManager::Clear of the World's skinned-mesh cache.
    virtual void ClearMeshCache(World& world) = 0;
    // The shadow-map targets of the World's skinned-mesh manager; drawing
    // only (a client World's start and release).
    virtual void CreateShadowTargets(World& world, RenderDevice* device) { (void)world, (void)device; }
    virtual void ReleaseShadowTargets(World& world, RenderDevice* device) { (void)world, (void)device; }
    // Model::GetJointMatrix of a model entity: the joint's world matrix, the
    // identity for an index out of range.
    virtual Matrix4 GetJointMatrix(Entity* model, int joint) = 0;
    // For a Model lying as a ragdoll that has a joint named "root": that
    // joint's translation (true); false for any other entity.
    virtual bool GetRagdollRootPosition(Entity* model, Vector3& out)
    {
        (void)model, (void)out;
        return false;
    }

    // The gib side of World::MakeGib. The scale the model's mesh was loaded
    // at (1.0 for anything that is no Model with a mesh).
    virtual float GetMeshScale(Entity* model)
    {
        (void)model;
        return 1.0f;
    }
    // The named joint's body velocities while the model's ragdoll is active;
    // false (velocities untouched) otherwise.
    virtual bool GetGibJointVelocities(Entity* model, const char* jointName, Vector3& linear, Vector3& angular)
    {
        (void)model, (void)jointName, (void)linear, (void)angular;
        return false;
    }
    // The gib takes the model's pose and lies as a ragdoll from now on.
    virtual void TakePoseForGib(Entity* model, Entity* gib) { (void)model, (void)gib; }
    // Sets the gib's ragdoll going with the velocities; false when the gib
    // has no ragdoll holder.
    virtual bool EnableGibRagdoll(Entity* gib, int argument, const Vector3& linear, const Vector3& angular)
    {
        (void)gib, (void)argument, (void)linear, (void)angular;
        return false;
    }
};

extern ModelHooks* gModelHooks;
