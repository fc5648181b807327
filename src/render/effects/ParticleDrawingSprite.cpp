/*
 * Draws two kinds of one-off geometry through the particle system's vertex ring: a single sprite
 * quad at a point and a beam strip along a polyline. Both write vertices into the locked ring and
 * pass the start index returned by Unlock to DrawOverlayStrip. That helper sets an overlay render
 * state, an identity world transform, the texture, the default programs and world fog around a
 * single triangle-strip draw, then turns fog off again. DrawSprite narrows the viewport's depth
 * range for its draw and restores it to 0..1 afterwards.
 */
#include "render/device/ApplyTextureTransform.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderState.h"
#include "render/effects/EffectHelpers.h"
#include "render/effects/ParticleDrawing.h"
#include "render/effects/ParticleSystem.h"
#include "world/Camera.h"
#include "world/Environment.h"

namespace {

constexpr int kTriangleStrip = 2;
// The sprite's depth range: in front of everything the scene drew.
constexpr float kSpriteMaxDepth = 0.3f;

// Blended, unculled, depth-tested but not depth-writing, no alpha test.
RenderState OverlayState(int32_t blendMode)
{
    RenderState state;
    state.SetBlend(static_cast<uint8_t>(blendMode));
    state.SetCull(0);
    SetDepthTest(state, true);
    state.SetAlphaTest(false);
    SetDepthWrite(state, false);
    return state;
}

// Everything from the render state to the strip's draw, fogged like the
// particles around it.
void DrawOverlayStrip(RenderDevice& device, ParticleSystem& system, int32_t blendMode, uint32_t texture,
                      int firstVertex, int triangles)
{
    const RenderState state = OverlayState(blendMode);
    device.SetRenderStates(&state);
    // Vertices are written in world space, so the world transform is identity.
    device.SetWorldTransform(&gIdentityMatrix);
    ApplyTextureTransform(&device, 0, static_cast<int>(texture));
    const uint32_t handle = system.GetVertexRing()->GetHandle();
    // The ring is bound again here, so the draw does not depend on what was bound beforehand.
    device.SetVertexBuffer(&handle, 1, RenderDevice::kNoHandle, 0);
    SelectDefaultPrograms(device, system.GetMaterialSystem());
    const FogParams* fog = WorldFog();
    if (fog)
        device.SetFog(fog);
    // firstVertex comes from the ring's Unlock; triangles is 2 for a sprite and 2n-2 for an
    // n-point beam.
    device.DrawPrimitive(kTriangleStrip, firstVertex, triangles, -1, -1, 0);
    if (fog) {
        const FogParams off = FogParams::CopyDisabled(*fog);
        device.SetFog(&off);
    }
}

} // namespace

void ParticleSystem::DrawSprite(const Camera& camera, const ParticleSprite& sprite, bool oriented)
{
    if (!device)
        return;
    const int width = camera.viewportWidth;
    const int height = camera.viewportHeight;
    // The viewport is restored at the end even when the lock fails and nothing is drawn.
    device->SetViewport(0, 0, width, height, 0.0f, kSpriteMaxDepth);
    SetParticleStages(*device);

    Vector3 right, up;
    // Oriented sprites take their axes from the sprite's orientation, scaled by size. All others
    // face the camera and spin by rotation about right × up, the axis through the view.
    if (oriented) {
        const Matrix4 turn(sprite.orientation);
        up = turn.TransformVector(Vector3(0.0f, 1.0f, 0.0f) * sprite.size);
        right = turn.TransformVector(Vector3(1.0f, 0.0f, 0.0f) * sprite.size);
    } else {
        up = camera.GetUpVector() * sprite.size;
        right = camera.GetRightVector() * sprite.size;
        const Vector3 axis = right.Cross(up);
        const Matrix4 turn = RotationAxis(sprite.rotation, axis.x, axis.y, axis.z);
        up = turn.TransformVector(up);
        right = turn.TransformVector(right);
    }
    const Vector3& p = sprite.position;
    // The half-axes right and up set the quad's size, so a size of 1 gives a quad 2 units wide and
    // 2 tall.
    const Vector3 corners[4] = {p - right + up, p + right + up, p + right - up, p - right - up};
    // A failed lock skips the draw but still falls through to the viewport reset.
    auto* memory = static_cast<uint8_t*>(vertexRing.Lock(4));
    if (memory) {
        WriteParticleStrip(memory, corners, sprite.colour);
        DrawOverlayStrip(*device, *this, sprite.blendMode, sprite.texture, vertexRing.Unlock(), 2);
    }
    device->SetViewport(0, 0, width, height, 0.0f, 1.0f);
}

void ParticleSystem::DrawBeam(const Camera& camera, const ParticleBeam& beam)
{
    const int count = beam.points.Count();
    // A strip needs two points; one would divide its u by zero.
    if (!device || count < 2)
        return;
    SetParticleStages(*device);
    // Two vertices per point, one on each side of the beam.
    auto* memory = static_cast<uint8_t*>(vertexRing.Lock(2 * count));
    if (!memory)
        return;
    // Modes 10 and above repeat the side rules of modes 0 to 2 but alternate u; mode 11, for
    // example, uses camera-right sides with u running 0, 1, 0, ...
    const bool alternating = beam.mode > 9;
    const int m = alternating ? beam.mode - 10 : beam.mode;
    const float halfWidth = beam.width * 0.5f;
    const Vector3 eye = camera.GetPosition();
    Vector3 d(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < count; ++i) {
        const Vector3& point = beam.points[i];
        // d points to the next point; the last point reuses the direction of the previous segment.
        if (i + 1 < count)
            d = beam.points[i + 1] - point;
        Vector3 side;
        // Mode 0 widens the beam perpendicular to both the segment and the view ray, so it faces
        // the eye. Mode 1 uses the camera's right vector; any other value uses its up vector.
        if (m == 0) {
            side = d.Cross(point - eye);
            side.Normalize();
            side *= halfWidth;
        } else if (m == 1) {
            side = camera.GetRightVector() * halfWidth;
        } else {
            side = camera.GetUpVector() * halfWidth;
        }
        // Unless alternating, u runs from 0 at the first point to 1 at the last: 5 points give 0,
        // 0.25, 0.5, 0.75 and 1. v is 0 on the plus side and 1 on the minus side.
        const float u = alternating ? float(i % 2) : float(i) / float(count - 1);
        WriteParticleVertex(memory + (2 * i) * kParticleVertexSize, point + side, beam.colour, u, 0.0f);
        WriteParticleVertex(memory + (2 * i + 1) * kParticleVertexSize, point - side, beam.colour, u, 1.0f);
    }
    // n points give 2n vertices and 2n-2 strip triangles.
    DrawOverlayStrip(*device, *this, beam.blendMode, beam.texture, vertexRing.Unlock(), 2 * count - 2);
    // 2n vertices need not be a multiple of 4, so the ring's used count is aligned to 4 after the
    // beam.
    vertexRing.AlignUsed(4);
}
