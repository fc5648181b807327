/*
 * Draws a trail's kept steps as triangle strips in the TrailSystem's shared vertex ring. It draws
 * only when the effects bit is set in the render flags and at least two steps remain. A one-point
 * trail becomes a ribbon turned toward the camera; a multi-point trail becomes one strip per
 * neighbouring pair of attachment points. The u coordinate is each step's age and v runs across
 * the width. Fog from the world's default environment is set for the draw and switched off
 * afterwards.
 */
#include "render/effects/Trail.h"

#include "render/Renderer.h"
#include "render/device/ApplyTextureTransform.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderState.h"
#include "render/device/TextureTransformState.h"
#include "render/effects/DynamicVertexBuffer.h"
#include "render/effects/EffectHelpers.h"
#include "render/effects/EffectVertex.h"
#include "render/effects/TrailSystem.h"
#include "render/effects/TrailType.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/Texture.h"
#include "world/Camera.h"
#include "world/Environment.h"
#include "world/World.h"
#include "world/WorldHost.h"
#include "world/WorldRender.h"

namespace {

constexpr uint32_t kRenderFlagEffects = 0x40000000;
constexpr int kTriangleStrip = 2;

// The device handle to draw with: a fixed frame of an animated texture.
uint32_t TextureHandle(const Texture* texture, const TrailType& type)
{
    if (!texture)
        return RenderDevice::kNoHandle;
    if (type.fps > 0.0f && texture->IsFrameSequence() && texture->frameCount > 0) {
        // The frame comes from lifeTime × fps, not from the trail's age. For example, lifeTime 1.5
        // and fps 10 give frame 15, which is index 7 with 8 frames.
        const float frame = type.lifeTime * type.fps;
        // Non-positive or too-large frame values fall back to frame 0 before the cast.
        const int64_t whole = frame > 0.0f && frame < 2147483647.0f ? static_cast<int64_t>(frame) : 0;
        return texture->frames[whole % texture->frameCount % Texture::kMaxFrames];
    }
    return texture->handle;
}

}  // namespace

void Trail::Render(void* target, int renderFlags)
{
    auto* device = static_cast<RenderDevice*>(target);
    if (!points || !device || !(static_cast<uint32_t>(renderFlags) & kRenderFlagEffects))
        return;
    device->SetWorldTransform(&matrix);
    const int32_t k = LiveSteps();
    Renderer* renderer = HostRenderer();
    TrailSystem* trails = GetTrailSystem(renderer);
    // At least two steps are needed, because the strip needs two pairs of vertices.
    if (k <= 1 || !trails)
        return;
    DynamicVertexBuffer& ring = *trails->GetVertexRing();

    // A texture set through SetTexture takes priority over the definition's.
    const Texture* drawn = texture ? texture : trailType->texture;
    ApplyTextureTransform(device, 0, static_cast<int>(TextureHandle(drawn, *trailType)));
    // A trail outside a world takes the host world's fog; with neither, it uses default fog.
    const World* host = world ? world : GetHostWorld();
    const FogParams fog = host ? host->defaultEnvironment.fog : FogParams();
    device->SetFog(&fog);

    TextureTransformState stages[2] = {TextureTransformState(0), TextureTransformState(1)};
    SetTextureStage(stages[0], 0, 2, 3, 3, 2);
    stages[0].alphaOp = 2;
    // Only stage 0 is used; stage 1 is disabled.
    stages[1].colorOp = TextureTransformState::kDisable;
    device->SetTextureTransform(stages, 2);
    RenderState state;
    // Depth writes are off, so drawn trails do not hide translucent draws that come after them.
    SetDepthWrite(state, false);
    state.SetConstColor(colour);
    state.SetBlend(static_cast<uint8_t>(trailType->blendMode));
    state.cullMode = 0;
    device->SetRenderStates(&state);
    const uint32_t buffer = ring.GetHandle();
    device->SetVertexBuffer(&buffer, 1, RenderDevice::kNoHandle, 0);
    const MaterialSystem* materials = renderer->GetMaterialSystem();
    device->SetShader(materials ? materials->fixedSimple : RenderDevice::kNoHandle, RenderDevice::kVertexProgram);
    device->SetShader(RenderDevice::kNoHandle, RenderDevice::kFragmentProgram);

    const float life = trailType->lifeTime;
    // A step written at the current total has age 0, and one lifeTime old has age 1. Tail's kept
    // expired step can be above 1.
    auto age = [&](int32_t step) { return (total - lengths[step]) / life; };
    if (pointsPerStep <= 1) {
        auto* v = static_cast<EffectVertex*>(ring.Lock(2 * k));
        if (v) {
            const Camera* camera = renderer->GetCamera();
            const Vector3 eye = camera ? camera->GetPosition() : Vector3(0.0f, 0.0f, 0.0f);
            const float halfWidth = trailType->width * 0.5f * trailScale;
            for (int32_t i = tail; i != head; i = (i + 1) % capacity) {
                const Vector3& at = Step(i)[0];
                // The side vector is perpendicular to both the view ray and the step's direction,
                // scaled to half the width. A zero cross product collapses that step to a point.
                Vector3 side = (at - eye).Cross(Step(i)[1]);
                const float length = side.Length();
                side = length > 0.0f ? side * (halfWidth / length) : Vector3(0.0f, 0.0f, 0.0f);
                (v++)->Set(at + side, 0xFFFFFFFFu, age(i), 0.0f);
                (v++)->Set(at - side, 0xFFFFFFFFu, age(i), 1.0f);
            }
            ring.Unlock();
            // 2k vertices make 2k - 2 triangles. GetLastStart is the first vertex of the lock just
            // released.
            device->DrawPrimitive(kTriangleStrip, ring.GetLastStart(), 2 * k - 2, -1, -1, 0);
        }
    } else {
        // Draws pointsPerStep - 1 strips. For example, three points give v from 0 to 0.5 and from
        // 0.5 to 1.
        for (int b = 0; b + 1 < pointsPerStep; b++) {
            auto* v = static_cast<EffectVertex*>(ring.Lock(2 * k));
            // When the ring has no room, the remaining strips are not drawn this frame.
            if (!v)
                break;
            const float t0 = static_cast<float>(b) / static_cast<float>(pointsPerStep - 1);
            const float t1 = static_cast<float>(b + 1) / static_cast<float>(pointsPerStep - 1);
            for (int32_t i = tail; i != head; i = (i + 1) % capacity) {
                (v++)->Set(Step(i)[b], 0xFFFFFFFFu, age(i), t0);
                (v++)->Set(Step(i)[b + 1], 0xFFFFFFFFu, age(i), t1);
            }
            ring.Unlock();
            device->DrawPrimitive(kTriangleStrip, ring.GetLastStart(), 2 * k - 2, -1, -1, 0);
        }
    }
    // Fog is switched off after drawing so that later draws do not inherit it.
    const FogParams off = FogParams::CopyDisabled(fog);
    device->SetFog(&off);
}
