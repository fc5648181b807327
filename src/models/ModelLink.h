#pragma once

#include "world/ModelHooks.h"

class MeshManager;
class World;

// The World's road to Models: the entity factory's type 4, the skinned-mesh
// cache of each World and joint queries of attached entities.
class ModelLink : public ModelHooks {
public:
    Entity* CreateModel(World& world, const char* fileName, float scale) override;
    void ClearMeshCache(World& world) override;
    void CreateShadowTargets(World& world, RenderDevice* device) override;
    void ReleaseShadowTargets(World& world, RenderDevice* device) override;
    Matrix4 GetJointMatrix(Entity* model, int joint) override;
    bool GetRagdollRootPosition(Entity* model, Vector3& out) override;
    float GetMeshScale(Entity* model) override;
    bool GetGibJointVelocities(Entity* model, const char* jointName, Vector3& linear, Vector3& angular) override;
    void TakePoseForGib(Entity* model, Entity* gib) override;
    bool EnableGibRagdoll(Entity* gib, int argument, const Vector3& linear, const Vector3& angular) override;
};

// Installs the link in gModelHooks; start-up calls it once.
void InstallModelHooks();

// The skinned-mesh manager of a World, made on first use; each World has one
// until it releases its level.
MeshManager* GetMeshManager(World* world);
// The manager of a World if it has one, else null.
MeshManager* FindMeshManager(World* world);
