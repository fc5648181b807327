// The ENTITY library: creation, handles, names, transforms, velocities,
// hierarchy and the drawing and ticking switches. Entities are held by index
// and looked up again on every call; physics objects are reached through
// ScriptPhysicsHooks, which answers as for an absent object until the physics
// objects exist.
#include "bindings/RendererCamera.h"
#include "bindings/ScriptLibraries.h"

#include "bindings/EntityEntries.h"
#include "bindings/ScriptFiniteArgs.h"
#include "bindings/ScriptMath.h"
#include "bindings/ScriptPhysicsHooks.h"
#include "engine/Engine.h"
#include "models/Model.h"
#include "script/Script.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldMesh.h"

#include <cmath>

namespace {

// Every physics read and write in this file goes through this accessor. Each call site first
// checks e->physicsObject, so the hooks are asked only about entities that have one.
ScriptPhysicsHooks& Physics()
{
    return ScriptPhysicsHooks::Get();
}

// Creation and handles ------------------------------------------------------

int Create(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    // The type defaults to 0. The file and entity names default to null and go to CreateEntity as
    // they are.
    int type = script.GetInt(1, 0);
    const char* fileName = script.GetString(2, nullptr);
    const char* entityName = script.GetString(3, nullptr);
    // A missing scale counts as 1. A non-finite scale, or any refused number, leaves world null,
    // so no entity is made.
    float scale = args.Float(4, 1.0f);
    bool unique = script.GetBool(5, false);
    World* world = args.AllFinite() ? EngineWorld() : nullptr;
    Entity* e = world ? world->CreateEntity(type, fileName, entityName, scale, unique) : nullptr;
    // The index of the new entity, or what EntityIndex gives for none when creation failed or no
    // world exists.
    int index = Script::EntityIndex(e);
    // The same index is pushed twice, so the script receives two equal results; an entity with
    // index 42 answers 42, 42.
    script.PushInt(index);
    script.PushInt(index);
    return 2;
}

// Queued: the entity stays and answers every call until the step ends.
int Release(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    // An unknown handle or a missing World makes the call a silent no-op.
    if (e && EngineWorld())
        EngineWorld()->DeleteEntityDelayed(e);
    return 0;
}

// For a handle that still resolves, this answers the entity's index; for an unknown one, it
// answers nil.
int GetPtrByIndex(lua_State* L)
{
    Script script(L, 0);
    if (Entity* e = EntityArg(script, 1))
        script.PushInt(e->index);
    else
        script.PushNil();
    return 1;
}

// Unlike GetPtrByIndex, an unknown handle answers 0 here rather than nil.
int GetIndex(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    script.PushInt(e ? e->index : 0);
    return 1;
}

// True only while the handle still resolves. EntityArg looks the entity up on every call, so a
// removed entity answers false from then on.
int Exist(lua_State* L)
{
    Script script(L, 0);
    script.PushBool(EntityArg(script, 1) != nullptr);
    return 1;
}

// An unknown handle answers type 0.
int GetType(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    script.PushInt(e ? e->type : 0);
    return 1;
}

int GetName(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    // An unknown handle answers the empty string, as GetFileName does below.
    script.PushString(e ? e->name.Text() : "");
    return 1;
}

int GetFileName(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    script.PushString(e ? e->fileName.Text() : "");
    return 1;
}

// Counted down by the World's tick; a negative time never expires.
int SetTimeToDie(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    // Missing seconds count as 0. This setter reads a plain float, with no FiniteArgs check.
    float seconds = script.GetFloat(2, 0.0f);
    if (e)
        e->timeToDie = seconds;
    return 0;
}

// Positions and boxes ----------------------------------------------------------

int GetWorldPosition(lua_State* L)
{
    Script script(L, 0);
    Vector3 p(0.0f, 0.0f, 0.0f);
    if (Entity* e = EntityArg(script, 1))
        p = (e->flags & MESH_FLAG_CENTRED) ? e->matrix.GetTranslation() : e->worldBox.GetCenter();
    return PushVector(script, p);
}

int GetPosition(lua_State* L)
{
    Script script(L, 0);
    Vector3 p(0.0f, 0.0f, 0.0f);
    if (Entity* e = EntityArg(script, 1))
        p = e->physicsObject ? Physics().GetPosition(e->physicsObject) : e->position;
    return PushVector(script, p);
}

int SetPosition(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Entity* e = EntityArg(script, 1);
    Vector3 p = args.Vector(2);
    // A refused number leaves both the entity and its physics object untouched.
    if (!e || !args.AllFinite())
        return 0;
    // Both places are written. Otherwise GetPosition, which reads the physics object first, would
    // still answer the old position.
    e->SetPosition(p);
    if (e->physicsObject)
        Physics().SetPosition(e->physicsObject, p);
    return 0;
}

int GetCenter(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    return PushVector(script, e ? e->GetCenter() : Vector3(0.0f, 0.0f, 0.0f));
}

// Overwrites the box only: the world box follows at the next transform.
int SetLocalBBox(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Entity* e = EntityArg(script, 1);
    // The minimum comes from arguments 2 to 4 and the maximum from 5 to 7; they are stored as
    // given, without reordering.
    Vector3 minimum = args.Vector(2);
    Vector3 maximum = args.Vector(5);
    if (e && args.AllFinite()) {
        e->localBox.min = minimum;
        e->localBox.max = maximum;
    }
    return 0;
}

int GetDimensions(lua_State* L)
{
    Script script(L, 0);
    Vector3 d(0.0f, 0.0f, 0.0f);
    if (Entity* e = EntityArg(script, 1)) {
        const AABB& box = e->localBox;
        // Each extent is the sum of the absolute bounds times the scale. Example: min.x -1, max.x
        // 3 and scale 2 give (1 + 3) * 2 = 8.
        d = Vector3((fabsf(box.min.x) + fabsf(box.max.x)) * e->scale, (fabsf(box.min.y) + fabsf(box.max.y)) * e->scale,
                    (fabsf(box.min.z) + fabsf(box.max.z)) * e->scale);
    }
    return PushVector(script, d);
}

// Places the entity in the renderer camera's frame: scale, then the X, Z and
// Y turns, then the offset, then the camera's world placement. Nothing
// without a renderer (the server).
int SetPosAndRotRelativeToCamera(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Entity* e = EntityArg(script, 1);
    const Vector3 offset = args.Vector(2);
    // The offset comes from arguments 2 to 4 and the turns from 5 to 7.
    const Vector3 turn = args.Vector(5);
    const Camera* camera = RendererCamera();
    // A missing entity, a missing camera or a refused number leaves the matrix as it was.
    if (!e || !camera || !args.AllFinite())
        return 0;
    // turn.x goes into AngleRotation's second component and turn.y into its first, each built as a
    // rotation with the other components at zero.
    const Matrix4 aboutX = Camera::AngleRotation(Vector3(0.0f, turn.x, 0.0f));
    const Matrix4 aboutY = Camera::AngleRotation(Vector3(turn.y, 0.0f, 0.0f));
    // The inverse of the view matrix takes camera space to world space, which is why it closes the
    // product.
    e->SetMatrix(Matrix4::MakeUniformScale(e->scale) * aboutX * Matrix4::MakeRotationZ(turn.z) * aboutY *
                 Matrix4::MakeTranslation(offset) * camera->view.Inverse());
    return 0;
}

// Rotations ---------------------------------------------------------------

void SetEntityRotation(Entity* e, const Quaternion& q)
{
    // The entity first, then its physics object, so that CurrentRotation reads back the new value
    // whichever source it picks. Both SetRotation and SetRotationQ use this.
    e->SetRotationQ(q);
    if (e->physicsObject)
        Physics().SetRotation(e->physicsObject, q);
}

// The physics object's rotation when there is one, else the entity's.
Quaternion CurrentRotation(Entity* e)
{
    // Shared by GetRotation and GetRotationQ, so both report the live physics rotation of a
    // simulated body.
    return e->physicsObject ? Physics().GetRotation(e->physicsObject) : e->rotation;
}

int SetRotation(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Entity* e = EntityArg(script, 1);
    Vector3 angles = args.Vector(2);
    // The three angles are converted with EulerToQuaternion before being stored; GetRotation
    // converts back with QuaternionToEuler.
    if (e && args.AllFinite())
        SetEntityRotation(e, EulerToQuaternion(angles));
    return 0;
}

int GetRotation(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    return PushVector(script, e ? QuaternionToEuler(CurrentRotation(e)) : Vector3(0.0f, 0.0f, 0.0f));
}

int SetRotationQ(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Entity* e = EntityArg(script, 1);
    // Reads the four quaternion components starting at argument 2, with each one checked by
    // FiniteArgs.
    Quaternion q = args.Rotation(2);
    if (e && args.AllFinite())
        SetEntityRotation(e, SafeNormalized(q));
    return 0;
}

int GetRotationQ(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    // The stored rotation is normalised again on the way out. An unknown handle answers all four
    // components as 0, not as the identity rotation.
    return PushQuaternion(script, e ? SafeNormalized(CurrentRotation(e)) : Quaternion(0.0f, 0.0f, 0.0f, 0.0f));
}

int SetOrientation(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Entity* e = EntityArg(script, 1);
    // The single angle defaults to 0 and goes to both the entity and, when present, its physics
    // object.
    float angle = args.Float(2, 0.0f);
    if (!e || !args.AllFinite())
        return 0;
    e->SetRotation(angle);
    if (e->physicsObject)
        Physics().SetOrientation(e->physicsObject, angle);
    return 0;
}

int GetOrientation(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    float angle = 0.0f;
    // The physics answer is used only while the physics object is enabled. Otherwise the angle is
    // derived from the entity's own rotation.
    if (e && e->physicsObject && Physics().IsEnabled(e->physicsObject)) {
        angle = Physics().GetOrientation(e->physicsObject);
    } else if (e) {
        Vector3 forward = RotateByQuaternion(e->rotation, Vector3(0.0f, 0.0f, 1.0f));
        // The angle is the heading of the rotated +Z axis in the X-Z plane, in radians. Example: a
        // forward of (1,0,0) gives atan2(1,0), about 1.571; a forward of (0,0,1) gives 0.
        angle = atan2f(forward.x, forward.z);
    }
    script.PushFloat(angle);
    return 1;
}

// Velocities need a physics object ---------------------------------------------

int GetVelocity(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    Vector3 v(0.0f, 0.0f, 0.0f);
    if (e && e->physicsObject)
        v = Physics().GetVelocity(e->physicsObject);
    // Three components, then their length as a fourth result. Example: (3,0,4) answers 3, 0, 4, 5.
    // Without a physics object, all four are 0.
    PushVector(script, v);
    script.PushFloat(v.Length());
    return 4;
}

// Velocities of 10000 or more are thrown away.
int SetVelocity(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Entity* e = EntityArg(script, 1);
    Vector3 v = args.Vector(2);
    // The test is strictly less than. Example: (0,8000,6000) has length 10000 and is dropped
    // without any error reaching the script.
    if (e && e->physicsObject && args.AllFinite() && v.Length() < 10000.0f)
        Physics().SetVelocity(e->physicsObject, v);
    return 0;
}

int SetAngularVelocity(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Entity* e = EntityArg(script, 1);
    Vector3 v = args.Vector(2);
    // No size limit here, unlike SetVelocity. A missing physics object makes the call a no-op.
    if (e && e->physicsObject && args.AllFinite())
        Physics().SetAngularVelocity(e->physicsObject, v);
    return 0;
}

int SetScale(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Entity* e = EntityArg(script, 1);
    // A missing scale counts as 0, which is passed to SetScale like any other finite value.
    float scale = args.Float(2, 0.0f);
    if (e && args.AllFinite())
        e->SetScale(scale);
    return 0;
}

// Sight ----------------------------------------------------------------------

int SeesPoint(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    // Read with ReadVectorArgs, so unlike the setters no finiteness check applies.
    Vector3 point = ReadVectorArgs(script, 2);
    // An unknown handle answers false.
    script.PushBool(e && e->SeesPoint(point));
    return 1;
}

// Whether the viewer sees the target. A viewer with a body asks its sight;
// otherwise a line from the viewer to a target with a body (a player's end
// raised to eye height) must hit nothing. The viewer's own ragdoll must not
// block its view.
bool ViewerSeesTarget(Entity* viewer, Entity* target)
{
    if (viewer->physicsObject)
        return viewer->SeesEntity(target);
    if (!target->physicsObject)
        return false;
    Vector3 to = target->position;
    // Only this physics type raises the end of the line; every other target is aimed at its stored
    // position.
    if (Physics().GetType(target->physicsObject) == 100)
        to.y += 1.2f;
    // The line starts at the viewer's stored position, which is not the physics position.
    return !Physics().LineHitsAnything(EngineWorld(), viewer->position, to);
}

int SeesEntity(lua_State* L)
{
    Script script(L, 0);
    Entity* viewer = EntityArg(script, 1);
    Entity* target = EntityArg(script, 2);
    bool sees = false;
    if (viewer && target) {
        // Only Model entities can hold a ragdoll, so the cast is reached only after the type test.
        bool hasRagdoll = viewer->type == ENTITY_MODEL && static_cast<Model*>(viewer)->ragdollHolder;
        // The viewer's ragdoll is kept out of line traces for the test and switched back on right
        // after. Skipping the second call would leave that ragdoll invisible to every later trace.
        if (hasRagdoll)
            Physics().EnableRagdollLineTraces(viewer, false);
        sees = ViewerSeesTarget(viewer, target);
        if (hasRagdoll)
            Physics().EnableRagdollLineTraces(viewer, true);
    }
    script.PushBool(sees);
    return 1;
}

// Hierarchy ---------------------------------------------------------------------

int UnregisterChild(lua_State* L)
{
    Script script(L, 0);
    Entity* parent = EntityArg(script, 1);
    Entity* child = EntityArg(script, 2);
    // Both handles must resolve; otherwise nothing changes.
    if (parent && child)
        parent->UnregisterChild(child);
    return 0;
}

// The joint argument: nil gives none (-1), a number is the joint index, a
// text names a joint of a Model parent (none for other parents).
int JointArg(Script& script, int position, Entity* parent)
{
    int type = script.GetType(position);
    // A numeric argument is used as the joint index without a range check here.
    if (type == LUA_TNUMBER)
        return script.GetInt(position, -1);
    if (type != LUA_TSTRING)
        return -1;
    const char* name = script.GetString(position, "");
    // The name is read first, but a parent that is missing or not a Model still gives -1. Example:
    // "Head" on a Model gives that model's joint index for the name; on any other entity type it
    // gives -1.
    if (!parent || parent->type != ENTITY_MODEL)
        return -1;
    return static_cast<Model*>(parent)->GetJointIndex(name);
}

// Entity::RegisterChild refuses the parent itself and its ancestors.
int RegisterChild(lua_State* L)
{
    Script script(L, 0);
    Entity* parent = EntityArg(script, 1);
    Entity* child = EntityArg(script, 2);
    // Follow defaults to true, as does killByParent below.
    bool follow = script.GetBool(3, true);
    // The joint is resolved before the handles are checked. With an unknown parent, a named joint
    // becomes -1.
    int joint = JointArg(script, 4, parent);
    bool killByParent = script.GetBool(5, true);
    if (!parent || !child)
        return 0;
    Entity::RegisterChild(parent, child, follow, joint);
    // Written after RegisterChild, so it holds the script's choice whatever the registration left
    // in the field.
    child->killByParent = killByParent ? 1 : 0;
    // The parent's transform is refreshed right after linking.
    parent->UpdateTransform(true);
    return 0;
}

int UnregisterAllChildren(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    // -1 is passed when no type is given; the same default is used by KillAllChildren.
    int type = script.GetInt(2, -1);
    if (e)
        e->UnregisterAllChildren(type);
    return 0;
}

int KillAllChildren(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    int type = script.GetInt(2, -1);
    if (e)
        e->KillAllChildren(type);
    return 0;
}

int KillAllChildrenByName(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    const char* name = script.GetString(2, nullptr);
    // False when the handle is unknown or no name is given.
    script.PushBool(e && name && e->KillAllChildrenByName(String(name)));
    return 1;
}

int GetChildByName(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    const char* name = script.GetString(2, nullptr);
    Entity* child = (e && name) ? e->GetChildByName(String(name)) : nullptr;
    // What EntityIndex gives for none when there is no match, no name or no entity.
    script.PushInt(Script::EntityIndex(child));
    return 1;
}

// Stores in the child the matrix that keeps its world placement once it
// follows the parent (or the parent's joint).
int ComputeChildMatrix(lua_State* L)
{
    Script script(L, 0);
    Entity* child = EntityArg(script, 1);
    Entity* parent = EntityArg(script, 2);
    int joint = script.GetInt(3, -1);
    if (!child || !parent)
        return 0;
    // The joint matrix is used only for a Model parent with a joint above -1; every other case
    // uses the parent's whole matrix.
    Matrix4 reference = (joint > -1 && parent->type == ENTITY_MODEL)
                            ? static_cast<Model*>(parent)->GetJointMatrix(joint)
                            : parent->matrix;
    // The child's matrix is re-expressed relative to the reference. Example: with pure
    // translations, a parent at (5,0,0) and a child at (7,0,0) store (2,0,0).
    child->SetMatrix(child->matrix * reference.Inverse());
    return 0;
}

// Drawing and ticking switches --------------------------------------------------

// Applies a switch to the entity and, when asked, to its direct children.
template <typename Apply>
void ForEntityAndChildren(Entity* e, bool withChildren, Apply apply)
{
    // Applied to the entity first, then to its direct children only; grandchildren are not
    // visited.
    apply(e);
    if (!withChildren)
        return;
    for (int i = 0; i < e->children.Count(); ++i)
        apply(e->children[i]);
}

int EnableDraw(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    // The flag defaults to false, so EnableDraw with no flag turns drawing off.
    bool enable = script.GetBool(2, false);
    bool withChildren = script.GetBool(3, false);
    if (!e)
        return 0;
    ForEntityAndChildren(e, withChildren, [enable](Entity* x) { x->EnableDraw(enable); });
    // Only the root's transform is refreshed, even when the children were switched too.
    e->UpdateTransform(true);
    return 0;
}

int EnableTick(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    bool enable = script.GetBool(2, false);
    bool withChildren = script.GetBool(3, false);
    if (e) {
        ForEntityAndChildren(e, withChildren, [enable](Entity* x) {
            // Ticking is controlled only by the ENTITY_FLAG_NOTICK bit; the other flag bits are
            // kept.
            if (enable)
                x->flags &= ~ENTITY_FLAG_NOTICK;
            else
                x->flags |= ENTITY_FLAG_NOTICK;
        });
    }
    return 0;
}

int EnableDemonic(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    bool on = script.GetBool(2, false);
    bool withChildren = script.GetBool(3, false);
    if (e)
        ForEntityAndChildren(e, withChildren, [on](Entity* x) { x->demonic = on ? 1 : 0; });
    return 0;
}

// The gun's render pass; there is no way back through the scripts.
int EnableGunPass(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    bool withChildren = script.GetBool(2, false);
    // The same pass value is written to the entity and, when asked, its direct children.
    if (e)
        ForEntityAndChildren(e, withChildren, [](Entity* x) { x->renderPass = 7; });
    return 0;
}

int IsDrawEnabled(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    // An unknown handle answers true; otherwise true unless ENTITY_FLAG_NODRAW is set.
    script.PushBool(!e || !(e->flags & ENTITY_FLAG_NODRAW));
    return 1;
}

int SetKillByParent(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    // The flag defaults to true when the argument is missing.
    bool kill = script.GetBool(2, true);
    if (e)
        e->killByParent = kill ? 1 : 0;
    return 0;
}

// Picks through the renderer's camera at a screen point (physics trace when
// asked, else entity boxes); nothing is picked without a renderer.
int Pick(lua_State* L)
{
    Script script(L, 0);
    // Screen coordinates are integers and default to 0.
    const int x = script.GetInt(1, 0);
    const int y = script.GetInt(2, 0);
    const bool physics = script.GetBool(3, false);
    Entity* picked = nullptr;
    const Camera* camera = RendererCamera();
    if (World* world = EngineWorld(); world && camera) {
        // The camera's viewport, matrices and position are copied into a PickCamera for the
        // World's pick.
        PickCamera view;
        view.viewportWidth = static_cast<float>(camera->viewportWidth);
        view.viewportHeight = static_cast<float>(camera->viewportHeight);
        view.projection = camera->projection;
        view.view = camera->view;
        view.position = camera->GetPosition();
        // The boolean goes to the World as 1 or 0.
        picked = world->Pick(&view, x, y, physics ? 1 : 0);
    }
    // 0 when nothing is picked or no renderer camera exists.
    script.PushInt(picked ? picked->index : 0);
    return 1;
}

// Local and world points -------------------------------------------------------

int ComputeLocalPoint(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    Vector3 p = ReadVectorArgs(script, 2);
    // The inverse of the entity's matrix maps a world point into its own frame. Example: for an
    // entity translated by (10,0,0), world (12,0,0) gives local (2,0,0), and
    // TransformLocalPointToWorld maps it back.
    return PushVector(script, e ? TransformCoord(e->matrix.Inverse(), p) : Vector3(0.0f, 0.0f, 0.0f));
}

int TransformLocalPointToWorld(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    Vector3 p = ReadVectorArgs(script, 2);
    // The reverse of ComputeLocalPoint. An unknown handle answers zeros in both.
    return PushVector(script, e ? TransformCoord(e->matrix, p) : Vector3(0.0f, 0.0f, 0.0f));
}

} // namespace

