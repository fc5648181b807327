/*
 * Keeps a Model's channels with the newest at index 0. Play inserts a channel there or moves an
 * existing one there. Update advances every channel and fades weights, so the front rises to 1 and
 * older channels drop out. ComputePose mixes the channels' poses by those weights. Lookups by
 * animation find the first matching channel.
 */
#include "models/AnimationMixer.h"

#include "models/AnimatedMesh.h"
#include "models/Animation.h"

#include <cstring>

int AnimationMixer::FindChannel(const Animation* animation) const
{
    for (int i = 0; i < count; i++)
        if (data[i].animation == animation)
            return i;
    return -1;
}

void AnimationMixer::InsertFront(const AnimationChannel& channel)
{
    Add(1);
    // Moves the existing channels up one slot by raw byte copy, then overwrites slot 0.
    memmove(static_cast<void*>(data + 1), static_cast<const void*>(data),
            sizeof(AnimationChannel) * static_cast<size_t>(count - 1));
    data[0] = channel;
}

void AnimationMixer::Play(Animation* animation, uint8_t loop, uint8_t wait, float timeScale, float blendTime)
{
    if (!animation) {
        Reset(0);
        return;
    }
    const int found = FindChannel(animation);
    if (found < 0) {
        InsertFront(AnimationChannel(animation, loop, 0, timeScale, blendTime));
    } else {
        // Replaying a looping animation keeps its channel, including time and weight, and only
        // moves it to the front. A non-looping one restarts on a fresh channel. Channels made here
        // never carry the wait flag.
        const AnimationChannel channel =
            loop ? data[found] : AnimationChannel(animation, 0, 0, timeScale, blendTime);
        RemoveAt(found);
        InsertFront(channel);
    }
    // Setting wait freezes every older channel until it is fully weighted, which only happens once
    // it is alone.
    if (wait)
        for (int i = 1; i < count; i++)
            data[i].wait = 1;
    // A lone channel is given full weight and a finished blend at once.
    if (count == 1) {
        data[0].weight = 1.0f;
        data[0].blendElapsed = data[0].blendTime;
    }
}

void AnimationMixer::Update(float dt)
{
    for (int i = 0; i < count; i++)
        data[i].Advance(dt);
    if (count <= 1)
        return;
    // Example: blendTime 0.5 and dt 0.1 give a step of 0.2, so the front reaches full weight after
    // 5 updates. At that point every other channel is dropped.
    const float step = data[0].blendTime > 0.0f ? dt / data[0].blendTime : 1.0f;
    data[0].weight += step;
    if (data[0].weight > 1.0f) {
        data[0].weight = 1.0f;
        while (count > 1)
            PopBack();
        return;
    }
    // Channels from index 2 fade by the same step and are removed once below zero. Channel 1 takes
    // the remainder, so the weights add up to 1. Example: front 0.6 and channel 2 at 0.1 leave
    // channel 1 with 0.3.
    float sum = data[0].weight;
    int i = 2;
    while (i < count) {
        data[i].weight -= step;
        if (data[i].weight < 0.0f) {
            RemoveAt(i);
        } else {
            sum += data[i].weight;
            i++;
        }
    }
    data[1].weight = 1.0f - sum;
}

float AnimationMixer::GetTime(Animation* animation) const
{
    const int i = FindChannel(animation);
    return i >= 0 ? data[i].time : 0.0f;
}

void AnimationMixer::SetTime(Animation* animation, float time)
{
    const int i = FindChannel(animation);
    if (i >= 0)
        data[i].time = time;
}

float AnimationMixer::GetTimeScale(Animation* animation) const
{
    const int i = FindChannel(animation);
    return i >= 0 ? data[i].timeScale : 1.0f;
}

void AnimationMixer::SetTimeScale(Animation* animation, float timeScale)
{
    const int i = FindChannel(animation);
    if (i >= 0)
        data[i].timeScale = timeScale;
}

Vector3 AnimationMixer::GetMovement(Animation* animation, float dt) const
{
    const int i = FindChannel(animation);
    return i >= 0 ? data[i].GetMovementDelta(dt) : Vector3(0.0f, 0.0f, 0.0f);
}

namespace {

Matrix4 FromRotationTranslation(const Quaternion& q, const Vector3& t)
{
    Matrix4 m(q);
    m.SetTranslation(t);
    return m;
}

} // namespace

void AnimationMixer::ComputePose(Array<Matrix4>& out, AnimatedMesh* mesh, Model* model, const Matrix4& root)
{
    if (count == 0) {
        out = mesh->skeleton.ComputeAbsoluteMatrices(root);
        return;
    }
    data[0].animation->ComputePose(out, data[0].time, model, root);
    if (count == 1)
        return;
    const int bones = out.Count();
    // With two channels, rotation and translation both use 1 - w as the factor toward the older
    // pose. Only bones present in both poses are blended.
    if (count == 2) {
        const float w = data[0].weight;
        data[1].animation->ComputePose(scratch, data[1].time, model, root);
        for (int b = 0; b < bones && b < scratch.Count(); b++) {
            const Quaternion q = Quaternion::Slerp(1.0f - w, Quaternion(out[b]), Quaternion(scratch[b]));
            const Vector3 t = out[b].GetTranslation() * w + scratch[b].GetTranslation() * (1.0f - w);
            out[b] = FromRotationTranslation(q, t);
        }
        return;
    }
    Array<Quaternion> rotations;
    Array<Vector3> translations;
    rotations.Resize(bones);
    translations.Resize(bones);
    for (int b = 0; b < bones; b++) {
        rotations[b] = Quaternion(out[b]);
        translations[b] = out[b].GetTranslation();
    }
    // Further channels fold in one at a time with the running factor w / acc. Example: weights
    // 0.5, 0.3 and 0.2 give f = 0.375 and then 0.2, so the translations end as 0.5, 0.3 and 0.2 of
    // each pose.
    float acc = data[0].weight;
    for (int k = 1; k < count; k++) {
        const float w = data[k].weight;
        // A zero-weight channel is skipped without computing its pose.
        if (w == 0.0f)
            continue;
        acc += w;
        const float f = w / acc;
        data[k].animation->ComputePose(scratch, data[k].time, model, root);
        for (int b = 0; b < bones && b < scratch.Count(); b++) {
            rotations[b] = Quaternion::Slerp(f, rotations[b], Quaternion(scratch[b]));
            translations[b] = translations[b] * (1.0f - f) + scratch[b].GetTranslation() * f;
        }
    }
    for (int b = 0; b < bones; b++)
        out[b] = FromRotationTranslation(rotations[b], translations[b]);
}
