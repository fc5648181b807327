// The gib side of the World's MakeGib: Models only, anything else answers
// as a Model without a mesh or ragdoll would.
#include "models/ModelLink.h"

#include "models/AnimatedMesh.h"
#include "models/Model.h"
#include "models/ModelGib.h"

float ModelLink::GetMeshScale(Entity* model)
{
    Model* m = model ? model->AsModel() : nullptr;
    return m && m->mesh ? m->mesh->scale : 1.0f;
}

bool ModelLink::GetGibJointVelocities(Entity* model, const char* jointName, Vector3& linear, Vector3& angular)
{
    Model* m = model ? model->AsModel() : nullptr;
    return m && ::GetGibJointVelocities(m, jointName, linear, angular);
}

void ModelLink::TakePoseForGib(Entity* model, Entity* gib)
{
    Model* from = model ? model->AsModel() : nullptr;
    Model* to = gib ? gib->AsModel() : nullptr;
    if (!to)
        return;
    if (from)
        from->CopyPoseTo(to);
    to->ragdollActive = 1;
}

bool ModelLink::EnableGibRagdoll(Entity* gib, int argument, const Vector3& linear, const Vector3& angular)
{
    Model* m = gib ? gib->AsModel() : nullptr;
    return m && ::EnableGibRagdoll(m, argument, linear, angular);
}
