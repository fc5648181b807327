// The MDL library: a Model's animations, looks, joints and ragdoll. Argument
// 1 is the entity index; an entity that is not a Model, or a Model without a
// ragdoll holder for the ragdoll entries, gives the defaults and changes
// nothing. The ragdoll itself is reached through ScriptPhysicsHooks; the
// animation, look and joint entries live in MdlAnimationEntries.cpp and
// MdlJointEntries.cpp.
#include "bindings/MdlEntries.h"
#include "bindings/ScriptBodies.h"
#include "bindings/ScriptFiniteArgs.h"
#include "bindings/ScriptLibraries.h"
#include "bindings/ScriptMath.h"
#include "bindings/ScriptPhysicsHooks.h"
#include "bindings/ScriptPhysicsObjectHooks.h"
#include "models/Model.h"
#include "script/Script.h"
#include "world/Entity.h"

namespace {

// Every ragdoll call in this file goes through the one hooks object that ScriptPhysicsHooks::Get
// returns; the entries themselves keep no state between calls.
ScriptPhysicsHooks& Physics()
{
    return ScriptPhysicsHooks::Get();
}

// The Model at the position when it holds a ragdoll; null otherwise.
Model* RagdollArg(Script& script, int position)
{
    Model* model = MdlModelArg(script, position);
    // MdlModelArg may find a Model that has no ragdoll holder; this turns it into null, so each
    // entry that reads its Model here falls back to its default result without touching the hooks.
    return model && model->ragdollHolder ? model : nullptr;
}

// Defaults of the one-number ragdoll setters.
constexpr float kDefaultBreakThreshold = 1e7f;
// The defaults are template arguments of reference type, so each must be a named constant with
// static storage rather than a literal; friction and restitution share kDefaultOne, and both
// dampings share kDefaultDamping.
constexpr float kDefaultOne = 1.0f;
constexpr float kDefaultDamping = 0.05f;
constexpr float kDefaultZero = 0.0f;

// An entry that hands one float argument (with its default) to a ragdoll setter.
template <void (ScriptPhysicsHooks::*Setter)(Entity*, float), const float& Default>
int RagdollFloatSetter(lua_State* L)
{
    Script script(L, 0);
    // The setter runs only when AllFinite holds for every number read through args; otherwise the
    // entry does nothing.
    FiniteArgs args(script);
    Model* model = RagdollArg(script, 1);
    // A missing argument 2 takes the template's Default: for example, SetRagdollLinearDamping
    // called with only the entity hands 0.05 to the setter.
    const float value = args.Float(2, Default);
    if (model && args.AllFinite())
        (Physics().*Setter)(model, value);
    return 0;
}

// Pushes count zeros and returns count, so an entry that has nothing to report still returns its
// full result count; MdlGetVelocitiesFromJoint uses it for its eight results.
int PushZeros(Script& script, int count)
{
    for (int i = 0; i < count; ++i)
        script.PushFloat(0.0f);
    return count;
}

int MdlEnableRagdoll(lua_State* L)
{
    Script script(L, 0);
    // Reads through MdlModelArg rather than RagdollArg, so a Model with no ragdoll holder yet
    // still reaches EnableRagdoll.
    Model* model = MdlModelArg(script, 1);
    // A false or missing argument 2 passes 0 (off) and true passes 1 (on); the collision group is
    // 6 unless argument 3 gives one.
    const bool on = script.GetBool(2, false);
    const int group = script.GetInt(3, 6);
    if (model)
        model->EnableRagdoll(on ? 1 : 0, group);
    return 0;
}

int MdlGetRagdollCollisionGroup(lua_State* L)
{
    Script script(L, 0);
    Model* model = RagdollArg(script, 1);
    // A Model without a ragdoll holder reads group 0.
    script.PushInt(model ? Physics().GetRagdollCollisionGroup(model) : 0);
    return 1;
}

int MdlSetRagdollCollisionGroup(lua_State* L)
{
    Script script(L, 0);
    Model* model = RagdollArg(script, 1);
    const int group = script.GetInt(2, 0);
    if (model)
        Physics().SetRagdollCollisionGroup(model, group);
    return 0;
}

int MdlApplyPointImpulseToRagdoll(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Model* model = RagdollArg(script, 1);
    // The point is read from argument 2 onward and the impulse from argument 5 onward, both
    // through args, so one non-finite number blocks the impulse.
    const Vector3 point = args.Vector(2);
    const Vector3 impulse = args.Vector(5);
    if (model && args.AllFinite())
        Physics().ApplyPointImpulseToRagdoll(model, point, impulse);
    return 0;
}

int MdlGetRagdollJointPos(lua_State* L)
{
    Script script(L, 0);
    Model* model = RagdollArg(script, 1);
    const int joint = script.GetInt(2, 0);
    Vector3 position(0.0f, 0.0f, 0.0f);
    // The hooks are asked only for a non-negative joint while IsRagdoll holds; in any other case
    // (0, 0, 0) is pushed.
    if (model && joint >= 0 && model->IsRagdoll())
        Physics().GetRagdollJointPos(model, joint, position);
    return PushVector(script, position);
}

int MdlGetRagdollJointRotation(lua_State* L)
{
    Script script(L, 0);
    Model* model = RagdollArg(script, 1);
    const int joint = script.GetInt(2, 0);
    // The identity quaternion stays when the Model has no ragdoll holder; otherwise the hooks are
    // given the joint index as read, with no sign check like the one the position getter makes.
    Quaternion rotation(1.0f, 0.0f, 0.0f, 0.0f);
    if (model)
        Physics().GetRagdollJointRotation(model, joint, rotation);
    return PushQuaternion(script, rotation);
}

// The target's joint body follows the source Model's joint matrix.
int MdlCopyMatrixFromJointToJoint(lua_State* L)
{
    Script script(L, 0);
    Model* source = MdlModelArg(script, 1);
    const int sourceJoint = script.GetInt(2, 0);
    // Only the target must hold a ragdoll; the source just has to be a Model, and its joint index
    // goes straight to GetJointMatrix.
    Model* target = RagdollArg(script, 3);
    const int targetJoint = script.GetInt(4, 0);
    if (source && target)
        Physics().CopyMatrixToRagdollJoint(target, targetJoint, source->GetJointMatrix(sourceJoint));
    return 0;
}

int MdlBreakConstraintsForJoint(lua_State* L)
{
    Script script(L, 0);
    Model* model = RagdollArg(script, 1);
    const int joint = script.GetInt(2, 0);
    if (model)
        Physics().BreakRagdollConstraintsForJoint(model, joint);
    return 0;
}

int MdlApplyVelocitiesToAllJoints(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Model* model = RagdollArg(script, 1);
    // Linear velocity is read from argument 2 onward and angular from argument 5 onward; both go
    // to every ragdoll joint in one hooks call.
    const Vector3 linear = args.Vector(2);
    const Vector3 angular = args.Vector(5);
    if (model && args.AllFinite())
        Physics().ApplyVelocitiesToAllRagdollJoints(model, linear, angular);
    return 0;
}

int MdlMoveAllJoints(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Model* model = RagdollArg(script, 1);
    // The offset is read from argument 2 onward and handed whole to MoveAllRagdollJoints.
    const Vector3 delta = args.Vector(2);
    if (model && args.AllFinite())
        Physics().MoveAllRagdollJoints(model, delta);
    return 0;
}

// Bodies come back from the scripts through the live-body registry: a
// forged or stale handle reads as no body.
int MdlGetJointFromHavokBody(lua_State* L)
{
    Script script(L, 0);
    Model* model = RagdollArg(script, 1);
    void* body = BodyArg(script, 2);
    // Gives -1 when the Model lacks a ragdoll holder or the handle resolves to no body; otherwise
    // the index the hooks report.
    script.PushInt(model && body ? Physics().GetRagdollJointFromBody(model, body) : -1);
    return 1;
}

// Linked is false for ApplyVelocitiesToJoint and true for ApplyVelocitiesToJointLinked in the
// table; both read the joint at 2, linear velocity from 3 and angular from 6, and pass Linked
// through as the hooks' last argument.
template <bool Linked>
int ApplyVelocitiesToJoint(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Model* model = RagdollArg(script, 1);
    const int joint = script.GetInt(2, 0);
    const Vector3 linear = args.Vector(3);
    const Vector3 angular = args.Vector(6);
    if (model && args.AllFinite())
        Physics().ApplyVelocitiesToRagdollJoint(model, joint, linear, angular, Linked);
    return 0;
}

// LowLevel is true for SetJointPositionLowLevel and false for ApplyPositionToJoint; the position
// is read from argument 3 onward.
template <bool LowLevel>
int SetJointPosition(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Model* model = RagdollArg(script, 1);
    const int joint = script.GetInt(2, 0);
    const Vector3 position = args.Vector(3);
    if (model && args.AllFinite())
        Physics().SetRagdollJointPosition(model, joint, position, LowLevel);
    return 0;
}

// Without argument 6 the three numbers are Euler angles; with it the four
// are a quaternion w, x, y, z.
int MdlApplyRotationToJoint(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Model* model = RagdollArg(script, 1);
    const int joint = script.GetInt(2, 0);
    // For example, (entity, joint, 0, 90, 0) leaves argument 6 nil and goes through
    // EulerToQuaternion. Both branches read through args, so a non-finite angle or component
    // blocks the rotation.
    const Quaternion rotation = script.IsNil(6) ? EulerToQuaternion(args.Vector(3)) : args.Rotation(3);
    if (model && args.AllFinite())
        Physics().SetRagdollJointRotation(model, joint, rotation);
    return 0;
}

int MdlApplyRotationQuaternionToJoint(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Model* model = RagdollArg(script, 1);
    const int joint = script.GetInt(2, 0);
    // Always reads a quaternion from argument 3, whatever argument 6 holds, and ends in the same
    // hooks call as ApplyRotationToJoint.
    const Quaternion rotation = args.Rotation(3);
    if (model && args.AllFinite())
        Physics().SetRagdollJointRotation(model, joint, rotation);
    return 0;
}

int MdlGetVelocitiesFromJoint(lua_State* L)
{
    Script script(L, 0);
    Model* model = RagdollArg(script, 1);
    const int joint = script.GetInt(2, 0);
    // A Model with no ragdoll holder, or one whose ragdoll is not active, gets eight zeros,
    // keeping the result count equal to the normal path's.
    if (!model || !Physics().IsRagdollActive(model))
        return PushZeros(script, 8);
    Vector3 linear(0.0f, 0.0f, 0.0f), angular(0.0f, 0.0f, 0.0f);
    Physics().GetRagdollJointVelocities(model, joint, linear, angular);
    PushVector(script, linear);
    // Each vector is followed by its length: a linear velocity of (3, 4, 0) pushes 3, 4, 0 and 5
    // before the four angular results.
    script.PushFloat(linear.Length());
    PushVector(script, angular);
    script.PushFloat(angular.Length());
    return 8;
}

int MdlSetRagdollMovedByExplosions(lua_State* L)
{
    Script script(L, 0);
    Model* model = RagdollArg(script, 1);
    const bool on = script.GetBool(2, false);
    if (model)
        Physics().SetRagdollMovedByExplosions(model, on);
    return 0;
}

int MdlSetRagdollHardDeactivator(lua_State* L)
{
    Script script(L, 0);
    // Only argument 1 is read; the hooks apply the hard deactivator to the whole ragdoll.
    if (Model* model = RagdollArg(script, 1))
        Physics().SetRagdollHardDeactivator(model);
    return 0;
}

int MdlSetPinned(lua_State* L)
{
    Script script(L, 0);
    Model* model = RagdollArg(script, 1);
    // A missing argument 2 counts as false, so calling with only the entity hands false to
    // SetRagdollPinned.
    const bool on = script.GetBool(2, false);
    if (model)
        Physics().SetRagdollPinned(model, on);
    return 0;
}

int MdlIsPinned(lua_State* L)
{
    Script script(L, 0);
    Model* model = RagdollArg(script, 1);
    // False for a Model without a ragdoll holder, without asking the hooks.
    script.PushBool(model && Physics().IsRagdollPinned(model));
    return 1;
}

int MdlSetPinnedJoint(lua_State* L)
{
    Script script(L, 0);
    Model* model = RagdollArg(script, 1);
    const int joint = script.GetInt(2, 0);
    // Pins or unpins one joint; a missing argument 3 hands false to SetRagdollJointPinned.
    const bool on = script.GetBool(3, false);
    if (model)
        Physics().SetRagdollJointPinned(model, joint, on);
    return 0;
}

int MdlIsPinnedJoint(lua_State* L)
{
    Script script(L, 0);
    Model* model = RagdollArg(script, 1);
    const int joint = script.GetInt(2, 0);
    // False for a Model without a ragdoll holder; otherwise the hooks' answer for the joint as
    // read.
    script.PushBool(model && Physics().IsRagdollJointPinned(model, joint));
    return 1;
}

int MdlEnableJoint(lua_State* L)
{
    Script script(L, 0);
    Model* model = RagdollArg(script, 1);
    const int joint = script.GetInt(2, 0);
    // A missing argument 3 counts as false, so a call with only the joint hands false to
    // EnableRagdollJoint.
    const bool on = script.GetBool(3, false);
    if (model)
        Physics().EnableRagdollJoint(model, joint, on);
    return 0;
}

// A negative index answers false before the equality test, so (-1, -1) is
// not "linked".
int MdlJointsLinked(lua_State* L)
{
    Script script(L, 0);
    Model* model = RagdollArg(script, 1);
    const int a = script.GetInt(2, 0);
    const int b = script.GetInt(3, 0);
    // Both indices default to 0, so a call with no joint arguments asks whether joint 0 is linked
    // to itself.
    script.PushBool(model && a >= 0 && b >= 0 && Physics().RagdollJointsLinked(model, a, b));
    return 1;
}

int MdlEternallyFreeze(lua_State* L)
{
    Script script(L, 0);
    if (Model* model = RagdollArg(script, 1))
        Physics().EternallyFreezeRagdoll(model);
    return 0;
}

int MdlLineTrace(lua_State* L)
{
    Script script(L, 0);
    Model* model = RagdollArg(script, 1);
    const Vector3 from = ReadVectorArgs(script, 2);
    // The trace runs from the point read at argument 2 onward to the point read at argument 5
    // onward.
    const Vector3 to = ReadVectorArgs(script, 5);
    ScriptTraceHit hit;
    // A miss, or a Model without a ragdoll holder, returns a single false.
    if (!model || !Physics().RagdollLineTrace(model, from, to, hit)) {
        script.PushBool(false);
        return 1;
    }
    script.PushBool(true);
    // A hit returns true followed by whatever PushTraceHit pushes, and the count it returns is
    // added to the one for the boolean.
    return 1 + PushTraceHit(script, hit);
}

int MdlRagdollSelfExplosion(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Model* model = RagdollArg(script, 1);
    // The centre is read from argument 2 onward, strength and radius from 5 and 6 (0 each when
    // absent); all five numbers pass through args, so any non-finite one skips the explosion.
    const Vector3 centre = args.Vector(2);
    const float strength = args.Float(5, 0.0f);
    const float radius = args.Float(6, 0.0f);
    if (model && args.AllFinite())
        Physics().RagdollSelfExplosion(model, centre, strength, radius);
    return 0;
}

using H = ScriptPhysicsHooks;

} // namespace

