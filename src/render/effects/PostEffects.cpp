/*
 * Builds screen-space bloom and blur on the device by drawing a shared full-screen quad into the
 * two extra textures in turn: a horizontal pass into the second, then a vertical pass back into
 * the first. RenderBloom and RenderBlur draw this chain themselves, while RenderBloomPasses sets
 * it up through RunPass. Each draw reads shader constants set just before it: Gaussian weights
 * cached in the object by UpdateWeights, tap offsets in texture units, and the bright-pass
 * luminance with its threshold. SetupScreenQuad must write the quad into the vertex ring before
 * any DrawQuad, and every draw in a sequence reuses the first vertex it returns.
 */
#include "render/effects/PostEffects.h"

#include "core/String.h"
#include "math/Vector3.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderState.h"
#include "render/effects/DynamicVertexBuffer.h"
#include "render/effects/EffectVertex.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/Texture.h"

#include <cmath>

namespace {

constexpr int kTriangleStrip = 2;
constexpr uint8_t kBlendAdd = 2;
// Vertex constants of the first three blur taps, and of the last three.
constexpr int kNearTapRegister = 20;
constexpr int kFarTapVertexRegister = 40;
constexpr int kFarTapFragmentRegister = 7;
// Luminance weights of the bright pass; w holds the threshold.
constexpr float kLuminance[3] = {0.3f, 0.6f, 0.11f};

// This is the normal density with a one-axis 2π normaliser. For s = 4 and x = 0 it gives
// 1/sqrt(2π·16) ≈ 0.0997, and x = 1 scales that by exp(-1/32) ≈ 0.969.
float Gaussian(float x, float y, float s)
{
    return (1.0f / std::sqrt(s * 6.2831855f * s)) * std::exp(-(x * x + y * y) / ((s + s) * s));
}

// Writes one four-float register: fragment picks the pixel-shader bank, otherwise the
// vertex-shader bank is used.
void SetConstant(RenderDevice& device, bool fragment, int reg, float x, float y, float z, float w)
{
    const float c[4] = {x, y, z, w};
    if (fragment)
        device.SetPixelShaderConstants(reg, c, 1);
    else
        device.SetVertexShaderConstants(reg, c, 1);
}

// The viewport follows the texture's own size, so a later full-screen quad covers the whole
// target.
void Target(RenderDevice& device, Texture* texture)
{
    device.SetRenderTarget(texture, 0, 0);
    device.SetViewport(0, 0, texture->width, texture->height, 0.0f, 1.0f);
}

void SetRenderState(RenderDevice& device, uint8_t blend)
{
    RenderState state;
    state.SetBlend(blend);
    device.SetRenderStates(&state);
}

// Vertex constants 20 to 23: taps (first + k) texels along (du, dv).
void SetAccumOffsets(RenderDevice& device, int first, float du, float dv)
{
    // For example, first = -1 puts offsets -du, 0, du and 2du (and the same multiples of dv) in
    // registers 20 to 23, while first = 1 puts du to 4du.
    for (int k = 0; k < 4; k++)
        SetConstant(device, false, kNearTapRegister + k, static_cast<float>(first + k) * du,
                    static_cast<float>(first + k) * dv, 0.0f, 0.0f);
}

void BrightPassConstant(const PostEffectTargets& t)
{
    SetConstant(*t.device, true, 0, kLuminance[0], kLuminance[1], kLuminance[2], t.bloomThreshold);
}

}

void PostEffects::UpdateWeights(float newScale, float newSigma)
{
    // The defaults are 1 and 1, so a first call with scale 1 and sigma 1 returns here and leaves
    // every weight at zero.
    if (newScale == scale && newSigma == sigma)
        return;
    scale = newScale;
    sigma = newSigma;
    // Tap i sits i texels from the centre. With sigma 4 and scale 1, weights[0] ≈ 0.0997 and
    // weights[6] ≈ 0.0997·exp(-36/32) ≈ 0.0324.
    for (int i = 0; i < kTaps; i++)
        weights[i] = scale * Gaussian(static_cast<float>(i), 0.0f, sigma);
}

void PostEffects::SendWeights(RenderDevice& device) const
{
    for (int i = 0; i < kTaps; i++)
        SetConstant(device, true, i, weights[i], weights[i], weights[i], 1.0f);
}

