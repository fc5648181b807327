// MDL entries over a Model's joints (the skeleton's bones) and its gibs.
// Joint matrices are world matrices with row vectors, the translation in
// the last row; the pose is computed at most once per World frame.
#include "bindings/MdlEntries.h"

#include "bindings/ScriptFiniteArgs.h"
#include "bindings/ScriptLibraries.h"
#include "bindings/ScriptMath.h"
#include "bindings/ScriptPhysicsHooks.h"
#include "models/AnimatedMesh.h"
#include "models/Model.h"
#include "script/Script.h"
#include "world/World.h"

#include <cmath>

namespace {

constexpr float kNoJointDistance = 9999999.0f;

bool HasJoint(const Model* model, int joint)
{
    return model->mesh && joint >= 0 && joint < model->mesh->BoneCount();
}

// With "only with body" asked and the ragdoll running, a joint the ragdoll
// gives no body counts as none.
bool HiddenWithoutBody(Model* model, int joint, bool onlyWithBody)
{
    if (!onlyWithBody || !model->IsRagdoll() || !model->ragdollHolder)
        return false;
    if (!ScriptPhysicsHooks::Get().IsRagdollActive(model))
        return false;
    return joint >= 0 && joint < model->ragdollJoints.Count() && !model->ragdollJoints[joint].hasBody;
}

// The rotation of a joint's world matrix with the scale taken out of its
// axes; the identity outside the joints.
Quaternion JointRotation(Model* model, int joint)
{
    if (!HasJoint(model, joint))
        return Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
    Matrix4 m = model->GetJointMatrix(joint);
    for (int row = 0; row < 3; ++row) {
        const float length = std::sqrt(m(row, 0) * m(row, 0) + m(row, 1) * m(row, 1) + m(row, 2) * m(row, 2));
        if (length > 0.0f)
            for (int column = 0; column < 3; ++column)
                m(row, column) /= length;
    }
    m.SetTranslation(Vector3(0.0f, 0.0f, 0.0f));
    return Quaternion(m);
}

} // namespace

// The gib's model file is the source's followed by "_gib"; a gib whose file
// has no ragdoll template is dropped again and gives nil.
int MdlMakeGib(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const int group = script.GetInt(2, 0);
    const char* jointName = script.GetString(3, "");
    World* world = EngineWorld();
    Entity* gib = nullptr;
    if (model && world) {
        String file(model->fileName.Text());
        file.Append("_gib");
        gib = world->MakeGib(model, file.Text(), group, jointName);
    }
    if (gib)
        script.PushInt(gib->index);
    else
        script.PushNil();
    return 1;
}

// Both IsRagdoll and IsRagdollActive: the Model shows its ragdoll pose.
int MdlIsRagdoll(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    script.PushBool(model && model->IsRagdoll());
    return 1;
}

// Bone names are matched exactly, letter case included.
int MdlGetJointIndex(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const char* name = script.GetString(2, "");
    const bool onlyWithBody = script.GetBool(3, false);
    int joint = model ? model->GetJointIndex(name) : -1;
    if (model && HiddenWithoutBody(model, joint, onlyWithBody))
        joint = -1;
    script.PushInt(joint);
    return 1;
}

int MdlGetJointName(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const int joint = script.GetInt(2, 0);
    script.PushString(model ? model->GetJointName(joint).Text() : "???");
    return 1;
}

int MdlGetJointPos(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const int joint = script.GetInt(2, 0);
    const bool onlyWithBody = script.GetBool(3, false);
    Vector3 position(0.0f, 0.0f, 0.0f);
    if (model && HasJoint(model, joint) && !HiddenWithoutBody(model, joint, onlyWithBody))
        position = model->GetJointMatrix(joint).GetTranslation();
    return PushVector(script, position);
}

int MdlGetJointRotation(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const int joint = script.GetInt(2, 0);
    return PushQuaternion(script, model ? JointRotation(model, joint) : Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
}

// The point through the joint's world matrix, and the joint's rotation,
// turned first by the Euler angles of arguments 6 to 8 when argument 8 is
// given.
int MdlTransformPointByJoint(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const int joint = script.GetInt(2, -1);
    Vector3 point = ReadVectorArgs(script, 3);
    const bool turned = !script.IsNil(8);
    const Vector3 angles = ReadVectorArgs(script, 6);
    Quaternion rotation(1.0f, 0.0f, 0.0f, 0.0f);
    if (model && joint >= 0) {
        const Vector4 p = model->GetJointMatrix(joint).TransformVector4(Vector4(point.x, point.y, point.z, 1.0f));
        point = p.w != 0.0f ? Vector3(p.x / p.w, p.y / p.w, p.z / p.w) : Vector3(p.x, p.y, p.z);
        rotation = JointRotation(model, joint);
        if (turned)
            rotation = EulerToQuaternion(angles) * rotation;
    }
    PushVector(script, point);
    return 3 + PushQuaternion(script, rotation);
}

// Argument 3 turns about x, 4 about z, 5 about y; all three 0 remove the
// joint's override.
int MdlApplyJointRotation(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Model* model = MdlModelArg(script, 1);
    const int joint = script.GetInt(2, 0);
    const float a = args.Float(3, 0.0f);
    const float b = args.Float(4, 0.0f);
    const float c = args.Float(5, 0.0f);
    if (model && args.AllFinite())
        model->ApplyJointRotation(joint, a, b, c);
    return 0;
}

// Among the joints that carry a ragdoll body, the nearest to the point by
// the matrix the ragdoll last wrote; the first of equals wins.
int MdlGetClosestJoint(lua_State* L)
{
    Script script(L, 0);
    Model* model = MdlModelArg(script, 1);
    const Vector3 point = ReadVectorArgs(script, 2);
    int best = -1;
    float bestDistance = kNoJointDistance;
    if (model) {
        for (int j = 0; j < model->ragdollJoints.Count(); ++j) {
            const RagdollJoint& record = model->ragdollJoints[j];
            if (!record.hasBody)
                continue;
            const float distance = (record.matrix.GetTranslation() - point).Length();
            if (distance < bestDistance) {
                best = j;
                bestDistance = distance;
            }
        }
    }
    script.PushInt(best);
    script.PushFloat(bestDistance);
    return 2;
}
