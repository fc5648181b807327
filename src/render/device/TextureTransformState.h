#pragma once

#include "math/Matrix4.h"

#include <cstdint>

// One texture-stage record as the render device takes it: the stage's
// operations and sampling, its texture handle and its animated coordinate
// transform.
class TextureTransformState {
public:
    // Colour and alpha operation that turns the stage off.
    static constexpr uint8_t kDisable = 1;
    // Transform sources.
    static constexpr uint32_t kSourceNone = 0;
    static constexpr uint32_t kSourceIdentity = 1;
    static constexpr uint32_t kSourceOwn = 2;
    static constexpr uint32_t kSourceBlend = 3;
    static constexpr uint32_t kSourceAlpha = 4;
    static constexpr uint32_t kSourceDetail = 5;
    // Bit of transformOptions: start from the base matrix.
    static constexpr uint32_t kFromBaseMatrix = 0x1;

    uint8_t colorOp;
    uint8_t colorArg;
    uint8_t alphaOp;
    uint8_t alphaArg;
    uint8_t filter;          // 1 point, 2 bilinear without mipmaps, 3 bilinear, 4 trilinear, 5 anisotropic
    uint8_t address;         // 1 wrap, 2 clamp, 3 mirror
    uint8_t transformFlags;  // the device's coordinate-transform mode
    uint8_t coordinates;     // bits 0-2 coordinate set, bits 3-7 generators
    int32_t stage;           // the stage key; -1 unassigned
    int32_t texture;         // device handle of the stage's texture
    uint32_t reserved;
    float tile[2];
    float pan[2];            // scroll per second
    Matrix4 baseMatrix;
    float rotation;          // radians per second about the texture centre
    Matrix4 currentMatrix;   // stored transposed
    uint32_t transformSource;
    uint32_t transformOptions;

    // The record of a stage (and a texture handle, 0 unless given), tile 1 by
    // 1, both matrices the identity, everything else 0.
    explicit TextureTransformState(int stage, int texture = 0);

    // Recomputes the current matrix for the time in seconds: the base matrix
    // (when asked for), then the rotation about the texture centre, the
    // scroll and the tiling. Nothing happens without a transform source.
    void UpdateTransform(float time);
};