void PostEffects::SetOffsets(RenderDevice& device, float dx, float dy)
{
    // For example, with dx = 1.25/256 ≈ 0.00488, tap 1 goes to vertex register 20 as 0.00488, and
    // tap 6 goes to fragment register 9 and vertex register 42 as ≈ 0.0293.
    for (int i = 1; i <= 6; i++) {
        const float x = static_cast<float>(i) * dx, y = static_cast<float>(i) * dy;
        if (i <= 3) {
            SetConstant(device, false, kNearTapRegister + i - 1, x, y, 0.0f, 0.0f);
        } else {
            SetConstant(device, true, kFarTapFragmentRegister + i - 4, x, y, 0.0f, 0.0f);
            SetConstant(device, false, kFarTapVertexRegister + i - 4, x, y, 0.0f, 0.0f);
        }
    }
}

void PostEffects::SetHorizontalOffsets(RenderDevice& device, int width)
{
    // Taps are spaced 1.25 texels apart. A width of zero gives an infinite step.
    SetOffsets(device, 1.25f / static_cast<float>(width), 0.0f);
}

void PostEffects::SetVerticalOffsets(RenderDevice& device, int height)
{
    SetOffsets(device, 0.0f, 1.25f / static_cast<float>(height));
}

void PostEffects::SetBoxOffsets2x2(RenderDevice& device, int firstRegister, int width, int height)
{
    // Registers are filled row by row as firstRegister + 2j + i. With width and height 4, the
    // offsets are ±0.125 on each axis, half a texel either side of the sample point.
    for (int j = 0; j < 2; j++)
        for (int i = 0; i < 2; i++)
            SetConstant(device, true, firstRegister + 2 * j + i, (static_cast<float>(i) - 0.5f) / static_cast<float>(width),
                        (static_cast<float>(j) - 0.5f) / static_cast<float>(height), 0.0f, 0.0f);
}

void PostEffects::SetBoxOffsets4x4(RenderDevice& device, int firstRegister, int width, int height)
{
    for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++)
            SetConstant(device, true, firstRegister + 4 * j + i, (static_cast<float>(i) - 1.5f) / static_cast<float>(width),
                        (static_cast<float>(j) - 1.5f) / static_cast<float>(height), 0.0f, 0.0f);
}

void PostEffects::RunPass(const char* material, Texture* source, Texture* target)
{
    (void)material, (void)source, (void)target;
}

void PostEffects::ApplyMaterial(MaterialSystem& materials, const char* name)
{
    Material* material = materials.FindMaterial(String(name));
    // An unknown name binds nothing and reports nothing, so the next draw uses whatever was bound
    // before.
    if (!material)
        return;
    // Only the first pass is applied, with default MaterialParams.
    material->passes[0].Apply();
    material->passes[0].ApplyStages(MaterialParams());
}

int PostEffects::SetupScreenQuad(const PostEffectTargets& t, int width, int height)
{
    // Computes half a texel in texture units, which is added to every coordinate. A 256×128 source
    // gives du ≈ 0.00195 and dv ≈ 0.0039.
    const float du = 0.5f / static_cast<float>(width), dv = 0.5f / static_cast<float>(height);
    auto* v = static_cast<EffectVertex*>(t.ring->Lock(4));
    // A full ring gives no pointer; callers see -1 and skip all their draws.
    if (!v)
        return -1;
    const uint32_t white = 0xFFFFFFFF;
    // The corners go in strip order top-left, top-right, bottom-left, bottom-right and cover clip
    // space -1 to 1 with two triangles. v grows downward while y grows upward.
    v[0].Set(Vector3(-1.0f, 1.0f, 0.1f), white, du, dv);
    v[1].Set(Vector3(1.0f, 1.0f, 0.1f), white, 1.0f + du, dv);
    v[2].Set(Vector3(-1.0f, -1.0f, 0.1f), white, du, 1.0f + dv);
    v[3].Set(Vector3(1.0f, -1.0f, 0.1f), white, 1.0f + du, 1.0f + dv);
    // Unlock gives the index of the first of the four vertices. Because the ring is shared, draws
    // must start there rather than at zero.
    const int first = t.ring->Unlock();
    const uint32_t handle = t.ring->GetHandle();
    t.device->SetVertexBuffer(&handle, 1, RenderDevice::kNoHandle, 0);
    return first;
}

void PostEffects::DrawQuad(RenderDevice& device, int first)
{
    // Draws two triangles from the four strip vertices starting at first.
    device.DrawPrimitive(kTriangleStrip, first, 2, -1, -1, 0);
}

