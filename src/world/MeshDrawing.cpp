// Drawing a mesh's groups through a material, and what a mesh hands back to
// the render device when it goes.
#include "world/Mesh.h"

#include "render/device/RenderDevice.h"
#include "render/materials/Material.h"
#include "render/materials/Texture.h"
#include "world/WorldRender.h"

namespace {

// Parameters 0 to 8 (the textures) and 11 to 13 (the animations).
const uint32_t kMeshParameterMask = 0x39FF;

// Maps the reference's offset to pan, its scale to tile and animValue to rotation.
TextureAnimParams AnimOf(const TextureRef& ref) {
    TextureAnimParams anim;
    anim.panU = ref.offsetU;
    anim.panV = ref.offsetV;
    anim.tileU = ref.scaleU;
    anim.tileV = ref.scaleV;
    anim.rotation = ref.animValue;
    return anim;
}

} // namespace

// When no host device exists, nothing is released and the handles stay as they are.
Mesh::~Mesh() {
    ReleaseDeviceBuffers(HostRenderDevice());
}

// Gathers the live handles so that a single call releases them all. Every slot is reset to -1, so
// a second call releases nothing.
void Mesh::ReleaseDeviceBuffers(RenderDevice* device) {
    if (!device) {
        return;
    }
    uint32_t handles[3];
    int count = 0;
    for (int32_t& buffer : deviceBuffers.handles) {
        if (buffer != -1) {
            handles[count++] = static_cast<uint32_t>(buffer);
        }
        buffer = -1;
    }
    if (count > 0) {
        device->ReleaseResources(RenderDevice::kBuffers, handles, count);
    }
}

void Mesh::SetTextures(Material* material) {
    RenderDevice* device = HostRenderDevice();
    if (!device || !material) {
        return;
    }
    for (int p = 0; p < material->passCount; p++) {
        MaterialPass& pass = material->passes[p];
        pass.Apply();
        for (int i = 0; i < groups.Count(); i++) {
            const MaterialGroup& g = groups[i];
            // The nine textures are listed in the order of parameters 0 to 8 in the mask. Missing
            // textures stay null.
            Texture* textures[9] = {g.textures[0],   lightmap.texture,       mapTextures[1],
                                    detailMap.texture, mapTextures[2],       g.layers[0].texture,
                                    g.layers[1].texture, g.textures[1],      g.textures[2]};
            const TextureAnimParams blend = AnimOf(g.layers[0]);
            const TextureAnimParams alpha = AnimOf(g.layers[1]);
            const TextureAnimParams detail = AnimOf(detailMap);
            // The three animations are passed in the order blend layer, alpha layer, then detail
            // map.
            const TextureAnimParams* anims[3] = {&blend, &alpha, &detail};
            MaterialParams params;
            params.SetMasked(kMeshParameterMask, textures, anims);
            pass.ApplyStages(params);
            // One draw per group per pass, so a material with 2 passes on a mesh with 3 groups
            // makes 6 draws. Each draw is limited to the group's vertex range.
            device->DrawPrimitive(primitiveType, static_cast<int>(g.firstIndex), static_cast<int>(g.primitiveCount),
                                  static_cast<int>(g.minVertex), static_cast<int>(g.vertexCount), 0);
        }
    }
}

void Mesh::SetTexturesPriority(int priority) {
    RenderDevice* device = HostRenderDevice();
    if (!device) {
        return;
    }
    for (int i = 0; i < groups.Count(); i++) {
        // Only each group's base texture is touched; the additive and specular textures are not.
        if (groups[i].textures[0]) {
            device->SetTexturePriority(groups[i].textures[0], priority);
        }
    }
    // These are the mesh texture, normal map and cube map. The lightmap and detail map textures
    // are not touched.
    for (Texture* t : mapTextures) {
        if (t) {
            device->SetTexturePriority(t, priority);
        }
    }
}
