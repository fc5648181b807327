/*
 * A fog or light volume is a copy of a level mesh, retyped and drawn in its own pass.
 * CreateRenderData builds its vertex and index buffers, group textures and two volume materials.
 * It holds the render-invalid flag while it works and clears the flag only at the end.
 * ReleaseRenderData undoes this only when that flag is clear. RemoveMesh keeps the two mesh lists
 * free of a mesh that is going away.
 */
#include "world/FogVolume.h"

#include "render/device/RenderDevice.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/Texture.h"

FogVolume::FogVolume(const WorldMesh& source, int k) : WorldMesh(), kind(k) {
    // The colour is packed as white with zero alpha.
    colour.SetPacked(0x00FFFFFFu);
    WorldMesh::Clone(this, &source);
    type = ENTITY_FOGVOLUME;
    // NOCLIP is added to whatever flags the clone left, not set over them.
    flags |= MESH_FLAG_NOCLIP;
    renderPass = 5;
}

void FogVolume::RemoveMesh(Entity* mesh) {
    // The walk goes backwards, so RemoveAt never makes it skip an adjacent duplicate, and every
    // copy goes.
    for (int i = staticMeshes.Count() - 1; i >= 0; i--) {
        if (staticMeshes[i] == mesh) {
            staticMeshes.RemoveAt(i);
        }
    }
    for (int i = entities.Count() - 1; i >= 0; i--) {
        if (entities[i] == mesh) {
            entities.RemoveAt(i);
        }
    }
}

void FogVolume::CreateRenderData(void* device, void* materialSystem, const char* textureDir) {
    RenderDevice* dev = static_cast<RenderDevice*>(device);
    MaterialSystem* ms = static_cast<MaterialSystem*>(materialSystem);
    if (!dev || !ms) {
        return;
    }
    // Bit 31 marks the build in progress; a build the device refuses keeps it,
    // and the release then leaves buffers and textures alone.
    flags |= MESH_FLAG_RENDERINVALID;
    // The local box takes the world box even when the build stops early at empty geometry.
    localBox = worldBox;
    // Empty geometry returns with the invalid flag still set, so a later release does nothing.
    if (vertices.Count() == 0 || indices.Count() == 0) {
        return;
    }
    // The vertex format word depends on MESH_FLAG_NTU.
    uint32_t vb = dev->CreateDynamicVertexBuffer(&vertices[0], (flags & MESH_FLAG_NTU) ? 0x10A : 0x206,
                                                 vertices.Count(), sizeof(MeshVertex));
    if (vb == RenderDevice::kNoHandle) {
        return;
    }
    deviceBuffers[0] = static_cast<int32_t>(vb);
    // Indices go through the same dynamic-buffer call, tagged as 16-bit, with one uint16_t each.
    uint32_t ib = dev->CreateDynamicVertexBuffer(&indices[0], RenderDevice::kIndexBuffer16, indices.Count(),
                                                 sizeof(uint16_t));
    // A refused index buffer returns with the flag still set, like every other early return here.
    if (ib == RenderDevice::kNoHandle) {
        return;
    }
    deviceBuffers[2] = static_cast<int32_t>(ib);
    primitiveType = 1;
    // A null folder gives an empty prefix, so texture names are loaded as they stand.
    const String prefix(textureDir ? textureDir : "");
    for (int i = 0; i < groups.Count(); i++) {
        MaterialGroup& g = groups[i];
        // An empty name or "notex" gets the shared default texture, which the release step skips.
        if (g.textureName.Length() == 0 || g.textureName == String("notex")) {
            g.textures[0] = ms->GetDefaultTexture();
        } else {
            g.textures[0] = ms->LoadTexture(prefix + g.textureName, 0, 0);
        }
    }
    backMaterial = ms->GetOrCreateMaterial("volback");
    // Kind 0 takes the light front material; any other kind takes the fog one.
    frontMaterial = ms->GetOrCreateMaterial(kind == 0 ? "vollightfront" : "volfogfront");
    flags &= ~MESH_FLAG_RENDERINVALID;
}

void FogVolume::ReleaseRenderData(void* device, void* materialSystem) {
    RenderDevice* dev = static_cast<RenderDevice*>(device);
    MaterialSystem* ms = static_cast<MaterialSystem*>(materialSystem);
    // A set flag means no build finished, so nothing is released.
    if (flags & MESH_FLAG_RENDERINVALID) {
        return;
    }
    ReleaseDeviceBuffers(dev);
    if (!ms) {
        return;
    }
    for (int i = 0; i < groups.Count(); i++) {
        Texture*& t = groups[i].textures[0];
        // The shared default texture is never released, but the slot is nulled in every case.
        if (t && t != ms->GetDefaultTexture()) {
            ms->ReleaseTexture(t, false);
        }
        t = nullptr;
    }
    // Each material is released once and nulled, so a second call leaves both alone.
    for (Material** m : {&backMaterial, &frontMaterial}) {
        if (*m) {
            ms->ReleaseMaterial(*m);
            *m = nullptr;
        }
    }
}
