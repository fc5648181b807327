#pragma once

#include <cstdint>

#include "math/Vector3.h"

// A 32-bit colour held as the bytes b, g, r, a, so that read as one
// little-endian word it is 0xAARRGGBB. Default construction leaves it unset.
class ColorARGB {
public:
    uint8_t b, g, r, a;

    ColorARGB() = default;
    // From floats in 0..1: each value times 255, truncated toward zero to a
    // 16-bit integer whose low byte is kept. Out-of-range values wrap
    // (1.5 gives 126, -0.1 gives 231); beyond the 16-bit range they give 0.
    ColorARGB(float red, float green, float blue, float alpha);

    void Set(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) { r = red; g = green; b = blue; a = alpha; }
    void SetPacked(uint32_t value);
    uint32_t GetValue() const;
    // (r, g, b) / 255; alpha is dropped.
    Vector3 ToVector3() const;

    // The byte of one float component, as the float constructor makes it.
    static uint8_t FloatToByte(float value);
};

// The floats r, g, b, a converted as by the float constructor; the result's
// bytes are b, g, r, a in memory.
ColorARGB ColorToBGRA(const float rgba[4]);
