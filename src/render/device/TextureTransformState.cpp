/*
 * Builds stage records with neutral defaults and composes the animated texture-coordinate matrix
 * for a given time from the base matrix, rotation, scroll and tiling.
 */
#include "render/device/TextureTransformState.h"

TextureTransformState::TextureTransformState(int stage_, int texture_)
    : colorOp(0),
      colorArg(0),
      alphaOp(0),
      alphaArg(0),
      filter(0),
      address(0),
      transformFlags(0),
      coordinates(0),
      stage(stage_),
      texture(texture_),
      reserved(0),
      tile{1.0f, 1.0f},
      pan{0.0f, 0.0f},
      baseMatrix(gIdentityMatrix),
      rotation(0.0f),
      currentMatrix(gIdentityMatrix),
      transformSource(0),
      transformOptions(0)
{
}

void TextureTransformState::UpdateTransform(float time)
{
    // With no transform source, currentMatrix keeps whatever it held before.
    if (transformSource == kSourceNone)
        return;
    Matrix4 m = (transformOptions & kFromBaseMatrix) ? baseMatrix : gIdentityMatrix;
    if (rotation != 0.0f) {
        // Rotation is a rate, so the angle grows with time; the two translations move the pivot to
        // the texture centre at (0.5, 0.5) and back.
        const float angle = rotation * time;
        m = m * Matrix4::Translation2D(-0.5f, -0.5f) * Matrix4::MakeRotationZ(angle) *
            Matrix4::Translation2D(0.5f, 0.5f);
    }
    if (pan[0] != 0.0f || pan[1] != 0.0f)
        m = m * Matrix4::Translation2D(pan[0] * time, pan[1] * time);
    if (tile[0] != 1.0f || tile[1] != 1.0f)
        m = m * Matrix4::MakeScale(Vector3(tile[0], tile[1], 1.0f));
    currentMatrix = m.Transposed();
}
