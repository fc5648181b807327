// The textures of a world mesh: loaded and released by the bits of its map
// flags, so that changing one map name reloads only that map.
#include "world/WorldMesh.h"

#include "render/device/RenderDevice.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/Texture.h"
#include "world/World.h"
#include "world/WorldRender.h"

#include <cstring>

namespace {

// Texture flag of the frames of an animation.
const uint32_t kAnimatedTexture = 0x2000;
// Extra words handed through to the device with each kind of map.
const uint32_t kDetailOption = 8;
const uint32_t kLightmapOption = 3;
const uint32_t kMeshTextureOption = 2;

// True only for a non-empty string whose first character is not NUL.
bool HasName(const String& s) {
    return s.Size() > 0 && s.c_str()[0] != '\0';
}

// The directory is prefixed to the name; passing an empty dir loads by name alone.
Texture* LoadMap(MaterialSystem* ms, const String& dir, const String& name, uint32_t option) {
    return ms->LoadTexture((dir + name).Text(), 0, option);
}

// The material system's fallbacks are handed out without a reference, so
// they are never released.
void Release(MaterialSystem* ms, Texture*& texture) {
    // The slot is cleared in every case, so releasing it twice does nothing the second time.
    if (texture && texture != ms->GetDefaultTexture() && texture != ms->GetDefaultGlowTexture()) {
        ms->ReleaseTexture(texture, false);
    }
    texture = nullptr;
}

bool PerPixelSpecular(const World* world, const RenderDevice* device) {
    // Needs the world's per-pixel flag and a device above level 4.
    return world && world->dynamicLightsPerPixel && device && device->capabilityLevel > 4;
}

} // namespace

// Loads only maps whose mapFlags bit is set and which have a name. It then clears mapFlags, so a
// repeat call loads nothing until bits are set again. Normal, cube and detail maps load without
// the level directory.
void WorldMesh::LoadTextures(RenderDevice* device, MaterialSystem* ms, const char* textureDir) {
    if (!ms) {
        return;
    }
    const String dir(textureDir ? textureDir : "");
    const String none("");
    if ((mapFlags & MAP_NORMAL) && HasName(normalMapName)) {
        mapTextures[1] = LoadMap(ms, none, normalMapName, 0);
    }
    if ((mapFlags & MAP_CUBE) && HasName(cubeMapName)) {
        mapTextures[2] = ms->LoadSingleTexture(cubeMapName.Text(), 0, 0);
    }
    if ((mapFlags & MAP_DETAIL) && HasName(detailMap.name)) {
        detailMap.texture = LoadMap(ms, none, detailMap.name, kDetailOption);
    }
    if ((mapFlags & MAP_LIGHTMAP) && HasName(lightmap.name)) {
        lightmap.texture = LoadMap(ms, dir, lightmap.name, (flags & MESH_FLAG_LIGHTMAPPED) ? kLightmapOption : 0);
    }
    if ((mapFlags & MAP_MESH_TEXTURE) && HasName(textureName) && !(flags & MESH_FLAG_NTU)) {
        Texture* t = LoadMap(ms, dir, textureName, kMeshTextureOption);
        // The default texture is swapped for the glow default; Release skips both.
        if (t == ms->GetDefaultTexture()) {
            t = ms->GetDefaultGlowTexture();
        }
        mapTextures[0] = t;
        if (t && (t->flags & kAnimatedTexture)) {
            ms->AnimateTexture((dir + textureName).Text(), 2.0f);
        }
    }
    if (mapFlags & MAP_GROUP_TEXTURES) {
        bool anyAdditive = false;
        for (int i = 0; i < groups.Count(); i++) {
            MaterialGroup& g = groups[i];
            // The specular slot is cleared on each load so the fallback below can fill it.
            g.textures[2] = nullptr;
            // A notex group gets the default texture and skips the additive and specular lookups.
            if (g.textureName == String("notex")) {
                g.textures[0] = ms->GetDefaultTexture();
                continue;
            }
            g.textures[0] = LoadMap(ms, dir, g.textureName, 0);
            const String additive = g.textureName + "_add";
            if (ms->TextureFileExists(additive.Text())) {
                g.textures[1] = LoadMap(ms, none, additive, 0);
                anyAdditive = true;
            }
            const String specular = g.textureName + "_s";
            if (PerPixelSpecular(world, device) && ms->TextureFileExists(specular.Text())) {
                g.textures[2] = LoadMap(ms, none, specular, 0);
            }
        }
        // If any group has an additive texture, groups without one borrow the mesh texture. Groups
        // lacking a specular texture reuse their base texture.
        for (int i = 0; i < groups.Count(); i++) {
            MaterialGroup& g = groups[i];
            if (anyAdditive && !g.textures[1]) {
                g.textures[1] = mapTextures[0];
            }
            if (!g.textures[2]) {
                g.textures[2] = g.textures[0];
            }
        }
    }
    if (mapFlags & MAP_GROUP_LAYERS) {
        for (int i = 0; i < groups.Count(); i++) {
            TextureRef& layer = groups[i].layers[1];
            if (HasName(layer.name)) {
                layer.texture = LoadMap(ms, dir, layer.name, 0);
            }
        }
    }
    mapFlags = 0;
}

