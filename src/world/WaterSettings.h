#pragma once

#include "math/ColorARGB.h"

#include <cstdint>

// The level's water as the scripts set it up (WORLD.SetupWater), in the
// order they give it; only drawing code reads the numbers.
struct WaterSettings {
    enum : uint32_t {
        FLAG_FIRST = 0x1,
        FLAG_SECOND = 0x4,
    };
    float first[5] = {};
    ColorARGB colour{0.0f, 0.0f, 0.0f, 1.0f};
    ColorARGB secondColour{0.0f, 0.0f, 0.0f, 1.0f};
    float second[4] = {};
    uint32_t flags = 0;
    float third[4] = {};
};
