/*
 * Reads the velocities of one joint's body from a source Model's ragdoll and starts a gib's
 * ragdoll through the global ragdoll hooks. GetGibJointVelocities supplies the linear and angular
 * values that EnableGibRagdoll then applies to every body of the gib.
 */
#include "models/ModelGib.h"

#include "models/Model.h"
#include "models/RagdollHooks.h"

bool GetGibJointVelocities(Model* source, const char* jointName, Vector3& linear, Vector3& angular)
{
    if (!source || !jointName || !*jointName || !source->ragdollHolder || !gRagdollHooks)
        return false;
    if (!gRagdollHooks->IsActive(source->ragdollHolder))
        return false;
    // A negative index means the name is not in the skeleton; the outputs are then left as they
    // were.
    const int joint = source->GetJointIndex(jointName);
    if (joint < 0)
        return false;
    linear = gRagdollHooks->GetJointLinearVelocity(source->ragdollHolder, joint);
    angular = gRagdollHooks->GetJointAngularVelocity(source->ragdollHolder, joint);
    return true;
}

bool EnableGibRagdoll(Model* gib, int argument, const Vector3& linear, const Vector3& angular)
{
    if (!gib || !gib->ragdollHolder || !gRagdollHooks)
        return false;
    // The ragdoll is enabled from the gib's current joint matrices before the animation and box
    // change.
    gRagdollHooks->EnableRagdoll(gib->ragdollHolder, gib->jointMatrices, argument);
    gib->SetAnim(0, 0, 1.0f, 0.5f, 0);
    gib->localBox = AABB(Vector3(-42.0f, -42.0f, -42.0f), Vector3(42.0f, 42.0f, 42.0f));
    gib->UpdateTransform(true);
    gRagdollHooks->ApplyVelocitiesToAllJoints(gib->ragdollHolder, linear, angular);
    return true;
}
