#pragma once

#include "math/Matrix4.h"
#include "math/Vector3.h"

#include <cstdint>

class AABB;
class DecalSystem;
class DynamicVertexBuffer;
class ParticleSystem;
class Renderer;
class RenderState;
class TextureTransformState;
class TrailSystem;
struct Camera;

// Small helpers every effect (billboards, decals, trails, particles) shares.

// Render flag that makes effects take their axes from the camera's second
// view matrix.
constexpr uint32_t kRenderFlagAltAxes = 0x800000;

// Grows the box by r on every side: the points (r, r, r) and (-r, -r, -r).
void AddRadius(AABB& box, float r);

// Rotation by angle (radians) about the axis (x, y, z) for row vectors. An
// axis no longer than 0.0001 gives the identity.
Matrix4 RotationAxis(float angle, float x, float y, float z);

// The camera's right and up axes: columns 0 and 1 of its view matrix, or of
// its second view matrix when renderFlags carries kRenderFlagAltAxes.
Vector3 EffectRightVector(const Camera& camera, uint32_t renderFlags);
Vector3 EffectUpVector(const Camera& camera, uint32_t renderFlags);

// Fills the stage key, colour operation and argument, filter and address of
// a texture-stage record.
void SetTextureStage(TextureTransformState& stage, int key, uint8_t colorOp, uint8_t colorArg, uint8_t filter,
                     uint8_t address);
void SetDepthTest(RenderState& state, bool on);
void SetDepthWrite(RenderState& state, bool on);

inline float CosF(float angle) { return __builtin_cosf(angle); }

// The C library's generator scaled to [0, 1): rand() / 2147483648.
float EffectRandom();

// The Renderer's effect systems; null without a Renderer or an installed
// system. Each system's own file defines its getter.
ParticleSystem* GetParticleSystem(const Renderer* renderer);
DecalSystem* GetDecalSystem(const Renderer* renderer);
TrailSystem* GetTrailSystem(const Renderer* renderer);

// The decal system's vertex ring, which billboards also draw through; null
// without a decal system.
DynamicVertexBuffer* GetDecalVertexRing(const Renderer* renderer);
