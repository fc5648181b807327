/*
 * Loads animated meshes from model packages and caches each under its name and scale, owning them
 * until Clear or destruction. It also hands out shadow-map slots, tracked by an in-use bit per
 * slot.
 */
#include "models/MeshManager.h"

#include "core/Package.h"
#include "models/AnimatedMeshMatPal.h"

LogFile gMeshLog;

MeshManager::MeshManager()
{
    RegisterAnimatedMeshClasses();
    gMeshLog.Open("Mesh.log");
}

MeshManager::~MeshManager()
{
    Clear();
}

String MeshManager::MakeKey(const char* name, float scale)
{
    return Format("%s|%.2f", name ? name : "", static_cast<double>(scale));
}

AnimatedMesh* MeshManager::GetMesh(const char* name, float scale)
{
    if (!name)
        return nullptr;
    const String key = MakeKey(name, scale);
    // A repeat request with the same name and the same scale to two decimals returns the cached
    // mesh.
    if (AnimatedMesh** found = cache.Find(key))
        return *found;

    AnimatedMesh* mesh = nullptr;
    {
        Package package(String("../Data/Models/") + name + ".dhmdl");
        Object* object = package.GetObjectCount() >= 1 ? package.LoadObject(0, "AnimatedMeshMatPal") : nullptr;
        if (object) {
            package.DetachObject(object);
            object->package = nullptr;
            mesh = static_cast<AnimatedMesh*>(object);
            if (mesh->IsBroken()) {
                delete mesh;
                mesh = nullptr;
            }
        }
    }
    if (!mesh) {
        gMeshLog.Printf("!!! BUG BUG BUG !!!! Loading skinned mesh %s (scale:%.2f)\n", name,
                        static_cast<double>(scale));
        return nullptr;
    }
    mesh->Init(scale, name);
    *cache.Set(key) = mesh;
    // meshes holds the same pointers as the cache, so Clear deletes each exactly once.
    meshes.Push(mesh);
    return mesh;
}

void MeshManager::Clear()
{
    for (int i = 0; i < meshes.Count(); i++)
        delete meshes[i];
    meshes.Reset(0);
    cache.Clear();
}

void MeshManager::SetShadowSlots(int size, int count)
{
    shadowMapSize = size;
    shadowSlots.Resize(count > 0 ? count : 0);
}

Texture* MeshManager::AllocShadowSlot()
{
    // Returns the first free slot's target and marks the slot used; that target is null until
    // CreateShadowTargets has run.
    for (int i = 0; i < shadowSlots.Count(); i++) {
        if (!(shadowSlots[i].flags & 1)) {
            shadowSlots[i].flags |= 1;
            return shadowSlots[i].target;
        }
    }
    return nullptr;
}

void MeshManager::FreeShadowSlot(Texture* target)
{
    for (int i = 0; i < shadowSlots.Count(); i++) {
        if (shadowSlots[i].target == target) {
            shadowSlots[i].flags &= static_cast<uint8_t>(~1u);
            return;
        }
    }
}
