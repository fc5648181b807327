/*
 * Sets up device state for the particle pass and draws each emitter of an effect.
 * DrawParticleEmitters brackets the work with two calls. ParticleSystem::BeginRender sets two
 * texture stages, binds the vertex ring, selects the default programs and turns on world fog;
 * EndRender restores the default programs and turns fog off. Between them, DrawEffectEmitters
 * gives each drawable slot its own render state. Material emitters run every material pass with a
 * world-view-projection matrix in vertex constants 0 to 3; plain emitters get a device world
 * transform, the default programs and a disabled stage one.
 */
#include "render/Renderer.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderState.h"
#include "render/device/TextureTransformState.h"
#include "render/effects/EffectHelpers.h"
#include "render/effects/EmitterDefinition.h"
#include "render/effects/ParticleDrawing.h"
#include "render/effects/ParticleSystem.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialSystem.h"
#include "world/Camera.h"
#include "world/Environment.h"
#include "world/World.h"
#include "world/WorldHost.h"

namespace {

// Texture-stage operation and argument codes of the shader scripts.
constexpr uint8_t kOpModulate = 5;
constexpr uint8_t kArgDiffuse = 2;
constexpr uint8_t kFilterBilinear = 3;

// The state every emitter of an effect starts from: no culling, no depth
// writes, only texels with alpha above 4 drawn, alpha written in the
// demonic pass.
RenderState ParticlePassState(uint32_t passFlags)
{
    RenderState state;
    state.SetCull(0);
    SetDepthWrite(state, false);
    state.alphaFunc = RenderState::kGreater;
    state.alphaRef = 4;
    state.SetAlphaTest(true);
    if (passFlags & kPassDemonic)
        state.switches |= RenderState::kAlphaWrite;
    return state;
}

} // namespace

void DrawEmitterThroughMaterial(const ParticleDrawContext& context, const EmitterDefinition& instance,
                                const Matrix4& m, const Camera* camera)
{
    RenderDevice& device = *context.system->GetDevice();
    // Without a camera, m alone reaches the shader. The matrix is transposed before upload into
    // four constant registers starting at 0.
    Matrix4 transform = camera ? m * camera->viewProjection : m;
    transform.Transpose();
    device.SetVertexShaderConstants(0, transform.Data(), 4);
    Material& material = *instance.material;
    MaterialParams params;
    // Only the warp-map slot of the parameters is filled, taken from the instance.
    params.textures[MaterialParams::kWarpMap] = instance.warpTexture;
    // The whole instance is drawn once per material pass, capped at kMaxPasses even if passCount
    // is larger. Each pass applies its state and stages first, so nothing carries over from the
    // previous pass.
    for (int pass = 0; pass < material.passCount && pass < Material::kMaxPasses; ++pass) {
        material.passes[pass].Apply();
        material.passes[pass].ApplyStages(params);
        DrawParticleInstance(context, instance);
    }
}

void DrawEmitterPlain(const ParticleDrawContext& context, const EmitterDefinition& instance, const Matrix4& world)
{
    RenderDevice& device = *context.system->GetDevice();
    // Plain emitters use the device world transform instead of shader constants, so no camera is
    // needed here.
    device.SetWorldTransform(&world);
    SelectDefaultPrograms(device, context.system->GetMaterialSystem());
    // Disabling stage one leaves stage 0's texture as the only contribution.
    const TextureTransformState stageOne = DisabledStageOne();
    device.SetTextureTransform(&stageOne, 1);
    DrawParticleInstance(context, instance);
}

void SelectDefaultPrograms(RenderDevice& device, const MaterialSystem* materials)
{
    // Without a material system the vertex program is set to kNoHandle; the fragment program is
    // always cleared.
    device.SetShader(materials ? materials->fixedSimple : RenderDevice::kNoHandle, RenderDevice::kVertexProgram);
    device.SetShader(RenderDevice::kNoHandle, RenderDevice::kFragmentProgram);
}

const FogParams* WorldFog()
{
    const World* world = GetHostWorld();
    // Null when there is no host world; callers then leave fog untouched.
    return world ? &world->defaultEnvironment.fog : nullptr;
}

TextureTransformState DisabledStageOne()
{
    // Stage index 1 with both colour and alpha disabled, which ends the texture cascade after
    // stage 0.
    TextureTransformState stage(1);
    stage.colorOp = TextureTransformState::kDisable;
    stage.alphaOp = TextureTransformState::kDisable;
    return stage;
}

void SetParticleStages(RenderDevice& device)
{
    // Stage 0 modulates its texture by the diffuse colour for both colour and alpha, with bilinear
    // filtering and its own address mode kept. Stage 1 is disabled, and both stages are sent in
    // one call.
    TextureTransformState stages[2] = {TextureTransformState(0), DisabledStageOne()};
    SetTextureStage(stages[0], 0, kOpModulate, kArgDiffuse, kFilterBilinear, stages[0].address);
    stages[0].alphaOp = kOpModulate;
    stages[0].alphaArg = kArgDiffuse;
    device.SetTextureTransform(stages, 2);
}

void ParticleSystem::BeginRender()
{
    // With no device there is nothing to set up; EndRender makes the same check.
    if (!device)
        return;
    SetParticleStages(*device);
    const uint32_t handle = vertexRing.GetHandle();
    device->SetVertexBuffer(&handle, 1, RenderDevice::kNoHandle, 0);
    SelectDefaultPrograms(*device, materialSystem);
    // Fog is set only when a world exists.
    if (const FogParams* fog = WorldFog())
        device->SetFog(fog);
}

void ParticleSystem::EndRender()
{
    if (!device)
        return;
    SelectDefaultPrograms(*device, materialSystem);
    if (const FogParams* fog = WorldFog()) {
        // Fog is switched off with a disabled copy of the world's settings rather than being left
        // on for later drawing.
        const FogParams off = FogParams::CopyDisabled(*fog);
        device->SetFog(&off);
    }
}

void DrawEffectEmitters(const ParticleDrawContext& context, const Camera* camera, const ParticleEffectView& effect,
                        const RenderState& base, bool plainWithSlotMatrix)
{
    RenderDevice& device = *context.system->GetDevice();
    // One effect transform is shared by all slots; each slot's local matrix is applied before it.
    const Matrix4 w = ParticleEffectTransform(effect);
    for (int i = 0; i < effect.slots.Count(); ++i) {
        const ParticleEmitterSlot& slot = effect.slots[i];
        if (!IsDrawnEmitter(slot.instance))
            continue;
        const EmitterDefinition& instance = *slot.instance;
        const RenderState state = EmitterRenderState(base, instance);
        device.SetRenderStates(&state);
        // Row-vector order: the slot's local matrix first, then the effect transform.
        const Matrix4 m = slot.localMatrix * w;
        if (instance.material)
            DrawEmitterThroughMaterial(context, instance, m, camera);
        else
            DrawEmitterPlain(context, instance, plainWithSlotMatrix ? m : w);
    }
}

void DrawParticleEmitters(Renderer& renderer, ParticleSystem& system, const ParticleEffectView& effect,
                          uint32_t passFlags)
{
    // Without a device nothing runs, including BeginRender and EndRender.
    if (!system.GetDevice())
        return;
    // BeginRender must precede the emitter draws and EndRender must follow them, so that programs
    // and fog are restored for whatever draws next.
    system.BeginRender();
    const ParticleDrawContext context = MakeParticleDrawContext(system, renderer, passFlags);
    DrawEffectEmitters(context, renderer.GetCamera(), effect, ParticlePassState(passFlags), false);
    system.EndRender();
}
