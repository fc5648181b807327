#pragma once

#include "core/Array.h"
#include "math/Matrix4.h"
#include "models/AnimationChannel.h"

class Animation;
class AnimatedMesh;
class Model;

// The animations driving one Model. Channel 0 is always the most recently
// started one (fading in); higher indices are older.
class AnimationMixer : public Array<AnimationChannel> {
public:
    bool IsPlaying() const { return count > 0; }
    void Play(Animation* animation, uint8_t loop, uint8_t wait, float timeScale, float blendTime);
    void Update(float dt);

    float GetTime(Animation* animation) const;
    void SetTime(Animation* animation, float time);
    float GetTimeScale(Animation* animation) const;
    void SetTimeScale(Animation* animation, float timeScale);
    Vector3 GetMovement(Animation* animation, float dt) const;

    // Index of the first channel playing the animation, or -1.
    int FindChannel(const Animation* animation) const;
    void InsertFront(const AnimationChannel& channel);

    // Mixes the channels' poses into out (one matrix per bone of the mesh):
    // the bind pose with no channel, the one pose with one channel, blended
    // rotations and translations with more.
    void ComputePose(Array<Matrix4>& out, AnimatedMesh* mesh, Model* model, const Matrix4& root);

private:
    Array<Matrix4> scratch;
};
