#pragma once

#include "math/Matrix4.h"

#include <cstdint>

// One texture-stage record as the render device takes it.
class TextureTransformState {
public:
    uint32_t stageBytes[2];
    int32_t stage;
    int32_t texture;
    uint32_t reserved;
    float tile[2];
    float pan[2];
    Matrix4 baseMatrix;
    float rotation;
    Matrix4 currentMatrix;
    uint32_t transformSource;
    uint32_t transformOptions;

    // The record of a stage (and a texture handle, 0 unless given), tile 1 by
    // 1, both matrices the identity, everything else 0.
    explicit TextureTransformState(int stage, int texture = 0);
};
