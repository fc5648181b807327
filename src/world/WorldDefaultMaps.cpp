// Default texture maps of every level mesh, and the end of the late
// vertex-buffer phase. Textures and buffers are a renderer's: on the server
// only the names and scales are kept.
#include "world/World.h"

#include "render/device/RenderDevice.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/Texture.h"
#include "world/WorldHost.h"
#include "world/WorldMesh.h"
#include "world/WorldRender.h"

namespace {

bool HaveRenderer()
{
    return gWorldHost && gWorldHost->HasRenderer();
}

} // namespace

void World::SetDefaultDetailMaps(const String& name, float first, float second)
{
    for (int i = 0; i < meshes.Count(); i++) {
        WorldMesh* mesh = meshes[i];
        if (!mesh) {
            continue;
        }
        mesh->detailMap.scaleU = first;
        mesh->detailMap.scaleV = second;
        if (!mesh->detailMap.name.EqualsNoCase(name)) {
            mesh->SetMapName(8, name);
            mesh->ReloadTextures();
        }
    }
}

void World::SetDefaultCubeMaps(const String& name)
{
    // Cube maps only ever reach a renderer's textures.
    MaterialSystem* materialSystem = HostMaterialSystem();
    RenderDevice* device = HostRenderDevice();
    if (!materialSystem || !device) {
        return;
    }
    if (reflectionTarget && device->capabilityLevel == 1) {
        if (defaultCubeMap) {
            materialSystem->ReleaseTexture(defaultCubeMap, false);
            defaultCubeMap = nullptr;
        }
        if (name.Length() > 0) {
            defaultCubeMap = materialSystem->LoadSingleTexture(name, 0, 0);
        }
        return;
    }
    for (int i = 0; i < meshes.Count(); i++) {
        if (WorldMesh* mesh = meshes[i]) {
            mesh->SetMapName(4, name);
            mesh->ReloadTextures();
        }
    }
}

void World::SetDefaultNormalMaps(const String& name)
{
    for (int i = 0; i < meshes.Count(); i++) {
        if (WorldMesh* mesh = meshes[i]) {
            mesh->SetMapName(2, name);
            mesh->ReloadTextures();
        }
    }
}

void World::LateVBsEnd()
{
    // The meshes waiting for their buffers are built by a renderer; without
    // one they keep waiting (there is nothing to build them with).
    if (!HaveRenderer()) {
        return;
    }
    if (MaterialSystem* materialSystem = HostMaterialSystem()) {
        materialSystem->PreloadTextures();
    }
    RenderDevice* device = HostRenderDevice();
    for (int i = 0; i < lateMeshes.Count() && device; i++) {
        // A mesh destroyed since it was queued has left the pointer map.
        const int* slot = entitySlots.Find(lateMeshes[i]);
        if (slot && *slot >= 0) {
            lateMeshes[i]->Validate(device);
        }
    }
    lateMeshes.Reset(0);
}
