#pragma once

#include "core/Array.h"
#include "core/HashMap.h"
#include "core/LogFile.h"
#include "core/String.h"

#include <cstdint>

class AnimatedMesh;
class RenderDevice;
class Texture;

struct ShadowSlot {
    uint8_t flags = 0;          // bit 0: in use
    Texture* target = nullptr;  // render target; only with a renderer
};

// Loads the animated meshes of model files on demand and keeps one per model
// name and scale for the life of the level.
class MeshManager {
public:
    MeshManager();
    MeshManager(const MeshManager&) = delete;
    MeshManager& operator=(const MeshManager&) = delete;
    ~MeshManager();

    // The cache key: the name and the scale printed with "%.2f", with a
    // separator the scale text never holds, so that a name ending in digits
    // cannot meet another name's scale.
    static String MakeKey(const char* name, float scale);

    // The cached or newly loaded mesh; null when the model file is missing,
    // unreadable or broken (nothing is cached then).
    AnimatedMesh* GetMesh(const char* name, float scale);
    void Clear();
    int MeshCount() const { return meshes.Count(); }

    void SetShadowSlots(int size, int count);
    Texture* AllocShadowSlot();
    void FreeShadowSlot(Texture* target);
    // The slots' render targets and the extra one; drawing only.
    void CreateShadowTargets(RenderDevice* device);
    void ReleaseShadowTargets(RenderDevice* device);

    int32_t shadowMapSize = 128;
    Array<ShadowSlot> shadowSlots;
    Texture* extraShadowTarget = nullptr;

private:
    HashMap<String, AnimatedMesh*, 16> cache;
    Array<AnimatedMesh*> meshes;   // every mesh in the cache, for deletion
};

extern LogFile gMeshLog;
