/*
 * Provides the small math and render-state helpers the effect systems share: box growth,
 * axis-angle rotations, camera axes, texture-stage and depth switches, a scaled random number, and
 * the lookup of the decal system's vertex ring.
 */
#include "render/effects/EffectHelpers.h"

#include "math/AABB.h"
#include "render/Renderer.h"
#include "render/device/RenderState.h"
#include "render/device/TextureTransformState.h"
#include "world/Camera.h"

#include <cmath>
#include <cstdlib>

void AddRadius(AABB& box, float r)
{
    box.AddPoint(Vector3(r, r, r));
    box.AddPoint(Vector3(-r, -r, -r));
}

Matrix4 RotationAxis(float angle, float x, float y, float z)
{
    Matrix4 m = Matrix4::Identity();
    // Exactly two zero components means a principal axis, which skips the square root and keeps
    // only the signs, so (0, 5, 0) becomes (0, 1, 0).
    const int zeros = (x == 0.0f) + (y == 0.0f) + (z == 0.0f);
    if (zeros != 2) {
        const float length = std::sqrt(x * x + y * y + z * z);
        // The axis (0, 0, 0) has three zeros and so comes here; its length 0 returns the identity
        // instead of dividing by zero.
        if (length <= 0.0001f)
            return m;
        x /= length;
        y /= length;
        z /= length;
    } else {
        // A principal axis: only its sign matters.
        x = x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
        y = y > 0.0f ? 1.0f : (y < 0.0f ? -1.0f : 0.0f);
        z = z > 0.0f ? 1.0f : (z < 0.0f ? -1.0f : 0.0f);
    }
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    // Example: angle pi/2 about (0, 0, 1) gives c 0 and s 1, so m(0, 1) is 1 and m(1, 0) is -1,
    // and the row vector (1, 0, 0) maps to (0, 1, 0).
    m(0, 0) = t * x * x + c;
    m(0, 1) = t * x * y + s * z;
    m(0, 2) = t * x * z - s * y;
    m(1, 0) = t * x * y - s * z;
    m(1, 1) = t * y * y + c;
    m(1, 2) = t * y * z + s * x;
    m(2, 0) = t * x * z + s * y;
    m(2, 1) = t * y * z - s * x;
    m(2, 2) = t * z * z + c;
    return m;
}

static Vector3 ViewColumn(const Camera& camera, int column, uint32_t renderFlags)
{
    const Matrix4& view = (renderFlags & kRenderFlagAltAxes) ? camera.secondView : camera.view;
    return Vector3(view(0, column), view(1, column), view(2, column));
}

Vector3 EffectRightVector(const Camera& camera, uint32_t renderFlags) { return ViewColumn(camera, 0, renderFlags); }

Vector3 EffectUpVector(const Camera& camera, uint32_t renderFlags) { return ViewColumn(camera, 1, renderFlags); }

void SetTextureStage(TextureTransformState& stage, int key, uint8_t colorOp, uint8_t colorArg, uint8_t filter,
                     uint8_t address)
{
    stage.stage = key;
    stage.colorOp = colorOp;
    stage.colorArg = colorArg;
    stage.filter = filter;
    stage.address = address;
}

void SetDepthTest(RenderState& state, bool on)
{
    state.switches = on ? (state.switches | RenderState::kDepthTest) : (state.switches & ~RenderState::kDepthTest);
}

void SetDepthWrite(RenderState& state, bool on)
{
    state.switches = on ? (state.switches | RenderState::kDepthWrite) : (state.switches & ~RenderState::kDepthWrite);
}

float EffectRandom() { return static_cast<float>(std::rand()) / 2147483648.0f; }

DynamicVertexBuffer* GetDecalVertexRing(const Renderer* renderer)
{
    // Asks the base RendererSystem for its ring, so no cast to DecalSystem is needed here.
    RendererSystem* decals = renderer ? renderer->GetSystem(RendererSystem::kDecals) : nullptr;
    return decals ? decals->GetVertexRing() : nullptr;
}
