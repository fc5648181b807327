#pragma once

#include "math/Matrix4.h"
#include "math/Vector3.h"
#include "render/effects/EffectHelpers.h"

#include <cstdint>

struct Camera;

// The geometry of one particle quad: where its four corners go and the
// colour word its vertices carry. Corners are numbered 0..3 and take the
// texture coordinates (0, 1), (1, 1), (1, 0), (0, 0) in that order.

// Bits of the Renderer's pass word that particle drawing reads.
constexpr uint32_t kPassParticles = 0x40000000;
constexpr uint32_t kPassDemonic = 0x4000000;
constexpr uint32_t kPassSecondView = kRenderFlagAltAxes;

// The camera axes a pass draws particles against: the second view's when
// the pass carries kPassSecondView, otherwise the main view's.
struct ParticleViewAxes {
    Vector3 right;
    Vector3 up;
    Vector3 forward;
};
ParticleViewAxes GetParticleViewAxes(const Camera& camera, uint32_t passFlags);

// The rotation by angle a (radians) about the axis (x, y, z), expected of
// unit length, for row vectors.
Matrix4 MakeAxisRotation(float a, float x, float y, float z);

// A camera-facing square of half-width size, turned by angle about the view's
// forward axis when angle is not 0; right and up are the turned half-axes.
void GetParticleCorners(const ParticleViewAxes& axes, const Vector3& position, float size, float angle,
                        Vector3& right, Vector3& up, Vector3 corners[4]);

// A spark: a strip from the position along velocity * length (so faster
// sparks are longer), thickness wide across the line of sight.
void GetSparkCorners(const Vector3& position, const Vector3& velocity, float length, float thickness,
                     const Vector3& cameraPosition, Vector3& direction, Vector3& side, Vector3 corners[4]);

// The same spark centred on the particle and reaching direction both ways,
// as the pluggable quad renderer draws it.
void GetCentredSparkCorners(const Vector3& position, const Vector3& direction, const Vector3& side,
                            Vector3 corners[4]);

// The factor colour channels are multiplied by: 255, or 255 times the
// World's bloom brightness while the Renderer's option bit 3 is set and the
// bloom weight is above 0.
float ParticleColorScale(uint8_t rendererOptions, float bloomWeight, float bloomBrightness);

// ARGB word of a colour: alpha * 255 and each channel * scale, truncated
// toward zero. Channels are not clamped; callers keep them within 0..1.
uint32_t PackParticleColor(float red, float green, float blue, float alpha, float scale);
