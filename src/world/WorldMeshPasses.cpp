// The passes a world mesh draws with: water, vertex-lit, gloss and the
// entity-light passes. Each sets its constants, then draws the groups.
#include "world/WorldMesh.h"

#include "math/ColorARGB.h"
#include "math/Vector4.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderState.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/Texture.h"
#include "world/Camera.h"
#include "world/Light.h"
#include "world/World.h"
#include "world/WorldRender.h"

#include <algorithm>
#include <cmath>

namespace {

// Shared by the water pass for the constants in register 18.
const float kPi = 3.14159265f;
const int kBlendTranslucent = 5;
const int kCullNone = 0;
// Bit tested in Light::flags by the vertex-lit and batched point-light passes to tell dynamic
// lights apart.
const uint32_t kDynamicLight = 0x400000;

// Scales the 0..255 byte colour to 0..1 and then multiplies by intensity, so results can exceed 1.
// For example, colour (255, 128, 0) at intensity 2 gives about (2.0, 1.004, 0).
Vector3 LightColour(const Light* light) {
    return Vector3(light->colour.r / 255.0f, light->colour.g / 255.0f, light->colour.b / 255.0f) * light->intensity;
}

// A zero or negative range gives 0 instead of dividing. A range of 250 gives 0.004.
float InverseRange(const Light* light) {
    return light->range > 0.0f ? 1.0f / light->range : 0.0f;
}

} // namespace

// With no world this returns a function-local default-constructed static, so callers always get a
// valid reference.
const WaterSettings& WorldMesh::WorldWater() const {
    static const WaterSettings none;
    return world ? world->water : none;
}

// Fills registers 10 to 20 and, for reflective water with a camera, 40 to 45. It then scrolls both
// texture layers of every group, binds both streams and draws with the main material.
void WorldMesh::WaterPass(RenderDevice* device, const WaterConstants& water) {
    SetVertexConstant(device, 10, water.values[0], water.values[1], water.values[2], 0.05f);
    // The fixed numbers the water programs share.
    const float table[12] = {1.0f, 1.0f, 0.5f, -1.0f, 0.0f, 2.0f, 0.5f, 1.3f, -0.7f, 0.7f, 0.0f, 0.0f};
    // The twelve floats go out as three four-float registers, 15 to 17.
    device->SetVertexShaderConstants(15, table, 3);
    // The w component carries textureTime, the same clock the layer offsets below use.
    SetVertexConstant(device, 11, water.values[3], water.values[4], water.values[5], textureTime);
    SetVertexConstant(device, 12, water.values[6], water.values[7], water.values[8], water.values[9]);
    // Holds pi, 2pi, 1/(2pi) and one half.
    SetVertexConstant(device, 18, kPi, 2.0f * kPi, 1.0f / (2.0f * kPi), 0.5f);
    // This row and the next hold 1, -1/3!, 1/5!, -1/7! and 1, -1/2!, 1/4!, -1/6!: the leading
    // coefficients of the sine and cosine series.
    SetVertexConstant(device, 19, 1.0f, -1.0f / 6.0f, 1.0f / 120.0f, -1.0f / 5040.0f);
    SetVertexConstant(device, 20, 1.0f, -1.0f / 2.0f, 1.0f / 24.0f, -1.0f / 720.0f);
    // Without a camera, registers 13 and 40 to 45 are left as an earlier pass set them.
    if (Camera* camera = RendererCamera(HostRenderer())) {
        const Vector3 eye = camera->GetPosition();
        SetVertexConstant(device, 13, eye.x, eye.y, eye.z, 1.0f);
        if (water.reflection) {
            // Clip space to texture space, for the reflection lookup.
            Matrix4 bias = Matrix4::MakeScale(Vector3(0.5f, -0.5f, 1.0f));
            // For a point with w = 1, bias maps x = -1 to 0 and y = 1 to 0, so the top of clip
            // space becomes the top row of the texture.
            bias.SetTranslation(Vector3(0.5f, 0.5f, 0.0f));
            const Matrix4 projected = camera->viewProjection * bias;
            SetVertexMatrix(device, 40, projected);
            const Matrix4 t = projected.Transposed();
            // Registers 44 and 45 take the first two rows of the transposed matrix, after the full
            // matrix at 40.
            device->SetVertexShaderConstants(44, t.Data(), 1);
            device->SetVertexShaderConstants(45, t.Data() + 4, 1);
        }
    }
    // Two scrolling layers.
    for (int i = 0; i < groups.Count(); i++) {
        // Each offset is speed times the current time, not an accumulated step, so frame rate does
        // not change it. For example, speed 0.1 at time 12 gives offset 1.2. Every group gets the
        // same offsets.
        groups[i].layers[0].offsetU = water.speeds[0] * textureTime;
        groups[i].layers[0].offsetV = water.speeds[1] * textureTime;
        groups[i].layers[1].offsetU = water.speeds[2] * textureTime;
        groups[i].layers[1].offsetV = water.speeds[3] * textureTime;
    }
    BindBuffers(device, true);
    DrawGroups(device, materials[MESH_MATERIAL_MAIN]);
}

