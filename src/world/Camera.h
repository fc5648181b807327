#pragma once

#include "math/Matrix4.h"
#include "math/Vector3.h"

#include <cstdint>

// The viewing camera of a renderer, as picking and selection read it. The
// server has no renderer and so no camera; the fields a renderer needs beyond
// these join the record with it.
struct Camera {
    // Bit of flags: the level editor is active.
    static constexpr uint32_t kEditing = 0x200000;

    Vector3 position = Vector3(0.0f, 0.0f, 0.0f);
    // Viewport in pixels.
    int32_t viewportWidth = 0;
    int32_t viewportHeight = 0;
    // World to view; of the projection only elements 0 and 5 matter to
    // picking; view-projection maps world to clip space (points as rows).
    Matrix4 view = Matrix4::Identity();
    Matrix4 projection = Matrix4::Identity();
    Matrix4 viewProjection = Matrix4::Identity();
    uint32_t flags = 0;
};
