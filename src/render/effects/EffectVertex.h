#pragma once

#include "math/Vector3.h"

#include <cstdint>

// The vertex of every billboard, decal, trail and particle quad, in device
// vertex format 0x106. Layout (24 bytes, the device's byte order):
//   0  f32 x, y, z
//  12  u32 colour, packed ARGB
//  16  f32 u, v
struct EffectVertex {
    float x, y, z;
    uint32_t color;
    float u, v;

    void Set(const Vector3& position, uint32_t packedColor, float tu, float tv)
    {
        x = position.x;
        y = position.y;
        z = position.z;
        color = packedColor;
        u = tu;
        v = tv;
    }
};

static_assert(sizeof(EffectVertex) == 24, "the device reads 24-byte effect vertices");