void WorldMesh::VertexLitPass(RenderDevice* device, Material* material) {
    // Movable meshes send their own matrix and static meshes send identity.
    SetVertexMatrix(device, 4, (flags & MESH_FLAG_MOVABLE) ? matrix : gIdentityMatrix);
    // Unlit meshes get zero specular, white ambient, and zero colour and shading in all four light
    // slots (registers 12 to 23).
    if (flags & MESH_FLAG_UNLIT) {
        SetVertexConstant(device, 10, 0.0f, 0.0f, 0.0f, 1.0f);
        SetVertexConstant(device, 11, 1.0f, 1.0f, 1.0f, 1.0f);
        for (int i = 0; i < 4; i++) {
            for (int k = 0; k < 3; k++) {
                SetVertexConstant(device, 12 + 3 * i + k, 0.0f, 0.0f, 0.0f, 1.0f);
            }
        }
    } else {
        // With no world, the fallback specular is (0.5, 0.5, 0.5, 20). The const reference keeps
        // that temporary alive for the function.
        const Vector4& spec = world ? world->dynamicSpecular : Vector4(0.5f, 0.5f, 0.5f, 20.0f);
        SetVertexConstant(device, 10, spec.x, spec.y, spec.z, spec.w);
        const ColorARGB ambient = GetAmbientColor();
        SetVertexConstant(device, 11, ambient.r / 255.0f, ambient.g / 255.0f, ambient.b / 255.0f, ambient.a / 255.0f);
        const bool perPixel = world && world->dynamicLightsPerPixel;
        // A zero scale is treated as 1 so the shading divisions below cannot divide by zero. Scale
        // 2 halves the xyz of both shading rows and leaves w unchanged.
        const float s = scale != 0.0f ? scale : 1.0f;
        for (int i = 0; i < 4; i++) {
            // Slots at or past lightCount keep zero colour and the default shading (0,0,0,1) and
            // (0,0,0,0).
            Light* light = i < lightCount ? lights[i] : nullptr;
            Vector4 shading[2] = {Vector4(0.0f, 0.0f, 0.0f, 1.0f), Vector4(0.0f, 0.0f, 0.0f, 0.0f)};
            Vector3 colour(0.0f, 0.0f, 0.0f);
            if (light) {
                light->ComputeShading(this, shading);
                colour = LightColour(light);
                const bool dynamic = (light->flags & kDynamicLight) != 0;
                // Without per-pixel lighting, dynamic lights lose their colour here. With
                // per-pixel lighting, every non-directional light does. Their shading rows are
                // still uploaded.
                if ((dynamic && !perPixel) || (light->lightType != LIGHT_DIRECTIONAL && perPixel)) {
                    colour = Vector3(0.0f, 0.0f, 0.0f);
                }
            }
            // Slot i owns three registers, colour then two shading rows. Slot 2, for example, uses
            // 18, 19 and 20.
            const int reg = 12 + 3 * i;
            SetVertexConstant(device, reg, colour.x, colour.y, colour.z, 1.0f);
            SetVertexConstant(device, reg + 1, shading[0].x / s, shading[0].y / s, shading[0].z / s, shading[0].w);
            SetVertexConstant(device, reg + 2, shading[1].x / s, shading[1].y / s, shading[1].z / s, shading[1].w);
        }
    }
    BindBuffers(device, false);
    DrawGroups(device, material);
}

