/*
 * Bundles the per-draw steps that the palette passes share for one Model and mesh. Each pass
 * builds one helper and sets the view-projection. Then, per sub-mesh, it checks Draws, binds
 * streams, uploads the palette and lighting, and draws through DrawGroups or DrawMaterial. Every
 * setter writes straight to the device, so the order of calls decides which constants a draw sees.
 * Device class 1 means processor skinning, which binds no weight stream.
 */
#include "models/SkinnedMeshDrawing.h"

#include "math/ColorARGB.h"
#include "models/AnimatedMeshMatPal.h"
#include "models/Model.h"
#include "render/device/RenderDevice.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialSystem.h"
#include "world/Camera.h"

SkinnedMeshDrawing::SkinnedMeshDrawing(const ModelRenderContext& c, AnimatedMesh& m, Model& owner)
    : context(c), mesh(m), model(owner)
{
}

bool SkinnedMeshDrawing::ProcessorSkinned() const
{
    return context.device->hwClass == 1;
}

bool SkinnedMeshDrawing::Draws(int sub, bool warpAllowed) const
{
    // Sub-meshes past the Model's state list count as visible.
    if (sub < model.subMeshStates.Count() && !model.subMeshStates[sub].visible)
        return false;
    return warpAllowed || !mesh.GetSubMesh(sub).warp;
}

void SkinnedMeshDrawing::SetViewProjection()
{
    // Transposed before upload; without a camera the identity is sent.
    const Matrix4 viewProjection = context.camera ? context.camera->viewProjection.Transposed() : Matrix4::Identity();
    context.device->SetVertexShaderConstants(kViewProjectionRegister, viewProjection.Data(), 4);
}

void SkinnedMeshDrawing::SetVertex(int reg, const Vector4& value)
{
    const float v[4] = {value.x, value.y, value.z, value.w};
    context.device->SetVertexShaderConstants(reg, v, 1);
}

void SkinnedMeshDrawing::SetPixel(int reg, const Vector4& value)
{
    const float v[4] = {value.x, value.y, value.z, value.w};
    context.device->SetPixelShaderConstants(reg, v, 1);
}

void SkinnedMeshDrawing::BindStreams(const SkinnedSubMesh& sub)
{
    if (ProcessorSkinned()) {
        BindVertexStream(sub);
        return;
    }
    // GPU skinning binds the vertex buffer and the weights stream together as two streams.
    const uint32_t streams[2] = {static_cast<uint32_t>(sub.deviceBuffers[0]), static_cast<uint32_t>(sub.weightsStream)};
    context.device->SetVertexBuffer(streams, 2, static_cast<uint32_t>(sub.deviceBuffers[2]), 0);
}

void SkinnedMeshDrawing::BindVertexStream(const SkinnedSubMesh& sub)
{
    const uint32_t stream = static_cast<uint32_t>(sub.deviceBuffers[0]);
    context.device->SetVertexBuffer(&stream, 1, static_cast<uint32_t>(sub.deviceBuffers[2]), 0);
}

void SkinnedMeshDrawing::UploadPalette(const SkinnedSubMesh& sub)
{
    int count = sub.palette.Count();
    // Palettes longer than kMaxPaletteMatrices are cut to that size. An empty palette uploads
    // nothing, so the registers keep their previous values.
    if (count > AnimatedMeshMatPal::kMaxPaletteMatrices)
        count = AnimatedMeshMatPal::kMaxPaletteMatrices;
    if (count == 0)
        return;
    // Three registers per bone: the transposed matrix without its last row.
    float registers[AnimatedMeshMatPal::kMaxPaletteMatrices * 12];
    for (int k = 0; k < count; k++) {
        const int bone = sub.palette[k];
        const Matrix4 skin =
            bone < model.skinMatrices.Count() ? model.skinMatrices[bone].Transposed() : Matrix4::Identity();
        for (int f = 0; f < 12; f++)
            registers[k * 12 + f] = skin.Data()[f];
    }
    context.device->SetVertexShaderConstants(kFirstPaletteRegister, registers, count * 3);
}

