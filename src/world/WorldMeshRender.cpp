// How a world mesh draws itself each frame: which pass it takes and what
// that pass hands to the render device.
#include "world/WorldMesh.h"

#include "math/ColorARGB.h"
#include "math/Vector4.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderState.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialSystem.h"
#include "world/Camera.h"
#include "world/Environment.h"
#include "world/Light.h"
#include "world/World.h"
#include "world/WorldRender.h"

#include <cmath>

namespace {

// Bits of the pass mask.
const int kPassMeshes = 0x10;
const int kPassDebugLines = 0x40;
const int kPassVolume = 0x20000000;
const int kPassNonOpaque = 0x40000000;
// This is the top bit, so it is cast back to uint32_t wherever it is tested against the mask.
const int kPassOpaque = static_cast<int>(0x80000000u);
const uint32_t kDebugRed = 0xFF0000;

// Returns false for a null material as well as for one with no passes.
bool HasPasses(const Material* m) {
    return m && m->passCount > 0;
}

int Level(const RenderDevice* device) {
    return device->capabilityLevel;
}

} // namespace

// Stream 0 is always bound. Stream 1 is added only when asked for and when it was created; an NTU
// mesh without tangents keeps -1 there and binds one stream. Slot 2 is the index buffer.
void WorldMesh::BindBuffers(RenderDevice* device, bool withSecondStream) {
    const uint32_t streams[2] = {static_cast<uint32_t>(deviceBuffers[0]), static_cast<uint32_t>(deviceBuffers[1])};
    const int count = withSecondStream && deviceBuffers[1] != -1 ? 2 : 1;
    device->SetVertexBuffer(streams, count, static_cast<uint32_t>(deviceBuffers[2]), 0);
}

// Only binds the material's textures through SetTextures; no draw call is made here.
void WorldMesh::DrawGroups(RenderDevice* device, Material* material) {
    (void)device;
    SetTextures(material);
}

