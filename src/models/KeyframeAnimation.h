#pragma once

#include "models/Animation.h"

struct AnimationKey {
    float time = 0.0f;
    Matrix4 matrix = Matrix4::Identity();   // as read; then relative to the parent
    Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 translation{0.0f, 0.0f, 0.0f};
};

struct AnimationTrack {
    int32_t bone = -1;                      // -1: the slot holds no track
    String name;
    Array<AnimationKey> keys;
};

// An animation read from an ".ani" file and sampled by interpolating keys,
// with an optional movement curve that carries one track's travel (root
// motion) apart from the pose.
class KeyframeAnimation : public Animation {
public:
    KeyframeAnimation(const String& animName, AnimatedMesh* ownerMesh);
    ~KeyframeAnimation() override;

    void ComputePose(Array<Matrix4>& out, float time, Model* model, const Matrix4& root) override;
    // Refuses (false) a body whose counts or names run past the file, and a
    // file without keys for the skeleton's first bone.
    bool Load(Stream& stream, uint8_t loopFlag, float scale) override;
    void SetMovementCurve(const String& trackName, uint32_t axisFlags) override;
    Vector3 GetMovement(float time) override;
    Quaternion GetMovementRotation(float time) override;
    uint32_t GetMovementCurveFlags() const override { return movementFlags; }

    // The keys around a time on slot 0's track and the fraction between them.
    void FindKeys(float time, float& fraction, int& keyA, int& keyB) const;
    AnimationTrack* FindTrackByBone(int bone);
    AnimationTrack* FindTrackByName(const String& trackName);

    Array<AnimationTrack> tracks;           // one slot per bone
    AnimationTrack* movementTrack = nullptr;
    uint32_t movementFlags = 0;
    Vector3 movementRate{0.0f, 0.0f, 0.0f};

protected:
    // One bone's sample; the index is clamped to the track's own keys.
    Matrix4 EvaluateBone(int bone, const Matrix4& parent, Model* model, float fraction, int keyA, int keyB);

private:
    Array<Matrix4> ComputeAbsolutePose(int key, float scale) const;
    void PrepareKeys(float scale);
    // The time used to sample the movement curve.
    float WrapTime(float time) const;
};
