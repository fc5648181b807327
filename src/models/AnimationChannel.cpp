/*
 * Advances one channel's play time and blend clock, and gives the root movement between two play
 * times. It also writes and reads the seven time and blend fields in a fixed order.
 */
#include "models/AnimationChannel.h"

#include "models/Animation.h"
#include "world/RecordReader.h"
#include "world/RecordWriter.h"

#include <cmath>

AnimationChannel::AnimationChannel(Animation* anim, uint8_t loopFlag, uint8_t waitFlag, float scale, float blend)
    : animation(anim), timeScale(scale), loop(loopFlag), wait(waitFlag), blendTime(blend)
{
}

void AnimationChannel::Advance(float dt)
{
    // The blend clock counts up to blendTime and then holds there.
    if (blendTime > blendElapsed) {
        blendElapsed += dt;
        if (blendElapsed > blendTime)
            blendElapsed = blendTime;
    }
    // A waiting channel keeps its time frozen until it reaches full weight.
    if (wait && weight < 1.0f)
        return;
    time += dt * timeScale;
    const float length = animation ? animation->length : 0.0f;
    if (loop) {
        // An animation without length ("$ragdoll") has no position to wrap to.
        time = length > 0.0f ? std::fmod(time + length, length) : 0.0f;
    } else if (time > length) {
        time = length;
    }
}

Vector3 AnimationChannel::GetMovementDelta(float dt) const
{
    if (!animation)
        return Vector3(0.0f, 0.0f, 0.0f);
    return animation->GetMovement(time + dt * timeScale) - animation->GetMovement(time);
}

void AnimationChannel::Write(Stream& stream) const
{
    RecordWriter out(stream);
    out.F32(time);
    out.F32(weight);
    out.F32(timeScale);
    out.U8(loop);
    out.U8(wait);
    out.F32(blendElapsed);
    out.F32(blendTime);
}

bool AnimationChannel::Read(Stream& stream)
{
    RecordReader in(stream);
    // All fields are read into locals first, so a stream that ends early leaves the channel
    // unchanged.
    const float t = in.F32(), w = in.F32(), s = in.F32();
    const uint8_t l = in.U8(), wt = in.U8();
    const float e = in.F32(), b = in.F32();
    if (!in.Ok())
        return false;
    time = t;
    weight = w;
    timeScale = s;
    loop = l;
    wait = wt;
    blendElapsed = e;
    blendTime = b;
    return true;
}
