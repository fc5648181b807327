/*
 * Declares the physics-module implementation of the RagdollHooks interface the Models call; the
 * holder that Create returns is the handle every other member except CreateTemplateBody takes.
 */
#pragma once

#include "models/RagdollHooks.h"

// The Models' road to their ragdolls: holders made and driven here.
class RagdollHooksLink : public RagdollHooks {
public:
    // Returns one shared instance.
    static RagdollHooksLink* Get();

    // Returns nullptr when the holder cannot be built; otherwise the caller owns the result until
    // Delete.
    RagdollHolder* Create(Model* model, Array<RagdollJoint>& joints, const char* templatePath, float scale,
                          int argument) override;
    void Delete(RagdollHolder* holder) override;
    void SetPoseFromJoints(RagdollHolder* holder, const Array<Matrix4>& joints) override;
    void EnableRagdoll(RagdollHolder* holder, const Array<Matrix4>& joints, int argument) override;
    void DisableRagdoll(RagdollHolder* holder) override;
    bool SaveRagdoll(RagdollHolder* holder, Stream& stream) override;
    bool LoadRagdoll(RagdollHolder* holder, Stream& stream) override;
    bool SaveRagdollCollisionGroups(RagdollHolder* holder, Stream& stream) override;
    bool LoadRagdollCollisionGroups(RagdollHolder* holder, Stream& stream) override;
    void ApplyVelocitiesToAllJoints(RagdollHolder* holder, const Vector3& linear, const Vector3& angular) override;
    // Needs no holder: the body is built in level, and its mass comes back through totalMass.
    KitBody* CreateTemplateBody(HavokWorld& level, Model* model, float& totalMass, float scale, int group) override;
    bool IsActive(RagdollHolder* holder) override;
    Vector3 GetJointLinearVelocity(RagdollHolder* holder, int joint) override;
    Vector3 GetJointAngularVelocity(RagdollHolder* holder, int joint) override;
};
