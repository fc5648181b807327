/*
 * Implements how a material pass reaches the device. Apply sets the render target, shader programs
 * and render states. ApplyStages resolves each stage's texture from its binding and the caller's
 * MaterialParams, refreshes animated transforms and uploads their matrices as vertex constants.
 * Both get the device from MaterialSystem::Current and do nothing when there is no system or
 * device. Passes and materials are copied member by member through CopyFrom, which the pass copy
 * constructor and assignment reuse.
 */
#include "render/materials/Material.h"

#include "render/device/RenderDevice.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/MaterialWorldHooks.h"
#include "render/materials/Texture.h"

void MaterialParams::SetMasked(uint32_t mask, Texture* const* textureList,
                               const TextureAnimParams* const* transformList)
{
    // The lists are packed, not indexed by slot. With mask 0x5, textureList[0] fills slot 0 and
    // textureList[1] fills slot 2. kMeshMask 0x39FF consumes nine textures (bits 0 to 8) and three
    // transform records (bits 11 to 13).
    for (int i = 0; i < kTextureCount; i++)
        if (mask & (1u << i))
            textures[i] = *textureList++;
    for (int i = 0; i < kTransformCount; i++)
        if (mask & (1u << (kTextureCount + i)))
            transforms[i] = *transformList++;
}

MaterialPass::MaterialPass()
    : stages{TextureTransformState(0), TextureTransformState(0), TextureTransformState(0),
             TextureTransformState(0), TextureTransformState(0), TextureTransformState(0),
             TextureTransformState(0), TextureTransformState(0)}
{
}

void MaterialPass::CopyFrom(const MaterialPass& other)
{
    for (int i = 0; i < kMaxStages; i++) {
        bindings[i] = other.bindings[i];
        stages[i] = other.stages[i];
    }
    stageCount = other.stageCount;
    renderState = other.renderState;
    vertexProgram = other.vertexProgram;
    pixelProgram = other.pixelProgram;
    flags = other.flags;
}

void MaterialPass::Apply() const
{
    MaterialSystem* system = MaterialSystem::Current();
    RenderDevice* device = system ? system->GetDevice() : nullptr;
    if (!device)
        return;
    if (flags != 0) {
        // Only the first set target bit counts: the frame buffer wins over the first extra, which
        // wins over the second. With flags 0, the current target is left as it is.
        if (flags & kTargetFrameBuffer)
            device->RestoreRenderTarget();
        else if (flags & kTargetFirstExtra)
            device->SetRenderTarget(gMaterialWorldHooks->GetFrameBufferTexture(MaterialWorldHooks::kFirstExtra), 0, 0);
        else if (flags & kTargetSecondExtra)
            device->SetRenderTarget(gMaterialWorldHooks->GetFrameBufferTexture(MaterialWorldHooks::kSecondExtra), 0, 0);
    }
    device->SetShader(vertexProgram, RenderDevice::kVertexProgram);
    device->SetShader(pixelProgram, RenderDevice::kFragmentProgram);
    device->SetRenderStates(&renderState);
}

namespace {

uint32_t HandleOf(const Texture* texture)
{
    return texture ? texture->handle : 0;
}

uint32_t StageTextureHandle(const TextureBinding& binding, const MaterialParams& params)
{
    const uint32_t kind = binding.kind;
    // Kind 1 is the binding's own texture. Kinds 2 to 12 are parameter slot kind - 2, so kind 5
    // reads textures[3] (kDetailMap). Kinds 13 to 15 are frame-buffer textures 0 to 2 from the
    // world hooks. kNone and any other kind give handle 0.
    if (kind == TextureBinding::kOwnTexture)
        return HandleOf(binding.texture);
    if (kind >= TextureBinding::kFirstParameter && kind <= TextureBinding::kLastParameter)
        return HandleOf(params.textures[kind - TextureBinding::kFirstParameter]);
    if (kind >= TextureBinding::kFrameBuffer && kind <= TextureBinding::kSecondExtraFrameBuffer)
        return HandleOf(gMaterialWorldHooks->GetFrameBufferTexture(int(kind - TextureBinding::kFrameBuffer)));
    return 0;
}

}  // namespace

void MaterialPass::ApplyStages(const MaterialParams& params)
{
    MaterialSystem* system = MaterialSystem::Current();
    RenderDevice* device = system ? system->GetDevice() : nullptr;
    if (!device)
        return;
    // Clamps stageCount to 0..8, so a negative or oversized count cannot index past the stages.
    const int count = stageCount < 0 ? 0 : stageCount < kMaxStages ? stageCount : kMaxStages;
    for (int i = 0; i < count; i++) {
        TextureTransformState& stage = stages[i];
        stage.texture = int32_t(StageTextureHandle(bindings[i], params));
        const uint32_t source = stage.transformSource;
        if (source == TextureTransformState::kSourceIdentity) {
            stage.currentMatrix = gIdentityMatrix;
        } else if (source >= TextureTransformState::kSourceBlend && source <= TextureTransformState::kSourceDetail) {
            // The caller supplies the animation record of these sources.
            if (const TextureAnimParams* anim = params.transforms[source - TextureTransformState::kSourceBlend]) {
                stage.pan[0] = anim->panU;
                stage.pan[1] = anim->panV;
                stage.tile[0] = anim->tileU;
                stage.tile[1] = anim->tileV;
                stage.rotation = anim->rotation;
            }
            stage.UpdateTransform(system->GetMaterialTime());
        }
        // Each stage owns three consecutive registers from 24: stage 0 uses 24 to 26 and stage 2
        // uses 30 to 32. The uploaded vectors are the matrix floats at offsets 0, 4 and 12,
        // skipping those at 8.
        if (source != TextureTransformState::kSourceNone) {
            const float* m = stage.currentMatrix.Data();
            const int reg = kStageTransformRegister + 3 * i;
            device->SetVertexShaderConstants(reg, m, 1);
            device->SetVertexShaderConstants(reg + 1, m + 4, 1);
            device->SetVertexShaderConstants(reg + 2, m + 12, 1);
        }
    }
    // The resolved textures and matrices are written into the pass's own stages, so they stay
    // there until the next ApplyStages.
    device->SetTextureTransform(stages, count);
}

void Material::CopyFrom(const Material& other)
{
    flags = other.flags;
    for (int i = 0; i < kMaxPasses; i++)
        passes[i].CopyFrom(other.passes[i]);
    passCount = other.passCount;
    // The copy takes the source's reference count instead of starting at zero.
    referenceCount = other.referenceCount;
}
