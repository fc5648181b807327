/*
 * Builds the corners and colour word of particle quads. View axes come from the camera chosen for
 * the pass. Squares are scaled by size and optionally turned about the forward axis, and sparks
 * are stretched along their velocity. Colours are multiplied by a scale from ParticleColorScale
 * and packed into one ARGB word.
 */
#include "render/effects/ParticleQuadGeometry.h"

#include "render/Renderer.h"
#include "render/effects/EffectHelpers.h"
#include "world/Camera.h"

#include <cmath>

namespace {

Vector3 Column(const Matrix4& m, int c) { return Vector3(m(0, c), m(1, c), m(2, c)); }

} // namespace

ParticleViewAxes GetParticleViewAxes(const Camera& camera, uint32_t passFlags)
{
    // With kPassSecondView the forward axis is column 2 of the second view matrix; right and up
    // come from the shared effect helpers given the same flags.
    Vector3 forward = (passFlags & kPassSecondView) ? Column(camera.secondView, 2) : camera.GetForwardVector();
    return {EffectRightVector(camera, passFlags), EffectUpVector(camera, passFlags), forward};
}

Matrix4 MakeAxisRotation(float a, float x, float y, float z)
{
    float c = std::cos(a);
    float s = std::sin(a);
    // Rodrigues' axis-angle form with t = 1 - cos a; at a = 0, t is 0, s is 0 and the matrix is
    // the identity.
    float t = 1.0f - c;
    return Matrix4(Vector4(t * x * x + c, t * x * y + z * s, t * z * x - y * s, 0.0f),
                   Vector4(t * x * y - z * s, t * y * y + c, t * y * z + x * s, 0.0f),
                   Vector4(t * z * x + y * s, t * y * z - x * s, t * z * z + c, 0.0f),
                   Vector4(0.0f, 0.0f, 0.0f, 1.0f));
}

void GetParticleCorners(const ParticleViewAxes& axes, const Vector3& position, float size, float angle,
                        Vector3& right, Vector3& up, Vector3 corners[4])
{
    right = axes.right * size;
    up = axes.up * size;
    // Skipped at angle 0, which saves the trigonometry and two transforms for unrotated particles.
    if (angle != 0.0f) {
        Matrix4 turn = MakeAxisRotation(angle, axes.forward.x, axes.forward.y, axes.forward.z);
        right = turn.TransformVector(right);
        up = turn.TransformVector(up);
    }
    // With right (1,0,0) and up (0,1,0) after scaling, at the origin, the corners are (-1,1),
    // (1,1), (1,-1), (-1,-1): from top-left, clockwise.
    corners[0] = position - right + up;
    corners[1] = position + right + up;
    corners[2] = position + right - up;
    corners[3] = position - right - up;
}

void GetSparkCorners(const Vector3& position, const Vector3& velocity, float length, float thickness,
                     const Vector3& cameraPosition, Vector3& direction, Vector3& side, Vector3 corners[4])
{
    direction = velocity * length;
    // The cross product is perpendicular to both the velocity and the line from the camera, so the
    // strip's width faces the viewer; it is normalised before taking the thickness.
    side = Vector3::Cross(velocity, position - cameraPosition);
    side.Normalize();
    side *= thickness;
    corners[0] = position + side;
    corners[1] = position + direction + side;
    corners[2] = position + direction;
    corners[3] = position;
}

void GetCentredSparkCorners(const Vector3& position, const Vector3& direction, const Vector3& side,
                            Vector3 corners[4])
{
    corners[0] = position - direction + side;
    corners[1] = position + direction + side;
    corners[2] = position + direction - side;
    corners[3] = position - direction - side;
}

float ParticleColorScale(uint8_t rendererOptions, float bloomWeight, float bloomBrightness)
{
    // For example, bloom brightness 0.5 gives a scale of 127.5, which halves every colour channel
    // but leaves alpha alone.
    if ((rendererOptions & Renderer::kOptionBit3) && bloomWeight > 0.0f)
        return 255.0f * bloomBrightness;
    return 255.0f;
}

uint32_t PackParticleColor(float red, float green, float blue, float alpha, float scale)
{
    // Truncation as the device expects; an out-of-range channel would spill
    // into its neighbour, which is why callers keep colours within 0..1.
    auto channel = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(v)); };
    // Alpha takes the top byte, then red, green and blue; alpha 1 and red 1 at scale 255 with
    // green and blue 0 give 0xFFFF0000.
    return (channel(alpha * 255.0f) << 24) | (channel(red * scale) << 16) | (channel(green * scale) << 8) |
           channel(blue * scale);
}
