/*
 * Implements RagdollHooks by forwarding each call to the RagdollHolder that Create produced.
 * Create allocates the holder with new and returns it only when the holder's own Create succeeds;
 * the caller then owns it and gives it back through Delete. CreateTemplateBody is the only member
 * without a holder and asks the given HavokWorld to build the body.
 */
#include "physics/links/RagdollHooksLink.h"

#include "physics/ragdolls/HavokRagdoll.h"
#include "physics/world/HavokWorld.h"

// A function-local static: built on the first call and the same instance for every later caller.
RagdollHooksLink* RagdollHooksLink::Get()
{
    static RagdollHooksLink link;
    return &link;
}

RagdollHolder* RagdollHooksLink::Create(Model* model, Array<RagdollJoint>& joints, const char* templatePath,
                                        float scale, int argument)
{
    RagdollHolder* holder = new RagdollHolder();
    // A failed build is deleted here, so callers get either nullptr or a fully built holder and
    // must check before passing it on.
    if (!holder->Create(model, joints, templatePath, scale, argument)) {
        delete holder;
        return nullptr;
    }
    return holder;
}

void RagdollHooksLink::Delete(RagdollHolder* holder)
{
    // delete on nullptr does nothing, so handing back a failed Create's result is harmless.
    delete holder;
}

void RagdollHooksLink::SetPoseFromJoints(RagdollHolder* holder, const Array<Matrix4>& joints)
{
    holder->SetPoseFromJoints(joints);
}

void RagdollHooksLink::EnableRagdoll(RagdollHolder* holder, const Array<Matrix4>& joints, int argument)
{
    holder->EnableRagdoll(joints, argument);
}

void RagdollHooksLink::DisableRagdoll(RagdollHolder* holder)
{
    holder->DisableRagdoll();
}

bool RagdollHooksLink::SaveRagdoll(RagdollHolder* holder, Stream& stream)
{
    return holder->SaveRagdoll(stream);
}

bool RagdollHooksLink::LoadRagdoll(RagdollHolder* holder, Stream& stream)
{
    return holder->LoadRagdoll(stream);
}

bool RagdollHooksLink::SaveRagdollCollisionGroups(RagdollHolder* holder, Stream& stream)
{
    return holder->SaveRagdollCollisionGroups(stream);
}

bool RagdollHooksLink::LoadRagdollCollisionGroups(RagdollHolder* holder, Stream& stream)
{
    return holder->LoadRagdollCollisionGroups(stream);
}

void RagdollHooksLink::ApplyVelocitiesToAllJoints(RagdollHolder* holder, const Vector3& linear,
                                                  const Vector3& angular)
{
    holder->ApplyVelocitiesToAllJoints(linear, angular);
}

bool RagdollHooksLink::IsActive(RagdollHolder* holder)
{
    return holder->IsActive();
}

Vector3 RagdollHooksLink::GetJointLinearVelocity(RagdollHolder* holder, int joint)
{
    return holder->GetJointLinearVelocity(joint);
}

Vector3 RagdollHooksLink::GetJointAngularVelocity(RagdollHolder* holder, int joint)
{
    return holder->GetJointAngularVelocity(joint);
}

KitBody* RagdollHooksLink::CreateTemplateBody(HavokWorld& level, Model* model, float& totalMass, float scale,
                                              int group)
{
    return level.CreatePhysicsObjectFromHke(model, totalMass, scale, group);
}
