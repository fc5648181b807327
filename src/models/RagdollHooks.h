#pragma once

#include "core/Array.h"
#include "math/Matrix4.h"
#include "math/Vector3.h"

class HavokWorld;
class KitBody;
class Model;
class RagdollHolder;
class Stream;
struct RagdollJoint;

// A Model's road to its physics ragdoll (built from the model's ".hke"
// template). The physical-objects unit installs an implementation in
// gRagdollHooks; until it does, no Model gets a ragdoll holder, so none of
// the calls below is ever reached with a holder.
class RagdollHooks {
public:
    virtual ~RagdollHooks() = default;

    // A new holder with its ragdoll built and mapped to the Model's joint
    // records (setting their has-body flags); null when no ragdoll exists
    // afterwards (no template, no physics world).
    virtual RagdollHolder* Create(Model* model, Array<RagdollJoint>& joints, const char* templatePath, float scale,
                                  int argument) = 0;
    // Deletes the holder and its ragdoll.
    virtual void Delete(RagdollHolder* holder) = 0;
    virtual void SetPoseFromJoints(RagdollHolder* holder, const Array<Matrix4>& joints) = 0;
    virtual void EnableRagdoll(RagdollHolder* holder, const Array<Matrix4>& joints, int argument) = 0;
    virtual void DisableRagdoll(RagdollHolder* holder) = 0;
    virtual bool SaveRagdoll(RagdollHolder* holder, Stream& stream) = 0;
    virtual bool LoadRagdoll(RagdollHolder* holder, Stream& stream) = 0;
    virtual bool SaveRagdollCollisionGroups(RagdollHolder* holder, Stream& stream) = 0;
    virtual bool LoadRagdollCollisionGroups(RagdollHolder* holder, Stream& stream) = 0;
    // Gives every body of the ragdoll these velocities (a transporter
    // carrying it).
    virtual void ApplyVelocitiesToAllJoints(RagdollHolder* holder, const Vector3& linear, const Vector3& angular)
    {
        (void)holder, (void)linear, (void)angular;
    }
    // The body of a Model's own physics object: the hulls of the Model's
    // scene template joined in one body, not yet in the level; its mass by
    // the hulls' volume goes to totalMass. Null without a template.
    virtual KitBody* CreateTemplateBody(HavokWorld& level, Model* model, float& totalMass, float scale, int group)
    {
        (void)level, (void)model, (void)totalMass, (void)scale, (void)group;
        return nullptr;
    }
    // Ragdoll state for the gib path (rag): whether any body is awake, and
    // one joint's body velocities (zero without a body).
    virtual bool IsActive(RagdollHolder* holder)
    {
        (void)holder;
        return false;
    }
    virtual Vector3 GetJointLinearVelocity(RagdollHolder* holder, int joint)
    {
        (void)holder, (void)joint;
        return Vector3(0.0f, 0.0f, 0.0f);
    }
    virtual Vector3 GetJointAngularVelocity(RagdollHolder* holder, int joint)
    {
        (void)holder, (void)joint;
        return Vector3(0.0f, 0.0f, 0.0f);
    }
};

extern RagdollHooks* gRagdollHooks;
