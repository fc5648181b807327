/*
 * The base pose ignores time and Model: it is the owner skeleton's bind pose with root applied.
 */
#include "models/Animation.h"

#include "models/AnimatedMesh.h"

Animation::Animation(const String& animName, AnimatedMesh* ownerMesh) : name(animName), owner(ownerMesh) {}

void Animation::ComputePose(Array<Matrix4>& out, float time, Model* model, const Matrix4& root)
{
    (void)time;
    (void)model;
    out = owner->skeleton.ComputeAbsoluteMatrices(root);
}
