/*
 * Reaches the host's renderer, then its device and material system, and each step returns null
 * when the one before it is missing. Small drawing helpers are built on these. The two water
 * converters turn both kinds of water record into one WaterConstants layout, so the water pass
 * reads either kind the same way. The register helpers upload vertex-program constants straight to
 * a device the caller passes in.
 */
#include "world/WorldRender.h"

#include "render/LineBuf.h"
#include "render/Renderer.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderState.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialSystem.h"
#include "world/Environment.h"
#include "world/Mesh.h"
#include "world/WaterSettings.h"
#include "world/WorldHost.h"

Renderer* HostRenderer() {
    return gWorldHost ? gWorldHost->GetRenderer() : nullptr;
}

RenderDevice* HostRenderDevice() {
    Renderer* renderer = HostRenderer();
    return renderer ? renderer->GetDevice() : nullptr;
}

MaterialSystem* HostMaterialSystem() {
    Renderer* renderer = HostRenderer();
    return renderer ? renderer->GetMaterialSystem() : nullptr;
}

Camera* RendererCamera(Renderer* renderer) {
    return renderer ? renderer->GetCamera() : nullptr;
}

// Only the top byte of each pass's constant colour changes, and alpha is masked to 8 bits. For
// example, 0x80112233 with alpha 0x40 becomes 0x40112233, and an alpha of 0x1FF writes 0xFF.
void SetMaterialAlpha(Material* material, int alpha) {
    if (!material) {
        return;
    }
    for (int i = 0; i < material->passCount; i++) {
        RenderState& state = material->passes[i].renderState;
        state.constColor = (state.constColor & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha & 0xFF) << 24);
    }
}

void DrawMeshDebugLines(RenderDevice* device, const Mesh& mesh, const Matrix4* world, uint32_t colour) {
    Renderer* renderer = HostRenderer();
    // Nothing is drawn without a renderer, and nothing is drawn when the mesh has no vertices or
    // no indices, because the first element of each array is read.
    if (!renderer || mesh.vertices.Count() == 0 || mesh.indices.Count() == 0) {
        return;
    }
    LineBuf& lines = renderer->GetLineBuf();
    lines.Begin(device);
    // The vertices go in as raw bytes with the MeshVertex stride, so the line buffer steps through
    // them sizeof(MeshVertex) bytes at a time.
    lines.DrawMeshDebug(reinterpret_cast<const uint8_t*>(&mesh.vertices[0]), sizeof(MeshVertex), &mesh.indices[0],
                        mesh.indices.Count(), world, colour);
}

// The twelve values are packed in a fixed order: scalar0, scalar1, the xyz of both colours, then
// scalar2, scalar3, scalar8 and scalar11. scalar4 to scalar7 become the speeds, and bit 0 of
// waterFlags becomes the reflection flag.
WaterConstants WaterConstantsOf(const WaterParams& water) {
    WaterConstants c;
    const float v[12] = {water.scalar0, water.scalar1, water.colour0.x, water.colour0.y,
                         water.colour0.z, water.colour1.x, water.colour1.y, water.colour1.z,
                         water.scalar2, water.scalar3, water.scalar8, water.scalar11};
    for (int i = 0; i < 12; i++) {
        c.values[i] = v[i];
    }
    c.speeds[0] = water.scalar4;
    c.speeds[1] = water.scalar5;
    c.speeds[2] = water.scalar6;
    c.speeds[3] = water.scalar7;
    c.reflection = (water.waterFlags & 1) != 0;
    return c;
}

// Only values 0 to 8 are filled, from five entries of first and four of third. Values 9 to 11 keep
// their zero defaults.
WaterConstants WaterConstantsOf(const WaterSettings& water) {
    WaterConstants c;
    for (int i = 0; i < 5; i++) {
        c.values[i] = water.first[i];
    }
    for (int i = 0; i < 4; i++) {
        c.values[5 + i] = water.third[i];
        c.speeds[i] = water.second[i];
    }
    c.reflection = (water.flags & WaterSettings::FLAG_FIRST) != 0;
    return c;
}

void SetVertexConstant(RenderDevice* device, int reg, float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    device->SetVertexShaderConstants(reg, v, 1);
}

void SetVertexMatrix(RenderDevice* device, int firstRegister, const Matrix4& m) {
    // Four registers are written, one transposed row in each.
    const Matrix4 t = m.Transposed();
    device->SetVertexShaderConstants(firstRegister, t.Data(), 4);
}
