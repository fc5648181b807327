/*
 * Keeps one MeshManager per World in a map, made on first request and dropped when the World
 * clears its mesh cache, and implements the World's model hooks on top of it: creating Models,
 * shadow targets and joint queries. InstallModelHooks points gModelHooks at the single static link
 * object.
 */
#include "models/ModelLink.h"

#include "models/MeshManager.h"
#include "models/Model.h"

#include <map>
#include <memory>

namespace {

std::map<World*, std::unique_ptr<MeshManager>>& Managers()
{
    // A function-local static, so the map exists on first call whatever the order of static
    // initialisation.
    static std::map<World*, std::unique_ptr<MeshManager>> managers;
    return managers;
}

ModelLink gModelLink;

} // namespace

MeshManager* GetMeshManager(World* world)
{
    if (!world)
        return nullptr;
    // operator[] inserts an empty slot for a World not yet seen, and that slot is filled on the
    // next line.
    std::unique_ptr<MeshManager>& slot = Managers()[world];
    if (!slot)
        slot = std::make_unique<MeshManager>();
    return slot.get();
}

MeshManager* FindMeshManager(World* world)
{
    auto it = Managers().find(world);
    return it == Managers().end() ? nullptr : it->second.get();
}

Entity* ModelLink::CreateModel(World& world, const char* fileName, float scale)
{
    // The file name is set before SetMesh. On failure the Model is deleted and null is returned,
    // so a caller gets a Model only when it has a mesh.
    Model* model = new Model();
    model->fileName = String(fileName ? fileName : "");
    if (!model->SetMesh(fileName, scale, GetMeshManager(&world))) {
        delete model;
        return nullptr;
    }
    return model;
}

void ModelLink::ClearMeshCache(World& world)
{
    // The World releases its level here and on its destruction; meshes are
    // not shared between levels, so its manager goes with them.
    Managers().erase(&world);
}

Matrix4 ModelLink::GetJointMatrix(Entity* model, int joint)
{
    if (!model || model->type != ENTITY_MODEL)
        return Matrix4::Identity();
    return static_cast<Model*>(model)->GetJointMatrix(joint);
}

void ModelLink::CreateShadowTargets(World& world, RenderDevice* device)
{
    if (device)
        GetMeshManager(&world)->CreateShadowTargets(device);
}

void ModelLink::ReleaseShadowTargets(World& world, RenderDevice* device)
{
    // Find, not Get, so that releasing never creates a manager for a World that has none.
    MeshManager* manager = FindMeshManager(&world);
    if (device && manager)
        manager->ReleaseShadowTargets(device);
}

bool ModelLink::GetRagdollRootPosition(Entity* model, Vector3& out)
{
    if (!model || model->type != ENTITY_MODEL)
        return false;
    Model* m = static_cast<Model*>(model);
    if (!m->IsRagdoll() || m->rootJoint < 0)
        return false;
    out = m->GetJointMatrix(m->rootJoint).GetTranslation();
    return true;
}

void InstallModelHooks()
{
    gModelHooks = &gModelLink;
}
