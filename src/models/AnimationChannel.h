#pragma once

#include "math/Vector3.h"

#include <cstdint>

class Animation;
class Stream;

// One animation playing on a Model, with its own time and blend weight.
class AnimationChannel {
public:
    // Bytes of the stream form (the animation is not part of it).
    static constexpr int kStreamBytes = 22;

    AnimationChannel() = default;
    AnimationChannel(Animation* anim, uint8_t loopFlag, uint8_t waitFlag, float scale, float blend);

    void Advance(float dt);
    // The root movement the channel produces over the next dt.
    Vector3 GetMovementDelta(float dt) const;

    void Write(Stream& stream) const;
    // False (fields unchanged) when the stream ends first.
    bool Read(Stream& stream);

    Animation* animation = nullptr;
    float time = 0.0f;
    float weight = 0.0f;
    float timeScale = 1.0f;
    uint8_t loop = 0;
    uint8_t wait = 0;
    float blendElapsed = 0.0f;
    float blendTime = 0.0f;
};
