// The main pass of palette-skinned meshes: each vertex is skinned by the
// device from at most 23 bone matrices held in vertex-program registers.
#include "models/AnimatedMeshMatPal.h"
#include "models/Model.h"
#include "models/SkinnedMeshDrawing.h"
#include "render/device/RenderDevice.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialSystem.h"
#include "world/Camera.h"
#include "world/Environment.h"
#include "world/World.h"


namespace {

// Without this flag in passFlags, Draws skips every sub-mesh flagged warp.
const uint32_t kWarpPass = 0x40000u;
// The pass index never reaches 4, so any material pass at index 4 or above is never drawn by
// Render.
const int kPassIndices = 4;

// Registers of the water technique.
const int kSeriesRegister = 4;
// The four impacts are packed by component: registers 12 to 15 each hold one params component of
// all four impacts, register 16 holds their four elapsed times, and registers 17 to 20 hold one
// position each.
const int kImpactParamsRegister = 12;
const int kImpactTimesRegister = 16;
const int kImpactPositionsRegister = 17;
// Register 21 gets materialColour3 minus materialColour2, and register 22 gets materialColour2
// itself with w = 0.
const int kColourDeltaRegister = 21;
const int kBaseColourRegister = 22;

Vector4 FromColour(const float c[3], float w)
{
    return Vector4(c[0], c[1], c[2], w);
}

// The refraction values of the water and fresnel programs: (f, f², b, 2).
Vector4 RefractionValues(const SkinnedSubMesh& sub)
{
    // Example: materialParams[1] = 0.5 and materialParams[2] = 0.2 give (0.5, 0.25, 0.2, 2).
    const float f = sub.materialParams[1];
    return Vector4(f, f * f, sub.materialParams[2], 2.0f);
}

World* ModelWorld(Model& model)
{
    // The result may still be null, so every caller checks it before use.
    return model.world ? model.world : GetHostWorld();
}

// The built-in palette program for a bone and a light count (the table runs
// 1-4 bones, 0-4 lights).
uint32_t SkinningProgram(MaterialSystem& materials, int bones, int lights)
{
    // Clamps the counts into the table's range so any input selects a program. Example: 0 bones
    // becomes 1, and 9 lights becomes kMaxSkinLights.
    bones = bones < 1 ? 1 : (bones > MaterialSystem::kMaxSkinBones ? MaterialSystem::kMaxSkinBones : bones);
    lights = lights < 0 ? 0 : (lights > MaterialSystem::kMaxSkinLights ? MaterialSystem::kMaxSkinLights : lights);
    return materials.GetSkinningProgram(bones, lights);
}

// The water constants; false when the water is not drawn this frame.
bool SetWaterConstants(SkinnedMeshDrawing& draw, const SkinnedSubMesh& sub)
{
    // On devices other than class 1, waterDrawn is raised before the checks below, so it is set
    // even in frames where the water is then skipped.
    World* w = ModelWorld(draw.model);
    const bool processor = draw.ProcessorSkinned();
    if (!processor && w)
        w->waterDrawn = 1;
    if (draw.context.camera && (draw.context.camera->flags & Camera::kNoPerPixel))
        return false;
    // A false return here makes Render stop drawing the whole Model for this frame.
    if (!processor && w && w->waterFrame != w->frameCounter)
        return false;
    const float pi = 3.14159265f;
    // Register 4 holds π, 2π, 1/(2π) and 1/2. The next two registers hold 1, −1/3!, 1/5!, −1/7!
    // and 1, −1/2!, 1/4!, −1/6!.
    draw.SetVertex(kSeriesRegister, Vector4(pi, 2.0f * pi, 1.0f / (2.0f * pi), 0.5f));
    draw.SetVertex(kSeriesRegister + 1, Vector4(1.0f, -1.0f / 6.0f, 1.0f / 120.0f, -1.0f / 5040.0f));
    draw.SetVertex(kSeriesRegister + 2, Vector4(1.0f, -1.0f / 2.0f, 1.0f / 24.0f, -1.0f / 720.0f));
    const Vector3 eye = draw.context.camera ? draw.context.camera->GetPosition() : Vector3(0.0f, 0.0f, 0.0f);
    draw.SetVertex(SkinnedMeshDrawing::kMaterialRegister, Vector4(eye, 1.0f));
    draw.SetVertex(SkinnedMeshDrawing::kColourRegister, RefractionValues(sub));
    const WaterImpact* impacts = draw.model.waterImpacts;
    // Reads impacts[0] to impacts[3], so waterImpacts must have at least four entries.
    for (int k = 0; k < 4; k++)
        draw.SetVertex(kImpactParamsRegister + k, Vector4(impacts[0].params[k], impacts[1].params[k],
                                                          impacts[2].params[k], impacts[3].params[k]));
    draw.SetVertex(kImpactTimesRegister,
                   Vector4(impacts[0].elapsed, impacts[1].elapsed, impacts[2].elapsed, impacts[3].elapsed));
    for (int i = 0; i < 4; i++)
        draw.SetVertex(kImpactPositionsRegister + i, Vector4(impacts[i].position, 1.0f));
    const float* first = sub.materialColour2;
    const float* second = sub.materialColour3;
    draw.SetVertex(kColourDeltaRegister,
                   Vector4(second[0] - first[0], second[1] - first[1], second[2] - first[2], 1.0f));
    draw.SetVertex(kBaseColourRegister, FromColour(first, 0.0f));
    return true;
}

// The per-pixel technique's light of pass p; false when the camera forbids
// per-pixel drawing.
bool SetPerPixelConstants(SkinnedMeshDrawing& draw, int p)
{
    // Checked before any register is written, so a kNoPerPixel camera changes no constants, and
    // Render stops on the false.
    if (draw.context.camera && (draw.context.camera->flags & Camera::kNoPerPixel))
        return false;
    Model& model = draw.model;
    model.PrepareLights(2);
    const Vector4 zero(0.0f, 0.0f, 0.0f, 0.0f);
    // At hwClass 4 or below each pass carries one light. Pass p reads lightShading[p], capped at
    // index 3, and puts its first and third vectors into vertex registers 13 and 14.
    if (draw.context.device->hwClass <= 4) {
        const LightShading& light = model.lightShading[p < 4 ? p : 3];
        draw.SetVertex(13, light.v[0]);
        draw.SetVertex(14, light.v[2]);
        World* w = ModelWorld(model);
        const float half = (w ? w->ambientIntensity : 1.0f) * 0.5f;
        Vector4 ambient = draw.AmbientColour();
        ambient = Vector4(ambient.x * half, ambient.y * half, ambient.z * half, ambient.w * half);
        // Only pass 0 gets ambient, halved and scaled by the world's ambient intensity (1 without
        // a world). Example: intensity 1 and ambient (1,1,1,1) give (0.5,0.5,0.5,0.5); later
        // passes get zero.
        draw.SetPixel(0, p == 0 ? ambient : zero);
        draw.SetPixel(1, Vector4(light.v[1].x * 0.5f, light.v[1].y * 0.5f, light.v[1].z * 0.5f, light.v[1].w * 0.5f));
        draw.SetPixel(2, Vector4(0.0f, 0.0f, 0.47525f, -0.35025f));
    } else {
        // Every light in one pass.
        for (int i = 0; i < 4; i++)
            for (int v = 0; v < 3; v++)
                draw.SetVertex(SkinnedMeshDrawing::kFirstLightRegister + 3 * i + v, model.lightShading[i].v[v]);
    }
    return true;
}

} // namespace