void WorldMesh::ReleaseTextures(RenderDevice* device, MaterialSystem* ms) {
    (void)device;
    if (!ms) {
        return;
    }
    // Borrowed pointers are cleared before the release loop so that each shared texture is
    // released only once.
    if (mapFlags & MAP_GROUP_TEXTURES) {
        for (int i = 0; i < groups.Count(); i++) {
            MaterialGroup& g = groups[i];
            if (g.textures[2] == g.textures[0]) {
                g.textures[2] = nullptr;
            }
            // An additive texture borrowed from the mesh texture is that
            // texture's reference, released with it below.
            if (g.textures[1] == mapTextures[0]) {
                g.textures[1] = nullptr;
            }
            for (Texture*& t : g.textures) {
                Release(ms, t);
            }
        }
    }
    if (mapFlags & MAP_GROUP_LAYERS) {
        for (int i = 0; i < groups.Count(); i++) {
            Release(ms, groups[i].layers[1].texture);
        }
    }
    if (mapFlags & MAP_MESH_TEXTURE) {
        Release(ms, mapTextures[0]);
    }
    if (mapFlags & MAP_NORMAL) {
        Release(ms, mapTextures[1]);
    }
    if (mapFlags & MAP_DETAIL) {
        Release(ms, detailMap.texture);
    }
    if (mapFlags & MAP_CUBE) {
        Release(ms, mapTextures[2]);
    }
    if (mapFlags & MAP_LIGHTMAP) {
        Release(ms, lightmap.texture);
    }
}

// Release and load use the same mapFlags bits, so only the maps flagged since the last load are
// reloaded. The level directory is used only when the world has a level name.
void WorldMesh::ReloadTextures() {
    MaterialSystem* ms = HostMaterialSystem();
    if (!ms) {
        return;
    }
    String dir("");
    if (world && world->levelName.Length() > 0) {
        dir = world->LevelDirectory();
    }
    RenderDevice* device = HostRenderDevice();
    ReleaseTextures(device, ms);
    LoadTextures(device, ms, dir.Text());
}

// Unlit meshes ignore this. For TU2 meshes, lightingMode becomes 1 with a specular light, level 5
// or above and per-pixel lighting; otherwise it becomes 2.
void WorldMesh::SetSpecular(float power) {
    MaterialSystem* ms = HostMaterialSystem();
    if (!ms || (flags & MESH_FLAG_UNLIT)) {
        return;
    }
    RenderDevice* device = HostRenderDevice();
    const int level = device ? device->capabilityLevel : 0;
    const bool perPixel = world && world->dynamicLightsPerPixel;
    if (!(flags & MESH_FLAG_NTU)) {
        const bool hasLight = specularLights[0] || specularLights[1];
        lightingMode = (hasLight && level >= 5 && perPixel) ? 1 : 2;
    }
    specularPower = power;
    if (PerPixelSpecular(world, device)) {
        for (int i = 0; i < groups.Count(); i++) {
            MaterialGroup& g = groups[i];
            // A slot holding the base texture as its fallback is not released, only cleared.
            if (g.textures[2] && g.textures[2] != g.textures[0]) {
                Release(ms, g.textures[2]);
            }
            g.textures[2] = nullptr;
            const String specular = g.textureName + "_s";
            if (ms->TextureFileExists(specular.Text())) {
                // Loads by name without the level directory; a missing texture falls back to the
                // base.
                g.textures[2] = ms->LoadTexture(specular.Text(), 0, 0);
            }
            if (!g.textures[2]) {
                g.textures[2] = g.textures[0];
            }
        }
        return;
    }
    for (int i = 0; i < groups.Count(); i++) {
        MaterialGroup& g = groups[i];
        // Only a texture whose file name contains "_s." is released; a base-texture fallback
        // stays.
        if (g.textures[2] && g.textures[2] != g.textures[0] && std::strstr(g.textures[2]->fileName.Text(), "_s.")) {
            Release(ms, g.textures[2]);
        }
    }
}
