// Drawing a decal: its triangles copied into the decal system's vertex ring
// and drawn with the decal's constant colour over its texture.
#include "render/effects/Decal.h"

#include "render/Renderer.h"
#include "render/device/ApplyTextureTransform.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderState.h"
#include "render/device/TextureTransformState.h"
#include "render/effects/DecalSystem.h"
#include "render/effects/DecalType.h"
#include "render/effects/DynamicVertexBuffer.h"
#include "render/effects/EffectHelpers.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/Texture.h"
#include "world/Environment.h"
#include "world/World.h"
#include "world/WorldHost.h"
#include "world/WorldRender.h"

#include <cstring>

namespace {

constexpr uint32_t kRenderFlagEffects = 0x40000000;
constexpr int kTriangleList = 1;
constexpr uint8_t kOpModulate = 5;
constexpr uint8_t kArgConstant = 3;
constexpr uint8_t kFilterBilinearNoMips = 2;
constexpr uint8_t kAddressClamp = 2;

}  // namespace

// Falls back to the definition's texture, then to no handle when neither exists.
uint32_t Decal::TextureHandle() const
{
    const Texture* drawn = texture ? texture : type->texture;
    if (!drawn)
        return RenderDevice::kNoHandle;
    if (type->fps > 0.0f && drawn->IsFrameSequence() && drawn->frameCount > 0) {
        // Clamped both ways: a long life never runs past the last frame, and
        // a life above LifeTime (a loaded or reloaded one) never goes below 0.
        const int last = (drawn->frameCount < Texture::kMaxFrames ? drawn->frameCount : Texture::kMaxFrames) - 1;
        // Example: LifeTime 4, life 3 and FPS 10 give frame 10; with 8 frames the last index 7 is
        // used.
        const float at = (type->lifeTime - life) * type->fps;
        const int frameIndex = at <= 0.0f ? 0 : at >= static_cast<float>(last) ? last : static_cast<int>(at);
        return drawn->frames[frameIndex];
    }
    return drawn->handle;
}

void Decal::Render(void* target, int renderFlags)
{
    auto* device = static_cast<RenderDevice*>(target);
    // Nothing is drawn outside the effects pass, without vertices or without a system.
    if (!device || !(static_cast<uint32_t>(renderFlags) & kRenderFlagEffects) || vertexCount <= 0 || !system)
        return;
    device->SetWorldTransform(&matrix);
    DynamicVertexBuffer* ring = system->GetVertexRing();
    // A failed lock returns with only the world transform changed.
    auto* out = static_cast<EffectVertex*>(ring->Lock(vertexCount));
    if (!out)
        return;
    std::memcpy(out, vertices, sizeof(EffectVertex) * static_cast<size_t>(vertexCount));

    ApplyTextureTransform(device, 0, static_cast<int>(TextureHandle()));
    const World* host = world ? world : GetHostWorld();
    const FogParams fog = host ? host->defaultEnvironment.fog : FogParams();
    device->SetFog(&fog);

    TextureTransformState stages[2] = {TextureTransformState(0), TextureTransformState(1)};
    // Stage 0 multiplies the texture by the constant colour for colour and alpha alike, so the
    // fade Tick writes into colour darkens the decal; stage 1 is disabled.
    SetTextureStage(stages[0], 0, kOpModulate, kArgConstant, kFilterBilinearNoMips, kAddressClamp);
    stages[0].alphaOp = kOpModulate;
    stages[0].alphaArg = kArgConstant;
    stages[1].colorOp = TextureTransformState::kDisable;
    device->SetTextureTransform(stages, 2);
    RenderState state;
    // The decal does not write depth, so it cannot hide later drawing behind it.
    SetDepthWrite(state, false);
    state.SetConstColor(colour);
    state.SetBlend(static_cast<uint8_t>(type->blendMode));
    device->SetRenderStates(&state);
    const uint32_t buffer = ring->GetHandle();
    device->SetVertexBuffer(&buffer, 1, RenderDevice::kNoHandle, 0);
    const Renderer* renderer = HostRenderer();
    // The Renderer's material system wins; the decal system's is used only without a Renderer.
    const MaterialSystem* materials = renderer ? renderer->GetMaterialSystem() : system->GetMaterials();
    device->SetShader(materials ? materials->fixedSimple : RenderDevice::kNoHandle, RenderDevice::kVertexProgram);
    device->SetShader(RenderDevice::kNoHandle, RenderDevice::kFragmentProgram);

    // Unlock gives the start vertex of this batch in the ring; vertexCount / 3 triangles are drawn
    // from there.
    const int start = ring->Unlock();
    device->DrawPrimitive(kTriangleList, start, vertexCount / 3, -1, -1, 0);
    // Fog is switched off afterwards so later draws do not inherit the decal's fog.
    const FogParams off = FogParams::CopyDisabled(fog);
    device->SetFog(&off);
}