// In the library's own order; entries of subsystems not yet built join in
// their places as they come.
const luaL_Reg gLibENTITY[] = {
    {"Create", Create},
    {"Release", Release},
    {"GetPtrByIndex", GetPtrByIndex},
    {"GetIndex", GetIndex},
    {"Exist", Exist},
    {"GetType", GetType},
    {"GetName", GetName},
    {"GetFileName", GetFileName},
    {"SetTimeToDie", SetTimeToDie},
    {"GetWorldPosition", GetWorldPosition},
    {"GetPosition", GetPosition},
    {"SetPosition", SetPosition},
    {"GetCenter", GetCenter},
    {"SetLocalBBox", SetLocalBBox},
    {"GetDimensions", GetDimensions},
    {"SetPosAndRotRelativeToCamera", SetPosAndRotRelativeToCamera},
    {"SetRotation", SetRotation},
    {"GetRotation", GetRotation},
    {"SetRotationQ", SetRotationQ},
    {"GetRotationQ", GetRotationQ},
    {"SetOrientation", SetOrientation},
    {"GetOrientation", GetOrientation},
    {"GetVelocity", GetVelocity},
    {"GetName", GetName},
    {"SetVelocity", SetVelocity},
    {"SetAngularVelocity", SetAngularVelocity},
    {"SetScale", SetScale},
    {"SetAmbient", EntitySetAmbient},
    {"SeesPoint", SeesPoint},
    {"SeesEntity", SeesEntity},
    {"UnregisterChild", UnregisterChild},
    {"RegisterChild", RegisterChild},
    {"UnregisterAllChildren", UnregisterAllChildren},
    {"KillAllChildren", KillAllChildren},
    {"KillAllChildrenByName", KillAllChildrenByName},
    {"GetChildByName", GetChildByName},
    {"ComputeChildMatrix", ComputeChildMatrix},
    {"AddLight", EntityAddLight},
    {"ResetLights", EntityResetLights},
    {"Draw", EntityDraw},
    {"Tick", EntityTick},
    {"EnableCollisions", EntityEnableCollisions},
    {"EnableCollisionsToAll", EntityEnableCollisionsToAll},
    {"EnableCollisionsToMesh", EntityEnableCollisionsToMesh},
    {"EnableCollisionsToRagdoll", EntityEnableCollisionsToRagdoll},
    {"EnableLineTraceCollisions", EntityEnableLineTraceCollisions},
    {"CanLineTraceCollision", EntityCanLineTraceCollision},
    {"EnableDraw", EnableDraw},
    {"EnableTick", EnableTick},
    {"EnableDemonic", EnableDemonic},
    {"EnableGunPass", EnableGunPass},
    {"IsDrawEnabled", IsDrawEnabled},
    {"RemoveFromIntersectionSolver", EntityRemoveFromIntersectionSolver},
    {"AddToIntersectionSolver", EntityAddToIntersectionSolver},
    {"RemoveRagdollFromIntersectionSolver", EntityRemoveRagdollFromIntersectionSolver},
    {"RemoveRagdoll", EntityRemoveRagdoll},
    {"RecreateRagdollIfNone", EntityRecreateRagdollIfNone},
    {"AddRagdollToIntersectionSolver", EntityAddRagdollToIntersectionSolver},
    {"SpawnStaticDecal", EntitySpawnStaticDecal},
    {"SpawnDecal", EntitySpawnDecal},
    {"SpawnOrientedDecal", EntitySpawnOrientedDecal},
    {"UpdateDecal", EntityUpdateDecal},
    {"ReloadDecalSystem", EntityReloadDecalSystem},
    {"AttachTrailToBones", EntityAttachTrailToBones},
    {"ExplodeItem", EntityExplodeItem},
    {"DamageItem", EntityDamageItem},
    {"RenderBBox", EntityRenderBBox},
    {"SetKillByParent", SetKillByParent},
    {"Pick", Pick},
    {"IsWater", EntityIsWater},
    {"IsFixedMesh", EntityIsFixedMesh},
    {"EnableDeathZoneTest", EntityEnableDeathZoneTest},
    {"ComputeLocalPoint", ComputeLocalPoint},
    {"TransformLocalPointToWorld", TransformLocalPointToWorld},
    {"EnableNetworkSynchronization", EntityEnableNetworkSynchronization},
    {"SetSynchroString", EntitySetSynchroString},
    {"GetSynchroString", EntityGetSynchroString},
    {"PortalVisibilityTest", EntityPortalVisibilityTest},
    {"PO_Exist", EntityPO_Exist},
    {"PO_Create", EntityPO_Create},
    {"PO_GetMaxSphereRay", EntityPO_GetMaxSphereRay},
    {"PO_Remove", EntityPO_Remove},
    {"PO_Activate", EntityPO_Activate},
    {"PO_IsActive", EntityPO_IsActive},
    {"PO_Enable", EntityPO_Enable},
    {"PO_IsEnabled", EntityPO_IsEnabled},
    {"PO_Move", EntityPO_Move},
    {"PO_SetMonsterMovementConst", EntityPO_SetMonsterMovementConst},
    {"PO_Rotate", EntityPO_Rotate},
    {"PO_SetSightParams", EntityPO_SetSightParams},
    {"PO_GetPawnFloorPos", EntityPO_GetPawnFloorPos},
    {"PO_GetPawnHeadPos", EntityPO_GetPawnHeadPos},
    {"PO_SetPawnHeadPos", EntityPO_SetPawnHeadPos},
    {"PO_Hit", EntityPO_Hit},
    {"PO_AccumulateRotation", EntityPO_AccumulateRotation},
    {"PO_Impulse", EntityPO_Impulse},
    {"PO_EnableGravity", EntityPO_EnableGravity},
    {"PO_SetGravity", EntityPO_SetGravity},
    {"PO_EnableSpeedDamping", EntityPO_EnableSpeedDamping},
    {"PO_MaintainLinearMovement", EntityPO_MaintainLinearMovement},
    {"PO_MaintainPosition", EntityPO_MaintainPosition},
    {"PO_MaintainVelocity", EntityPO_MaintainVelocity},
    {"PO_MaintainAngularVelocity", EntityPO_MaintainAngularVelocity},
    {"PO_SetAsTransporter", EntityPO_SetAsTransporter},
    {"PO_SetFreedomOfRotation", EntityPO_SetFreedomOfRotation},
    {"PO_SetFriction", EntityPO_SetFriction},
    {"PO_SetMass", EntityPO_SetMass},
    {"PO_GetMass", EntityPO_GetMass},
    {"PO_ScaleInertiaTensor", EntityPO_ScaleInertiaTensor},
    {"PO_SetHardDeactivator", EntityPO_SetHardDeactivator},
    {"PO_SetRestitution", EntityPO_SetRestitution},
    {"PO_SetMonsterType", EntityPO_SetMonsterType},
    {"PO_GetCollisionGroup", EntityPO_GetCollisionGroup},
    {"PO_SetCollisionGroup", EntityPO_SetCollisionGroup},
    {"PO_SetLinearDamping", EntityPO_SetLinearDamping},
    {"PO_SetAngularDamping", EntityPO_SetAngularDamping},
    {"PO_GetLinearDamping", EntityPO_GetLinearDamping},
    {"PO_GetAngularDamping", EntityPO_GetAngularDamping},
    {"PO_SetFlying", EntityPO_SetFlying},
    {"PO_SetPlayerFlying", EntityPO_SetPlayerFlying},
    {"PO_SetEntitySteered", EntityPO_SetEntitySteered},
    {"PO_SetMovedByExplosions", EntityPO_SetMovedByExplosions},
    {"PO_SetPinned", EntityPO_SetPinned},
    {"PO_IsPinned", EntityPO_IsPinned},
    {"PO_IsFlying", EntityPO_IsFlying},
    {"PO_IsOnFloor", EntityPO_IsOnFloor},
    {"PO_AddAction", EntityPO_AddAction},
    {"PO_RemoveAction", EntityPO_RemoveAction},
    {"PO_GetAction", EntityPO_GetAction},
    {"PO_SetAction", EntityPO_SetAction},
    {"PO_IsActionState", EntityPO_IsActionState},
    {"PO_MoveCenterOfMass", EntityPO_MoveCenterOfMass},
    {"PO_MoveCenterOfMass", EntityPO_MoveCenterOfMass},
    {"PO_GetPhysicsBody", EntityPO_GetPhysicsBody},
    {"PO_LineTrace", EntityPO_LineTrace},
    {"PO_SetPlayerShocked", EntityPO_SetPlayerShocked},
    {"PO_GetType", EntityPO_GetType},
    {"PO_JumpedInLastAction", EntityPO_JumpedInLastAction},
    {"PO_IsFixed", EntityPO_IsFixed},
    {"PO_SetGrenade", EntityPO_SetGrenade},
    {"PO_SetMissile", EntityPO_SetMissile},
    {"PO_IsOnLadder", EntityPO_IsOnLadder},
    {"PO_HideFromPrediction", EntityPO_HideFromPrediction},
    {"UpdatePart", EntityUpdatePart},
    {nullptr, nullptr},
};
