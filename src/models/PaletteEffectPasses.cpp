// The effect passes of palette-skinned meshes: stencil volumes, the ghost
// and fresnel looks of demonic Models, and the warp distortion.
#include "models/AnimatedMeshMatPal.h"
#include "models/Model.h"
#include "models/SkinnedMeshDrawing.h"
#include "render/Renderer.h"
#include "render/device/RenderDevice.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialSystem.h"
#include "world/Camera.h"

namespace {

const int kScreenMatrixRegister = 4;

// Clip space to screen texture coordinates: u = x/2 + 1/2, v = -y/2 + 1/2
// (after the divide by w).
Matrix4 ScreenTextureMatrix()
{
    // Example: clip x = -1 maps to u = 0, and clip y = 1 maps to v = 0. The translation sits in
    // the last row, matching the row-vector product with viewProjection in RenderWarpPass.
    return Matrix4(Vector4(0.5f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, -0.5f, 0.0f, 0.0f), Vector4(0.0f, 0.0f, 1.0f, 0.0f),
                   Vector4(0.5f, 0.5f, 0.0f, 1.0f));
}

// Lighting of a lit sub-mesh, or white for an unlit one.
void SetEffectLighting(SkinnedMeshDrawing& draw, const SkinnedSubMesh& sub)
{
    // SetPaletteLighting writes (0,0,0,1) into the material and light registers of an unlit
    // sub-mesh. The colour register is then overwritten with white, replacing the ambient colour
    // that was set earlier.
    draw.SetPaletteLighting(sub);
    if (!sub.lit)
        draw.SetVertex(SkinnedMeshDrawing::kColourRegister, Vector4(1.0f, 1.0f, 1.0f, 1.0f));
}

} // namespace

// Draws each visible sub-mesh, warp ones included, with its own volumeMaterial and no group
// textures. Only the view-projection and the bone palette are set; a sub-mesh without a volume
// material is skipped inside DrawMaterial.
void AnimatedMeshMatPal::RenderVolumePass(Model* model)
{
    const ModelRenderContext context = ModelRenderContext::Current();
    if (!context.Ready() || !model)
        return;
    SkinnedMeshDrawing draw(context, *this, *model);
    draw.SetViewProjection();
    for (int s = 0; s < subMeshes.Count(); s++) {
        if (!draw.Draws(s, true))
            continue;
        draw.BindStreams(subMeshes[s]);
        draw.UploadPalette(subMeshes[s]);
        draw.DrawMaterial(s, subMeshes[s].volumeMaterial, GroupTextureSet::None);
    }
}

void AnimatedMeshMatPal::RenderGhostPass(Model* model)
{
    const ModelRenderContext context = ModelRenderContext::Current();
    if (!context.Ready() || !model)
        return;
    SkinnedMeshDrawing draw(context, *this, *model);
    draw.SetViewProjection();
    // Set once before the loop, since no sub-mesh changes pixel register 0 afterwards.
    draw.SetPixel(0, Vector4(0.3f, 0.59f, 0.11f, 0.0f));
    for (int s = 0; s < subMeshes.Count(); s++) {
        if (!draw.Draws(s, true))
            continue;
        draw.BindStreams(subMeshes[s]);
        draw.UploadPalette(subMeshes[s]);
        SetEffectLighting(draw, subMeshes[s]);
        draw.DrawMaterial(s, subMeshes[s].ghostMaterial, GroupTextureSet::DiffuseDefaultNormal);
    }
}

void AnimatedMeshMatPal::RenderFresnelPass(Model* model)
{
    const ModelRenderContext context = ModelRenderContext::Current();
    if (!context.Ready() || !model)
        return;
    SkinnedMeshDrawing draw(context, *this, *model);
    draw.SetViewProjection();
    // The material is looked up by name on each call and shared by every sub-mesh. The early
    // return above comes before the look-up, so the release after the loop pairs with every
    // successful look-up.
    Material* material = context.materials->GetOrCreateMaterial(String("palskinned_fresnel"));
    const Vector3 eye = context.camera ? context.camera->GetPosition() : Vector3(0.0f, 0.0f, 0.0f);
    for (int s = 0; s < subMeshes.Count(); s++) {
        if (!draw.Draws(s, true))
            continue;
        const SkinnedSubMesh& sub = subMeshes[s];
        draw.BindStreams(sub);
        // Without a camera the eye falls back to the origin. The colour register then gets the
        // same (f, f², materialParams[2], 2) layout that the main pass builds for water.
        draw.SetVertex(SkinnedMeshDrawing::kMaterialRegister, Vector4(eye, 1.0f));
        const float f = sub.materialParams[1];
        draw.SetVertex(SkinnedMeshDrawing::kColourRegister, Vector4(f, f * f, sub.materialParams[2], 2.0f));
        draw.UploadPalette(sub);
        draw.DrawMaterial(s, material, GroupTextureSet::DiffuseDefaultNormal);
    }
    // The look-up took a reference for this frame only.
    context.materials->ReleaseMaterial(material);
}

void AnimatedMeshMatPal::RenderWarpPass(Model* model)
{
    const ModelRenderContext context = ModelRenderContext::Current();
    if (!context.Ready() || !model)
        return;
    SkinnedMeshDrawing draw(context, *this, *model);
    draw.SetViewProjection();
    // The untransposed camera matrix is multiplied by the screen-texture matrix and then
    // transposed for upload, filling registers 4 to 7. Without a camera only the screen matrix
    // remains.
    const Matrix4 viewProjection = context.camera ? context.camera->viewProjection : Matrix4::Identity();
    const Matrix4 screen = (viewProjection * ScreenTextureMatrix()).Transposed();
    context.device->SetVertexShaderConstants(kScreenMatrixRegister, screen.Data(), 4);
    draw.SetVertex(SkinnedMeshDrawing::kColourRegister, draw.AmbientColour());
    // The renderer option chooses, per slot, between the real and the fake warp material.
    const bool realWarp = (context.renderer->options & Renderer::kWarpEffects) != 0;
    // Only the four warpSlots entries are drawn, each naming a sub-mesh index; a negative or
    // out-of-range entry is an empty slot. The named sub-mesh must also be visible and flagged
    // warp.
    for (int slot = 0; slot < 4; slot++) {
        const int s = warpSlots[slot];
        if (s < 0 || s >= subMeshes.Count())
            continue;
        Material* material = realWarp ? warpMaterials[slot] : warpFakeMaterials[slot];
        if (!draw.Draws(s, true) || !subMeshes[s].warp)
            continue;
        draw.BindStreams(subMeshes[s]);
        draw.UploadPalette(subMeshes[s]);
        SetEffectLighting(draw, subMeshes[s]);
        draw.DrawMaterial(s, material, GroupTextureSet::DiffuseDefaultNormal);
    }
}
