#pragma once

#include "models/KeyframeAnimation.h"

// The "$ragdoll" animation of every mesh: its pose comes from the Model's
// ragdoll joint records, which the physics ragdoll writes.
class RagdollAnimation : public KeyframeAnimation {
public:
    RagdollAnimation(const String& animName, AnimatedMesh* ownerMesh) : KeyframeAnimation(animName, ownerMesh) {}
    void ComputePose(Array<Matrix4>& out, float time, Model* model, const Matrix4& root) override;
};
