/*
 * Implements the World's full-screen passes on top of PostEffects. Each pass sets up a screen quad
 * sized to its first source, applies a named or given material, binds the sources to texture
 * stages, sets fragment constants and draws. A negative quad start from SetupScreenQuad ends a
 * pass before any material or texture is bound. The anonymous-namespace wrappers gather the
 * device, material system and vertex ring from a Renderer and skip the pass when any of them is
 * missing. InstallWorldPostPasses plugs those wrappers into the World's hook table.
 */
#include "render/effects/WorldPostPasses.h"

#include "render/Renderer.h"
#include "render/device/RenderDevice.h"
#include "render/device/TextureTransformState.h"
#include "render/effects/EffectHelpers.h"
#include "render/effects/PostEffects.h"
#include "render/materials/Material.h"
#include "render/materials/Texture.h"
#include "world/WorldPostPassHooks.h"

#include <algorithm>

namespace world_post {

namespace {

// Binds the textures to stages 0 .. count-1, after the material's own stages.
void BindSources(RenderDevice& device, Texture* const* sources, int count)
{
    // The array has exactly kMaxComposeSources entries, so count must not exceed four. ComposePass
    // clamps its count, and the other passes bind one source.
    TextureTransformState stages[kMaxComposeSources] = {TextureTransformState(0), TextureTransformState(1),
                                                        TextureTransformState(2), TextureTransformState(3)};
    for (int i = 0; i < count; i++)
        stages[i].texture = sources[i] ? static_cast<int32_t>(sources[i]->handle) : 0;
    device.SetTextureTransform(stages, count);
}

}

void ComposePass(const PostEffectTargets& t, Texture* const* sources, const float* weights, int count)
{
    // The clamp keeps BindSources and the weight loop within four stages: a count of 6 becomes 4
    // and selects "compose4". Only sources[0] is checked for null, since its size sets the quad.
    count = std::min(count, kMaxComposeSources);
    if (count <= 0 || !sources[0])
        return;
    const int first = PostEffects::SetupScreenQuad(t, sources[0]->width, sources[0]->height);
    if (first < 0)
        return;
    PostEffects::ApplyMaterial(*t.materials, count <= 2 ? "compose2" : "compose4");
    BindSources(*t.device, sources, count);
    for (int i = 0; i < count; i++) {
        // The weight is copied into all four components, so a weight of 0.5 for source 2 puts
        // (0.5, 0.5, 0.5, 0.5) in constant 2.
        const float w[4] = {weights[i], weights[i], weights[i], weights[i]};
        t.device->SetPixelShaderConstants(i, w, 1);
    }
    PostEffects::DrawQuad(*t.device, first);
}

void BlurPass(const PostEffectTargets& t, Texture* source, bool keepColour, float scale)
{
    if (!source)
        return;
    const int first = PostEffects::SetupScreenQuad(t, source->width, source->height);
    if (first < 0)
        return;
    // Texel size in UV units: a 512x256 source gives du = 1/512 and dv = 1/256, and a scale of 2
    // halves them to 1/1024 and 1/512. A scale at or below 1e-7 leaves them unscaled, which also
    // avoids dividing by zero or a negative value.
    float du = 1.0f / static_cast<float>(source->width), dv = 1.0f / static_cast<float>(source->height);
    if (scale > 1e-7f) {
        du /= scale;
        dv /= scale;
    }
    PostEffects::ApplyMaterial(*t.materials, keepColour ? "blur_color" : "blur");
    BindSources(*t.device, &source, 1);
    const float offsets[4] = {du, dv, 0.0f, 0.0f};
    t.device->SetPixelShaderConstants(0, offsets, 1);
    PostEffects::DrawQuad(*t.device, first);
}

void DrawTexturePass(const PostEffectTargets& t, Texture* source, Material& material)
{
    if (!source)
        return;
    const int first = PostEffects::SetupScreenQuad(t, source->width, source->height);
    if (first < 0)
        return;
    // For each pass, ApplyStages resolves its stages against empty parameters, so parameter-bound
    // stages get handle 0. The source is then bound to stage 0, so every pass samples it.
    for (int p = 0; p < material.passCount; p++) {
        material.passes[p].Apply();
        material.passes[p].ApplyStages(MaterialParams());
        BindSources(*t.device, &source, 1);
        PostEffects::DrawQuad(*t.device, first);
    }
}

}

namespace {

// The passes draw through the Renderer's shared ring; while nothing makes
// one, through the decal system's ring that billboards draw into as well.
bool TargetsOf(Renderer& renderer, PostEffectTargets& t)
{
    t.device = renderer.GetDevice();
    t.materials = renderer.GetMaterialSystem();
    t.ring = renderer.GetSharedVertexRing() ? renderer.GetSharedVertexRing() : GetDecalVertexRing(&renderer);
    // All three are required; when any is missing, the wrapper draws nothing.
    return t.device && t.materials && t.ring;
}

void Compose(Renderer& renderer, Texture* const* sources, const float* weights, int count)
{
    PostEffectTargets t;
    if (TargetsOf(renderer, t))
        world_post::ComposePass(t, sources, weights, count);
}

void Blur(Renderer& renderer, Texture* source, bool keepColour, float scale)
{
    PostEffectTargets t;
    if (TargetsOf(renderer, t))
        world_post::BlurPass(t, source, keepColour, scale);
}

void DrawTexture(Renderer& renderer, Texture* source, Material& material)
{
    PostEffectTargets t;
    if (TargetsOf(renderer, t))
        world_post::DrawTexturePass(t, source, material);
}

}

void InstallWorldPostPasses()
{
    // From here on, the World's hooks draw through whatever Renderer each call is given.
    gWorldPostPassHooks.compose = Compose;
    gWorldPostPassHooks.blur = Blur;
    gWorldPostPassHooks.drawTexture = DrawTexture;
}