// Uploads the eye in register 12 and up to two specular lights in 13 to 16 (position with inverse
// range, then colour with specularPower). Empty slots are zeroed.
void WorldMesh::GlossPass(RenderDevice* device) {
    MaterialSystem* ms = HostMaterialSystem();
    if (!ms) {
        return;
    }
    // Each material found here is released once the pass has drawn.
    Material* gloss = ms->FindMaterial((flags & MESH_FLAG_LIGHTMAPPED) ? "tu2_fx_gloss_blend" : "tu2_fx_gloss");
    if (Camera* camera = RendererCamera(HostRenderer())) {
        const Vector3 eye = camera->GetPosition();
        SetVertexConstant(device, 12, eye.x, eye.y, eye.z, 1.0f);
    }
    for (int i = 0; i < 2; i++) {
        Light* light = static_cast<Light*>(specularLights[i]);
        if (!light) {
            SetVertexConstant(device, 13 + 2 * i, 0.0f, 0.0f, 0.0f, 0.0f);
            SetVertexConstant(device, 14 + 2 * i, 0.0f, 0.0f, 0.0f, 0.0f);
            continue;
        }
        const Vector3 p = light->GetWorldPosition();
        const Vector3 c = LightColour(light);
        SetVertexConstant(device, 13 + 2 * i, p.x, p.y, p.z, InverseRange(light));
        SetVertexConstant(device, 14 + 2 * i, c.x, c.y, c.z, specularPower);
    }
    if (gloss) {
        for (int i = 0; i < gloss->passCount; i++) {
            RenderState& state = gloss->passes[i].renderState;
            // These mesh flags only ever switch states on in the material's passes.
            if (flags & MESH_FLAG_TRANSPARENT) {
                state.SetBlend(kBlendTranslucent);
            }
            if (flags & MESH_FLAG_ALPHATEST) {
                state.SetAlphaTest(true);
            }
            if (flags & MESH_FLAG_TWOSIDED) {
                state.SetCull(kCullNone);
            }
        }
    }
    BindBuffers(device, true);
    DrawGroups(device, gloss);
    if (gloss) {
        ms->ReleaseMaterial(gloss);
    }
}

void WorldMesh::LightPass(RenderDevice* device, Light* light) {
    const bool ntu = (flags & MESH_FLAG_NTU) != 0;
    // NTU meshes take no light pass on level-1 devices.
    if (ntu && device->capabilityLevel == 1) {
        return;
    }
    // The light position is moved into mesh space by the inverse of the mesh matrix; only the
    // non-level-1 branch uses it.
    const Matrix4 toMesh = (flags & MESH_FLAG_MOVABLE) ? matrix.Inverse() : gIdentityMatrix;
    const Vector3 p = toMesh.TransformPoint(light->GetWorldPosition());
    const Vector3 c = LightColour(light);
    Material* material = light->lightType == LIGHT_PROJECTOR ? materials[MESH_MATERIAL_SPOT_PASS]
                                                             : materials[MESH_MATERIAL_POINT_PASS];
    if (device->capabilityLevel == 1) {
        // Alpha is half the intensity, capped at 1. Intensity 1.2 gives 0.6, so a = 153.
        const float alpha = std::min(light->intensity * 0.5f, 1.0f);
        if (material) {
            const uint32_t a = static_cast<uint32_t>(alpha * 255.0f);
            for (int i = 0; i < material->passCount; i++) {
                // The top byte becomes the alpha and the light colour's own top byte is dropped.
                // With a = 153 (0x99), colour 0xFF204080 becomes 0x99204080.
                material->passes[i].renderState.SetConstColor((a << 24) | (light->colour.GetValue() & 0xFFFFFF));
            }
        }
    } else {
        SetVertexConstant(device, 12, p.x, p.y, p.z, 1.0f);
        SetVertexConstant(device, 13, c.x, c.y, c.z, specularPower);
        SetVertexConstant(device, 14, InverseRange(light), 0.0f, 0.0f, 0.0f);
        if (light->lightType == LIGHT_PROJECTOR) {
            SetVertexMatrix(device, 40, light->GetProjectorMatrix());
        }
    }
    BindBuffers(device, true);
    DrawGroups(device, material);
}

// Light i uses registers 41+i, 45+i and, for TU2 meshes, 49+i. The four-register spacing holds
// because DrawEntityLights batches at most four lights.
void WorldMesh::BatchedPointLightPass(RenderDevice* device, Light** batch, int count) {
    const bool tu2 = !(flags & MESH_FLAG_NTU);
    for (int i = 0; i < count; i++) {
        Light* light = batch[i];
        const Vector3 p = light->GetWorldPosition();
        const Vector3 c = LightColour(light);
        SetVertexConstant(device, 41 + i, p.x, p.y, p.z, InverseRange(light));
        SetVertexConstant(device, 45 + i, c.x, c.y, c.z, specularPower);
        if (tu2) {
            const bool dynamic = (light->flags & kDynamicLight) != 0;
            // Dynamic lights send (1, 1, 2, 0) and the others send (0, 0, 4, 0).
            SetVertexConstant(device, 49 + i, dynamic ? 1.0f : 0.0f, dynamic ? 1.0f : 0.0f, dynamic ? 2.0f : 4.0f, 0.0f);
        }
    }
    BindBuffers(device, true);
    DrawGroups(device, materials[MESH_MATERIAL_POINT_PASS]);
}