// In the library's registration order.
const luaL_Reg gLibMDL[] = {
    {"SetAnim", MdlSetAnim},
    {"LoadAnim", MdlLoadAnim},
    {"GetAnim", MdlGetAnim},
    {"EnableRagdoll", MdlEnableRagdoll},
    {"MakeGib", MdlMakeGib},
    {"IsRagdoll", MdlIsRagdoll},
    {"IsRagdollActive", MdlIsRagdoll},
    {"GetRagdollCollisionGroup", MdlGetRagdollCollisionGroup},
    {"SetRagdollCollisionGroup", MdlSetRagdollCollisionGroup},
    {"ApplyPointImpulseToRagdoll", MdlApplyPointImpulseToRagdoll},
    {"GetAnimLength", MdlGetAnimLength},
    {"GetAnimTime", MdlGetAnimTime},
    {"SetAnimTime", MdlSetAnimTime},
    {"SetAnimTimeScale", MdlSetAnimTimeScale},
    {"GetAnimTimeScale", MdlGetAnimTimeScale},
    {"GetJointIndex", MdlGetJointIndex},
    {"GetRagdollJointPos", MdlGetRagdollJointPos},
    {"GetJointPos", MdlGetJointPos},
    {"GetRagdollJointRotation", MdlGetRagdollJointRotation},
    {"GetJointRotation", MdlGetJointRotation},
    {"CopyMatrixFromJointToJoint", MdlCopyMatrixFromJointToJoint},
    {"TransformPointByJoint", MdlTransformPointByJoint},
    {"BreakConstraintsForJoint", MdlBreakConstraintsForJoint},
    {"ApplyVelocitiesToAllJoints", MdlApplyVelocitiesToAllJoints},
    {"MoveAllJoints", MdlMoveAllJoints},
    {"GetJointFromHavokBody", MdlGetJointFromHavokBody},
    {"ApplyVelocitiesToJoint", ApplyVelocitiesToJoint<false>},
    {"ApplyVelocitiesToJointLinked", ApplyVelocitiesToJoint<true>},
    {"SetJointPositionLowLevel", SetJointPosition<true>},
    {"ApplyPositionToJoint", SetJointPosition<false>},
    {"ApplyRotationToJoint", MdlApplyRotationToJoint},
    {"ApplyRotationQuaternionToJoint", MdlApplyRotationQuaternionToJoint},
    {"GetVelocitiesFromJoint", MdlGetVelocitiesFromJoint},
    {"SetAnimMovementCurve", MdlSetAnimMovementCurve},
    {"GetAnimMovement", MdlGetAnimMovement},
    {"SetMaterialSpecular", MdlSetMaterialSpecular},
    {"SetBlendAlpha", MdlSetBlendAlpha},
    {"SetMaterialRefractFresnel", MdlSetMaterialRefractFresnel},
    {"SetMeshVisibility", MdlSetMeshVisibility},
    {"SetMeshLighting", MdlSetMeshLighting},
    {"SetTexture", MdlSetTexture},
    {"SetTexturesPriority", MdlSetTexturesPriority},
    {"EnableNormalMaps", MdlEnableNormalMaps},
    {"SetMaterial", MdlSetMaterial},
    {"SetWaterImpact", MdlSetWaterImpact},
    {"UpdateWaterImpact", MdlUpdateWaterImpact},
    {"SetRagdollMovedByExplosions", MdlSetRagdollMovedByExplosions},
    {"SetRagdollHardDeactivator", MdlSetRagdollHardDeactivator},
    {"ResetMaterialSpecular", MdlResetMaterialSpecular},
    {"DrawJointNames", MdlDrawJointNames},
    {"SetHeadTrackCurve", ScriptReturnNothing},
    {"SetHeadTrackRot", ScriptReturnNothing},
    {"ApplyJointRotation", MdlApplyJointRotation},
    {"SetPinned", MdlSetPinned},
    {"IsPinned", MdlIsPinned},
    {"SetPinnedJoint", MdlSetPinnedJoint},
    {"IsPinnedJoint", MdlIsPinnedJoint},
    {"EnableJoint", MdlEnableJoint},
    {"JointsLinked", MdlJointsLinked},
    {"EternallyFreeze", MdlEternallyFreeze},
    {"ResetFrame", MdlResetFrame},
    {"SetRagdollBreakablesThreshold", RagdollFloatSetter<&H::SetRagdollBreakablesThreshold, kDefaultBreakThreshold>},
    {"SetRagdollFriction", RagdollFloatSetter<&H::SetRagdollFriction, kDefaultOne>},
    {"SetRagdollRestitution", RagdollFloatSetter<&H::SetRagdollRestitution, kDefaultOne>},
    {"SetRagdollLinearDamping", RagdollFloatSetter<&H::SetRagdollLinearDamping, kDefaultDamping>},
    {"SetRagdollAngularDamping", RagdollFloatSetter<&H::SetRagdollAngularDamping, kDefaultDamping>},
    {"SetRagdollDeactivationHardness", RagdollFloatSetter<&H::SetRagdollDeactivationHardness, kDefaultZero>},
    {"GetClosestJoint", MdlGetClosestJoint},
    {"GetJointName", MdlGetJointName},
    {"LineTrace", MdlLineTrace},
    {"RagdollSelfExplosion", MdlRagdollSelfExplosion},
    {"CreateShadowMap", MdlCreateShadowMap},
    {nullptr, nullptr},
};