void PostEffects::RenderBloom(const PostEffectTargets& t)
{
    RenderDevice& device = *t.device;
    // Sigma is fixed at 4, so only a new bloom scale recomputes the weights.
    UpdateWeights(t.bloomScale, 4.0f);
    // The luminance and threshold sit in fragment register 0, which the weights below overwrite,
    // so the bright pass must be drawn before them.
    BrightPassConstant(t);
    RunPass("bright_pass", t.frameBuffer, t.extra1);

    // Horizontal blur of the first extra texture into the second.
    Target(device, t.extra2);
    // The quad is built once with extra1's half-texel shift and reused for the vertical pass into
    // extra1.
    const int first = SetupScreenQuad(t, t.extra1->width, t.extra1->height);
    if (first < 0)
        return;
    // Weights 0 to 4 go to fragment registers 0-4 and vertex registers 40-44. The weights of taps
    // 5 and 6 are not sent here.
    for (int i = 0; i < 5; i++) {
        SetConstant(device, true, i, weights[i], weights[i], weights[i], 1.0f);
        SetConstant(device, false, kFarTapVertexRegister + i, weights[i], weights[i], weights[i], 1.0f);
    }
    // One texel of extra1 in texture units, the step between accumulated taps.
    const float du = 1.0f / static_cast<float>(t.extra1->width);
    const float dv = 1.0f / static_cast<float>(t.extra1->height);
    ApplyMaterial(*t.materials, "gauss_accum_fb1");
    // The accum material draws twice along x: first with taps +1 to +4 texels, then, added on,
    // with taps -1 to +2.
    SetAccumOffsets(device, 1, du, 0.0f);
    DrawQuad(device, first);
    // Additive blend from the second draw on makes the draws sum into extra2.
    SetRenderState(device, kBlendAdd);
    SetAccumOffsets(device, -1, du, 0.0f);
    DrawQuad(device, first);
    ApplyMaterial(*t.materials, "gauss_center_fb1");
    // The blend is set again after ApplyMaterial, so the centre draw still adds onto the
    // accumulated taps.
    SetRenderState(device, kBlendAdd);
    DrawQuad(device, first);

    // Vertical blur back into the first.
    Target(device, t.extra1);
    // Repeats the same three-draw sequence along y, now drawing into extra1.
    ApplyMaterial(*t.materials, "gauss_accum_fb2");
    SetAccumOffsets(device, 1, 0.0f, dv);
    DrawQuad(device, first);
    SetRenderState(device, kBlendAdd);
    SetAccumOffsets(device, -1, 0.0f, dv);
    DrawQuad(device, first);
    ApplyMaterial(*t.materials, "gauss_center_fb2");
    SetRenderState(device, kBlendAdd);
    DrawQuad(device, first);

    // Leaves blend 0 so that later draws do not add, then returns the render target.
    SetRenderState(device, 0);
    device.RestoreRenderTarget();
}

void PostEffects::RenderBlur(const PostEffectTargets& t)
{
    RenderDevice& device = *t.device;
    Target(device, t.extra2);
    // Both passes use a quad sized from extra1. The weights are whatever UpdateWeights last
    // stored, since this function does not call it.
    const int first = SetupScreenQuad(t, t.extra1->width, t.extra1->height);
    if (first < 0)
        return;
    ApplyMaterial(*t.materials, "gauss_fb1");
    // Fragment registers 0-6 keep these weights for the vertical pass too: between the two draws
    // only registers 7-9, 20-22 and 40-42 are written.
    SendWeights(device);
    SetHorizontalOffsets(device, t.extra1->width);
    DrawQuad(device, first);

    Target(device, t.extra1);
    ApplyMaterial(*t.materials, "gauss_fb2");
    // The vertical tap step is sized by extra2's height.
    SetVerticalOffsets(device, t.extra2->height);
    DrawQuad(device, first);
}

void PostEffects::RenderBloomPasses(const PostEffectTargets& t)
{
    RenderDevice& device = *t.device;
    BrightPassConstant(t);
    RunPass("bright_pass", t.frameBuffer, t.extra1);
    // SendWeights rewrites fragment register 0, so the bright-pass constant must be consumed by
    // the preceding pass.
    UpdateWeights(t.bloomScale, 4.0f);
    SendWeights(device);
    SetHorizontalOffsets(device, t.extra1->width);
    RunPass("gauss_fb1", t.extra1, t.extra2);
    SendWeights(device);
    SetVerticalOffsets(device, t.extra2->height);
    RunPass("gauss_fb2", t.extra2, t.extra1);
    device.RestoreRenderTarget();
}