void WorldMesh::Render(void* devicePointer, int passFlags) {
    RenderDevice* device = static_cast<RenderDevice*>(devicePointer);
    const uint32_t mask = static_cast<uint32_t>(passFlags);
    // Does nothing for a null device, a mesh whose buffers failed Validate, or a mask without the
    // mesh bit.
    if (!device || (flags & MESH_FLAG_RENDERINVALID) || !(mask & kPassMeshes)) {
        return;
    }
    // In the opaque debug pass the mesh draws only its outline in red.
    if ((mask & kPassDebugLines) && (mask & static_cast<uint32_t>(kPassOpaque))) {
        DrawMeshDebugLines(device, *this, (flags & MESH_FLAG_MOVABLE) ? &matrix : nullptr, kDebugRed);
        return;
    }
    const Matrix4& world4 = (flags & MESH_FLAG_MOVABLE) ? matrix : gIdentityMatrix;
    device->SetWorldTransform(&world4);
    Renderer* renderer = HostRenderer();
    Camera* camera = RendererCamera(renderer);
    // Register 0 holds world times view-projection, or the world matrix alone when there is no
    // camera.
    SetVertexMatrix(device, 0, camera ? world4 * camera->viewProjection : world4);
    BindBuffers(device, false);

    if (mask & kPassVolume) {
        DrawGroups(device, materials[MESH_MATERIAL_VOLUME]);
        return;
    }

    // Fading out: the blend materials carry the alpha.
    Material* blend = materials[MESH_MATERIAL_BLEND];
    Material* blendDetail = materials[MESH_MATERIAL_BLEND_DETAIL];
    bool fading = false;
    if (HasPasses(blend)) {
        int alpha = 255;
        // A timeToDie of -1 means no fade. Otherwise alpha is the remaining share of fadeOutTime,
        // for example 0.5 of 2 seconds gives 0.25 × 255 = 63, and a negative time clamps to 0.
        if (timeToDie != -1.0f && timeToDie < fadeOutTime) {
            alpha = static_cast<int>(timeToDie / fadeOutTime * 255.0f);
            if (alpha < 0) {
                alpha = 0;
            }
            fading = true;
        }
        // Both blend materials are set even when not fading, then to 255.
        SetMaterialAlpha(blend, alpha);
        SetMaterialAlpha(blendDetail, alpha);
    }
    Material* detail = materials[MESH_MATERIAL_DETAIL];
    // The detail material needs its material, a detail map name, a camera, and a mesh nearer than
    // the camera's detail distance.
    const bool useDetail = detail && detailMap.name.Length() > 0 && camera &&
                           cameraDistance < camera->detailTextureDistance;
    Material* chosen;
    if (fading) {
        chosen = useDetail ? blendDetail : blend;
        // A fading mesh moves to renderPass 4, which can draw only in the non-opaque pass.
        renderPass = 4;
    } else {
        chosen = useDetail ? detail : materials[MESH_MATERIAL_MAIN];
    }

    // renderPass 1 draws in the opaque pass; any other value draws in the non-opaque pass.
    const bool drawNow = ((mask & static_cast<uint32_t>(kPassOpaque)) && renderPass == 1) ||
                         ((mask & kPassNonOpaque) && renderPass != 1);
    const bool perPixel = world && world->dynamicLightsPerPixel;
    const bool hasSpecular = specularLights[0] || specularLights[1];
    if (drawNow) {
        // The branches are tried in order: custom water, then NTU, water or teleporter,
        // lightmapped, and finally the fallback.
        if (customWater) {
            Environment* env = lighting.environment;
            // The environment's water is used only with an environment and either a water material
            // or a world allowing reflection (value 1).
            const bool envWater =
                env && (waterMaterial || (world && world->allowWaterReflection == 1));
            WaterPass(device, envWater ? WaterConstantsOf(env->water) : WaterConstantsOf(WorldWater()));
        } else if (flags & MESH_FLAG_NTU) {
            VertexLitPass(device, chosen);
        } else if (Level(device) != 1 && (flags & (MESH_FLAG_WATER | MESH_FLAG_TELEPORTER))) {
            WaterPass(device, WaterConstantsOf(WorldWater()));
        } else if (Level(device) != 1 && (flags & MESH_FLAG_LIGHTMAPPED)) {
            if (perPixel && hasSpecular) {
                GlossPass(device);
            } else {
                DrawGroups(device, materials[MESH_MATERIAL_MAIN]);
            }
        } else {
            BindBuffers(device, true);
            if (Level(device) == 1) {
                // On level 1 the world's default fog wraps this draw, and a disabled copy of it is
                // set afterwards.
                const FogParams* fog = world ? &world->defaultEnvironment.fog : nullptr;
                if (fog) {
                    device->SetFog(fog);
                }
                DrawGroups(device, materials[MESH_MATERIAL_MAIN]);
                if (fog) {
                    const FogParams off = FogParams::CopyDisabled(*fog);
                    device->SetFog(&off);
                }
            } else if (perPixel && hasSpecular) {
                GlossPass(device);
            } else {
                DrawGroups(device, chosen);
            }
        }
    }
    // Runs apart from drawNow: any non-water mesh with lights adds them in the non-opaque pass.
    if (!(flags & MESH_FLAG_WATER) && (mask & kPassNonOpaque) && lightCount > 0) {
        DrawEntityLights(device);
    }
}

// Looks at no more than the first four lights and skips both specular lights. On per-pixel devices
// above level 5, point lights are batched and other lights get a pass each. Otherwise a light gets
// its own pass if it is a point light under per-pixel lighting, or if it is dynamic and the mode
// is nonzero, it is a projector, or it is marked important.
void WorldMesh::DrawEntityLights(RenderDevice* device) {
    const bool perPixel = world && world->dynamicLightsPerPixel;
    const int mode = world ? world->dynamicLightsMode : 0;
    // Four slots match the loop bound, so batched never exceeds four.
    Light* batch[4];
    int batched = 0;
    for (int i = 0; i < lightCount && i < 4; i++) {
        Light* light = lights[i];
        if (!light || light == specularLights[0] || light == specularLights[1]) {
            continue;
        }
        const bool dynamic = (light->flags & LIGHT_FLAG_DYNAMIC) != 0;
        const bool marked = light->important != 0;
        if (perPixel && Level(device) > 5) {
            if (dynamic && mode == 0 && !marked) {
                continue;
            }
            if (light->lightType == LIGHT_POINT) {
                batch[batched++] = light;
            } else {
                LightPass(device, light);
            }
        } else if ((light->lightType == LIGHT_POINT && perPixel) ||
                   (dynamic && (mode != 0 || light->lightType == LIGHT_PROJECTOR || marked))) {
            LightPass(device, light);
        }
    }
    if (batched > 0) {
        BatchedPointLightPass(device, batch, batched);
    }
}
