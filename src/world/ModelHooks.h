#pragma once

class World;
class Entity;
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
};

extern ModelHooks* gModelHooks;