int SkinnedMeshDrawing::SetPaletteLighting(const SkinnedSubMesh& sub)
{
    const Vector4 unlit(0.0f, 0.0f, 0.0f, 1.0f);
    // Unlit sub-meshes set the material register and all 12 light registers to (0,0,0,1) and
    // report 0 lights.
    if (!sub.lit) {
        SetVertex(kMaterialRegister, unlit);
        for (int r = 0; r < 12; r++)
            SetVertex(kFirstLightRegister + r, unlit);
        return 0;
    }
    // All four light slots are written whatever count PrepareLights returns. That count goes back
    // to Render, where it selects the skinning program.
    const int lights = model.PrepareLights(4);
    SetVertex(kMaterialRegister, Vector4(sub.materialColour[0], sub.materialColour[1], sub.materialColour[2],
                                         sub.materialParams[0]));
    for (int i = 0; i < 4; i++)
        for (int v = 0; v < 3; v++)
            SetVertex(kFirstLightRegister + 3 * i + v, model.lightShading[i].v[v]);
    return lights;
}

void SkinnedMeshDrawing::DrawGroups(int s, MaterialPass& pass, GroupTextureSet set, Texture* world)
{
    const SkinnedSubMesh& sub = mesh.GetSubMesh(s);
    const SubMeshState* state = s < model.subMeshStates.Count() ? &model.subMeshStates[s] : nullptr;
    // A Model state texture overrides the sub-mesh's normal map for every group.
    Texture* normal = state && state->texture ? state->texture : sub.normalMap;
    for (int g = 0; g < sub.groups.Count(); g++) {
        // With GroupTextureSet::None the pass's stages are left as they are and only primitives
        // are drawn.
        if (set != GroupTextureSet::None) {
            const SubMeshTextureSlot* slot =
                state && g < state->textureSlots.Count() ? &state->textureSlots[g] : nullptr;
            const SkinnedGroupTextures* own = g < sub.groupTextures.Count() ? &sub.groupTextures[g] : nullptr;
            // Per group, a state slot's base texture wins over the mesh's own texture. In the glow
            // set, the slot's add texture likewise wins over the mesh's own glow.
            Texture* diffuse = slot && slot->base ? slot->base : (own ? own->texture : nullptr);
            MaterialTextures textures;
            if (set == GroupTextureSet::DiffuseDefaultNormal) {
                textures.Set(diffuse, context.materials->GetDefaultTexture(), normal);
            } else {
                textures.Set(diffuse, nullptr, normal);
                textures.textures[MaterialParams::kEmissiveMap] =
                    slot && slot->add ? slot->add : (own ? own->glow : nullptr);
            }
            // The environment cube map slot is filled only when a world texture is given.
            if (world)
                textures.textures[MaterialParams::kEnvironmentCubeMap] = world;
            pass.ApplyStages(textures);
        }
        const MaterialGroup& group = sub.groups[g];
        context.device->DrawPrimitive(sub.primitiveType, static_cast<int>(group.firstIndex),
                                      static_cast<int>(group.primitiveCount), static_cast<int>(group.minVertex),
                                      static_cast<int>(group.vertexCount), 0);
    }
}

void SkinnedMeshDrawing::DrawMaterial(int sub, Material* material, GroupTextureSet textures)
{
    if (!material)
        return;
    // Passes are capped at kMaxPasses, and each pass is applied before its groups are drawn.
    for (int p = 0; p < material->passCount && p < Material::kMaxPasses; p++) {
        material->passes[p].Apply();
        DrawGroups(sub, material->passes[p], textures);
    }
}

Vector4 SkinnedMeshDrawing::AmbientColour()
{
    const ColorARGB ambient = model.GetAmbientColor();
    // Example: an ambient channel of 128 becomes about 0.502; alpha is always 1.
    return Vector4(ambient.r / 255.0f, ambient.g / 255.0f, ambient.b / 255.0f, 1.0f);
}