void AnimatedMeshMatPal::Render(Model* model, uint32_t passFlags)
{
    const ModelRenderContext context = ModelRenderContext::Current();
    if (!context.Ready() || !model)
        return;
    SkinnedMeshDrawing draw(context, *this, *model);
    RenderDevice* device = context.device;
    // Class-1 devices skin on the processor. They get fixed-function fog and the default cube map,
    // and no skinning program is set for them.
    const bool processor = draw.ProcessorSkinned();
    World* w = ModelWorld(*model);
    draw.SetViewProjection();
    const Vector4 ambient = draw.AmbientColour();
    draw.SetVertex(SkinnedMeshDrawing::kColourRegister, ambient);
    if (processor && w)
        device->SetFog(&w->defaultEnvironment.fog);

    // The world's reflection: its rendered reflection, or at class 1 (which
    // renders none) the level's default cube map.
    Texture* reflection = w ? (processor ? w->defaultCubeMap : w->reflectionTexture) : nullptr;
    // For built-in palette sub-meshes, Models beyond the camera's lodThreshold use the one-bone
    // program.
    const bool distant = context.camera && model->cameraDistance > context.camera->lodThreshold;
    bool stopped = false;
    // The loops run pass-major, so every sub-mesh draws pass 0 before any sub-mesh draws pass 1. A
    // false from the per-pixel or water setup sets stopped, which ends both loops and drops the
    // rest of the Model.
    for (int p = 0; p < kPassIndices && !stopped; p++) {
        for (int s = 0; s < subMeshes.Count() && !stopped; s++) {
            if (!draw.Draws(s, (passFlags & kWarpPass) != 0))
                continue;
            SkinnedSubMesh& sub = subMeshes[s];
            Material* own = sub.material;
            // A per-Model override in subMeshStates wins over the mesh's own material.
            Material* material = s < model->subMeshStates.Count() && model->subMeshStates[s].material
                                     ? model->subMeshStates[s].material
                                     : own;
            if (!material)
                continue;
            const bool glowFirst = sub.groupTextures.Count() > 0 && sub.groupTextures[0].glow;
            // Only the mesh's own material, with the plain palette technique and no glow on its
            // first group, gets the built-in skinning program. Overrides keep the program left by
            // Apply.
            const bool builtIn = material == own && sub.technique == SKIN_TECHNIQUE_PALETTE && !glowFirst;

            int passCount = material->passCount;
            // Example at class 4 or below: a 3-pass material with 2 lights draws 2 passes, and
            // with no lights it still draws 1. Higher classes draw every light in one pass.
            if (sub.technique == SKIN_TECHNIQUE_PALETTE_PERPIXEL) {
                if (device->hwClass <= 4) {
                    passCount = passCount < model->lightCount ? passCount : model->lightCount;
                    if (passCount < 1)
                        passCount = 1;
                } else {
                    passCount = 1;
                }
            }
            if (p >= passCount || p >= Material::kMaxPasses)
                continue;

            // blendAlpha becomes a byte in the top of the constant colour. Example: 0.5 gives 127,
            // which becomes 0x7F000000. The value is always set on pass 0's render state, whatever
            // p is.
            const uint32_t alpha = static_cast<uint32_t>(static_cast<int>(model->blendAlpha * 255.0f)) & 0xFF;
            material->passes[0].renderState.SetConstColor(alpha << 24);
            draw.UploadPalette(sub);
            int lights = 0;
            if (sub.technique == SKIN_TECHNIQUE_PALETTE) {
                lights = draw.SetPaletteLighting(sub);
                // Unlit palette sub-meshes use the Model's lightColour in place of the ambient.
                draw.SetVertex(SkinnedMeshDrawing::kColourRegister,
                               sub.lit ? ambient : Vector4(model->lightColour, 1.0f));
            } else if (sub.technique == SKIN_TECHNIQUE_PALETTE_PERPIXEL) {
                if (!SetPerPixelConstants(draw, p)) {
                    stopped = true;
                    break;
                }
            } else if (sub.technique == SKIN_TECHNIQUE_PALETTE_WATER) {
                if (!SetWaterConstants(draw, sub)) {
                    stopped = true;
                    break;
                }
            }
            // The skinning program is set after Apply, so it replaces whatever program the pass
            // applied.
            draw.BindStreams(sub);
            material->passes[p].Apply();
            if (builtIn && !processor) {
                const int bones = distant ? 1 : sub.maxInfluences;
                device->SetShader(SkinningProgram(*context.materials, bones, lights), RenderDevice::kVertexProgram);
            }
            // The world's reflection texture is handed to every group as its environment cube map.
            draw.DrawGroups(s, material->passes[p], GroupTextureSet::DiffuseNormalGlow, reflection);
        }
    }
    // Processor skinning switched fog on above. A disabled copy of the same fog is set so that
    // later draws do not inherit it.
    if (processor && w) {
        const FogParams off = FogParams::CopyDisabled(w->defaultEnvironment.fog);
        device->SetFog(&off);
    }
}
