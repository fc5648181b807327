#pragma once

#include "core/String.h"

#include <cstdint>

class Texture;

// One trail definition, shared by every trail spawned under its name. The
// values here are those a definition keeps when its file lacks the key.
struct TrailType {
    String name;
    String textureName;
    int32_t blendMode = 5;  // translucent
    // Ribbon width at scale 1; also how far the attachment moves per step.
    float width = 0.1f;
    // Seconds a step lives, or travelled length with constLen.
    float lifeTime = 1.0f;
    // Above 0: frames per second of an animated texture.
    float fps = 0.0f;
    uint8_t constLen = 0;
    Texture* texture = nullptr;
};
