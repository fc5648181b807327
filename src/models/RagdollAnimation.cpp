/*
 * Builds a pose in bone array order, so each parent's result exists before its children. Joints
 * with a physics body use their matrix as is, others are composed with their parent, and bones
 * past the joint records use the skeleton's local pose.
 */
#include "models/RagdollAnimation.h"

#include "models/AnimatedMesh.h"
#include "models/Model.h"

void RagdollAnimation::ComputePose(Array<Matrix4>& out, float time, Model* model, const Matrix4& root)
{
    (void)time;
    const Skeleton& skeleton = owner->skeleton;
    const int n = skeleton.bones.Count();
    out.Resize(n);
    for (int i = 0; i < n; i++) {
        const int p = skeleton.bones[i].parent;
        const Matrix4& parent = (p >= 0 && p < i) ? out[p] : root;
        if (model && i < model->ragdollJoints.Count()) {
            const RagdollJoint& joint = model->ragdollJoints[i];
            out[i] = joint.hasBody ? joint.matrix : joint.matrix * parent;
        } else {
            out[i] = skeleton.bones[i].local * parent;
        }
    }
}
