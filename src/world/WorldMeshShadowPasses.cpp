// The shadow passes of a world mesh and its depth-only draw: the lights that
// cast shadows on it, drawn one at a time or seven to a pass.
#include "world/WorldMesh.h"

#include "math/Matrix4.h"
#include "math/Vector3.h"
#include "render/device/RenderDevice.h"
#include "render/device/TextureTransformState.h"
#include "render/materials/Material.h"
#include "render/materials/Texture.h"
#include "world/Light.h"
#include "world/WorldRender.h"

#include <algorithm>

namespace {

// Shadow lights use texture stages 1 to 7, one per light.
const int kBatchSize = 7;
// Below this device level every shadow light takes a pass of its own.
const int kBatchLevel = 5;
// These match the primitiveType values set in Validate.
const int kPrimitiveTriangles = 1;
const int kPrimitiveStrip = 2;
// The distance scaling of the shadow fade: it reaches 0 at this many ranges.
const float kShadowDistanceScale = 8.0f;

// The light's projector matrix into shadow-texture space.
Matrix4 ShadowMatrix(const Light* light) {
    // Scales x and y of the projector matrix by one half and leaves z unchanged.
    return light->GetProjectorMatrix() * Matrix4::MakeScale(Vector3(0.5f, 0.5f, 1.0f));
}

// A light without a projector texture gives handle 0.
uint32_t ShadowTextureHandle(const Light* light) {
    return light->projectorTexture ? light->projectorTexture->handle : 0;
}

} // namespace

// For each pass up to Material::kMaxPasses, applies its state and then draws every group's own
// index range.
void WorldMesh::DrawGroupRanges(RenderDevice* device, Material* material) {
    if (!material) {
        return;
    }
    for (int p = 0; p < material->passCount && p < Material::kMaxPasses; p++) {
        material->passes[p].Apply();
        for (const MaterialGroup& g : groups) {
            device->DrawPrimitive(primitiveType, static_cast<int>(g.firstIndex), static_cast<int>(g.primitiveCount),
                                  static_cast<int>(g.minVertex), static_cast<int>(g.vertexCount), 0);
        }
    }
}

void WorldMesh::ShadowLightPass(RenderDevice* device, Light* light) {
    SetVertexMatrix(device, 40, ShadowMatrix(light));
    SetVertexConstant(device, 12, 0.0f, 0.0f, 0.0f, 0.0f);
    // How far the mesh reaches from the light: its nearest and farthest box
    // distance, scaled so that the shadow fades out over eight ranges.
    const Vector3 p = light->GetWorldPosition();
    const float centre = (worldBox.GetCenter() - p).Length();
    const float radius = worldBox.GetHalfSize().Length();
    // For centre 100, radius 20 and range 50, reach is 1/400, giving 0.2 and 0.3. A light inside
    // the box clamps the near value to 0.
    const float reach = light->range > 0.0f ? 1.0f / (kShadowDistanceScale * light->range) : 0.0f;
    SetVertexConstant(device, 14, std::max(centre - radius, 0.0f) * reach, (centre + radius) * reach, reach,
                      kShadowDistanceScale);
    BindBuffers(device, false);
    DrawGroupRanges(device, materials[MESH_MATERIAL_SHADOW_PASS]);
}

void WorldMesh::BatchedShadowPass(RenderDevice* device, Light** batch, int count) {
    // Entry i drives texture stage i + 1.
    TextureTransformState stages[kBatchSize] = {
        TextureTransformState(1), TextureTransformState(2), TextureTransformState(3), TextureTransformState(4),
        TextureTransformState(5), TextureTransformState(6), TextureTransformState(7)};
    for (int i = 0; i < count; i++) {
        const Matrix4 m = ShadowMatrix(batch[i]);
        const float* row = m.Data();
        // Light i gets two registers of its matrix at 40 + 2i and floats 12 to 15 at 60 + i. Light
        // 3, for example, uses 46, 47 and 63.
        device->SetVertexShaderConstants(40 + 2 * i, row, 2);
        device->SetVertexShaderConstants(60 + i, row + 12, 1);
        stages[i].texture = static_cast<int32_t>(ShadowTextureHandle(batch[i]));
    }
    BindBuffers(device, false);
    // The material is chosen by batch size, so count must be 1 to 7; DrawShadowLights never calls
    // with 0.
    Material* material = shadowMaterials[count - 1];
    if (!material) {
        return;
    }
    for (int p = 0; p < material->passCount && p < Material::kMaxPasses; p++) {
        material->passes[p].Apply();
        // Set again after each Apply.
        device->SetTextureTransform(stages, count);
        for (const MaterialGroup& g : groups) {
            device->DrawPrimitive(primitiveType, static_cast<int>(g.firstIndex), static_cast<int>(g.primitiveCount),
                                  static_cast<int>(g.minVertex), static_cast<int>(g.vertexCount), 0);
        }
    }
}

void WorldMesh::DrawShadowLights(RenderDevice* device) {
    if (!device || (flags & MESH_FLAG_RENDERINVALID)) {
        return;
    }
    constexpr int slots = static_cast<int>(sizeof(shadowLights) / sizeof(shadowLights[0]));
    Light* lit[slots];
    int count = 0;
    // Null entries are dropped, so lit holds only real lights.
    for (int i = 0; i < shadowLightCount && i < slots; i++) {
        if (shadowLights[i]) {
            lit[count++] = shadowLights[i];
        }
    }
    if (device->capabilityLevel < kBatchLevel) {
        for (int i = 0; i < count; i++) {
            ShadowLightPass(device, lit[i]);
        }
        return;
    }
    // Ten lights, for example, draw as a batch of 7 and then a batch of 3.
    for (int first = 0; first < count; first += kBatchSize) {
        BatchedShadowPass(device, lit + first, std::min(kBatchSize, count - first));
    }
}

// Draws the whole index buffer in one call and skips water and teleporter meshes.
void WorldMesh::DrawDepthOnly(RenderDevice* device) {
    if (!device || (flags & MESH_FLAG_RENDERINVALID) || (flags & (MESH_FLAG_WATER | MESH_FLAG_TELEPORTER))) {
        return;
    }
    int triangles = 0;
    if (primitiveType == kPrimitiveTriangles) {
        // A list of 30 indices gives 10 triangles; a strip of 12 indices also gives 10.
        triangles = indices.Count() / 3;
    } else if (primitiveType == kPrimitiveStrip) {
        triangles = stripIndices.Count() - 2;
    }
    if (triangles <= 0) {
        return;
    }
    BindBuffers(device, false);
    device->DrawPrimitive(primitiveType, 0, triangles, 0, vertices.Count(), 0);
}
