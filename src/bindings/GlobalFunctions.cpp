/*
 * Builds gGlobalFunctions, the table of global script functions: messages, script loading,
 * quitting, registry access, pointer and number conversion, 32-bit flag arithmetic, build queries,
 * rotation math, and player speed and creation. Each entry wraps the lua_State in a Script, reads
 * its arguments by stack position with defaults, pushes its results and returns how many it
 * pushed. Vectors take three consecutive arguments and quaternions take four. Entries that need
 * the engine check gEngine and fall back to defaults without it.
 */
#include "bindings/ScriptFiniteArgs.h"
#include "bindings/ScriptLibraries.h"

#include "bindings/ScriptMath.h"
#include "bindings/ScriptPhysicsHooks.h"

#include "core/AdminMessages.h"
#include "engine/Engine.h"
#include "engine/Game.h"
#include "math/Matrix4.h"
#include "math/Quaternion.h"
#include "math/Vector3.h"
#include "math/Vector4.h"
#include "script/Script.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// Messages, scripts and the engine ---------------------------------------

int Alert(lua_State* L)
{
    Script script(L, 0);
    PrintAdminMessage(stderr, "Script Message: %s\n", script.GetString(1, ""));
    // Time spent in the message does not count as game time.
    if (gEngine)
        gEngine->ResetTimer();
    return 0;
}

// Logging and the profiler's marks: nothing on the server.
int DoNothing(lua_State*)
{
    return 0;
}

int DoFile(lua_State* L)
{
    Script script(L, 0);
    const char* path = script.GetString(1, "");
    bool reportMissing = script.GetBool(2, true);
    int top = script.GetTop();
    // The stack top is saved before running the file and restored after it, so whatever the file
    // leaves on the stack is dropped and the entry returns no values.
    script.DoFile(path, reportMissing);
    script.SetTop(top);
    return 0;
}

int DoString(lua_State* L)
{
    Script script(L, 0);
    const char* text = script.GetString(1, "");
    // The text is passed as the argument of a "%s" format, so percent signs in script text are not
    // read as format directives.
    gScript.DoString("%s", text);
    return 0;
}

int Exit(lua_State*)
{
    // Only sets the quit flag; nothing is shut down within this call.
    if (gEngine)
        gEngine->flags |= Engine::FlagQuit;
    return 0;
}

int GetRegistry(lua_State* L)
{
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    return 1;
}

int GetGCCount(lua_State* L)
{
    Script script(L, 0);
    script.PushInt(script.GetGCCount());
    return 1;
}

int GetEngineVersionString(lua_State* L)
{
    Script script(L, 0);
    script.PushString("1.4");
    return 1;
}

int CreatePlayer(lua_State* L)
{
    Script script(L, 0);
    const char* name = script.GetString(1, "tempshit");
    bool keepRagdoll = script.GetBool(2, false);
    Entity* player = (gEngine && gEngine->game) ? gEngine->game->CreatePlayer(name, keepRagdoll) : nullptr;
    // Nil stands for no engine, no game or a failed creation; otherwise the entity's script index
    // is returned.
    if (player)
        script.PushInt(Script::EntityIndex(player));
    else
        script.PushNil();
    return 1;
}

// The player speed lives in the physics engine; without one the setter does
// nothing and the getter yields 0, 0.
int GetPlayerSpeed(lua_State* L)
{
    Script script(L, 0);
    float speed = 0.0f;
    float jump = 0.0f;
    if (!ScriptPhysicsHooks::Get().GetPlayerSpeed(speed, jump))
        speed = jump = 0.0f;
    script.PushFloat(speed);
    script.PushFloat(jump);
    return 2;
}

int SetPlayerSpeed(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    ScriptPhysicsHooks& physics = ScriptPhysicsHooks::Get();
    float currentSpeed = 0.0f;
    float currentJump = 0.0f;
    // The current values are read so that a missing jump argument keeps the present strength;
    // speed has no such default, so leaving it out sets speed 0.
    bool hasPhysics = physics.GetPlayerSpeed(currentSpeed, currentJump);
    float speed = args.Float(1, 0.0f);
    // Leaving the jump strength out keeps it.
    float jump = args.Float(2, currentJump);
    // Nothing is written without a physics engine, or when args.AllFinite() is false.
    if (hasPhysics && args.AllFinite())
        physics.SetPlayerSpeed(speed, jump);
    return 0;
}

// Conversions and bit flags -------------------------------------------------

// Pointer values travel as whole 64-bit numbers, so ToLightUD(ToNumber(h))
// gives h back; a script number holds them exactly up to 2^53, which covers
// every handle the bindings give out. Within the 32-bit range negative values
// stay negative.
int64_t ReadWholeNumber(Script& script, int index)
{
    lua_State* L = script.GetState();
    // A missing or nil argument yields 0; a value lua_isnumber rejects raises a type error, while
    // numeric strings pass.
    if (lua_isnoneornil(L, index))
        return 0;
    if (!lua_isnumber(L, index))
        Script::TypeError(L, index, "number");
    double value = lua_tonumber(L, index);
    // The negated test also fails for NaN, so NaN and values at or beyond ±2^63 give 0. In range,
    // the cast truncates toward zero: 3.9 gives 3.
    if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0))
        return 0;
    return static_cast<int64_t>(value);
}

int ToLightUD(lua_State* L)
{
    Script script(L, 0);
    int64_t value = ReadWholeNumber(script, 1);
    script.PushLightUserData(reinterpret_cast<void*>(static_cast<intptr_t>(value)));
    return 1;
}

int ToNumber(lua_State* L)
{
    Script script(L, 0);
    intptr_t value = reinterpret_cast<intptr_t>(script.GetPointer(1, nullptr));
    // A missing argument gives a null pointer and so 0; passing through int64 keeps the sign of
    // the pointer bits.
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<int64_t>(value)));
    return 1;
}

uint32_t ReadFlags(Script& script, int index)
{
    // Script integers are reinterpreted as unsigned, so -1 becomes 0xFFFFFFFF, with all 32 bits
    // set.
    return static_cast<uint32_t>(script.GetInt(index, 0));
}

void PushFlags(Script& script, uint32_t flags)
{
    // Pushed back as signed, so a result with bit 31 set, such as 0x80000000, reaches the script
    // as -2147483648.
    script.PushInt(static_cast<int32_t>(flags));
}

int AddBitFlag(lua_State* L)
{
    Script script(L, 0);
    uint32_t flags = ReadFlags(script, 1);
    uint32_t bits = ReadFlags(script, 2);
    PushFlags(script, flags | bits);
    return 1;
}

int RemoveBitFlag(lua_State* L)
{
    Script script(L, 0);
    uint32_t flags = ReadFlags(script, 1);
    uint32_t bits = ReadFlags(script, 2);
    PushFlags(script, flags & ~bits);
    return 1;
}

int ReplaceBitFlag(lua_State* L)
{
    Script script(L, 0);
    uint32_t flags = ReadFlags(script, 1);
    uint32_t remove = ReadFlags(script, 2);
    uint32_t add = ReadFlags(script, 3);
    // Removal happens before addition, so a bit in both masks ends set: flags 0b0110, remove
    // 0b0110 and add 0b0010 give 0b0010.
    PushFlags(script, (flags & ~remove) | add);
    return 1;
}

int IsBitFlag(lua_State* L)
{
    Script script(L, 0);
    uint32_t flags = ReadFlags(script, 1);
    uint32_t bits = ReadFlags(script, 2);
    // True when any of the bits is set, not only when all are: flags 0b0100 with bits 0b0110 gives
    // true, and bits 0 always gives false.
    script.PushBool((flags & bits) != 0);
    return 1;
}

// Build queries ----------------------------------------------------------

int IsDedicatedServer(lua_State* L)
{
    Script script(L, 0);
    script.PushBool(gEngine && gEngine->state == Engine::StateDedicatedServer);
    return 1;
}

// Rotations (radians; quaternions as w, x, y, z) -----------------------------

int EulerToQuat(lua_State* L)
{
    Script script(L, 0);
    return PushQuaternion(script, EulerToQuaternion(ReadVectorArgs(script, 1)));
}

int QuatToEuler(lua_State* L)
{
    Script script(L, 0);
    return PushVector(script, QuaternionToEuler(ReadQuaternionArgs(script, 1)));
}

// The rotation that turns the given axis (0 x, 1 y, 2 z) into the normal.
int NormalToQuat(lua_State* L, int axis)
{
    Script script(L, 0);
    Vector3 n = ReadVectorArgs(script, 1);
    // u is a unit vector perpendicular to n, taken from the cross product with n.LeastAxis(); v =
    // n × u completes the frame.
    Vector3 u = Vector3::Cross(n.LeastAxis(), n).Normalized();
    Vector3 v = Vector3::Cross(n, u).Normalized();
    // Each row names the frame vectors that become matrix rows 0, 1 and 2, and the chosen axis's
    // row holds n.
    const Vector3* rows[3][3] = {{&n, &u, &v}, {&v, &n, &u}, {&u, &v, &n}};
    Matrix4 m = Matrix4::Identity();
    for (int r = 0; r < 3; ++r) {
        m(r, 0) = rows[axis][r]->x;
        m(r, 1) = rows[axis][r]->y;
        m(r, 2) = rows[axis][r]->z;
    }
    return PushQuaternion(script, Quaternion(m));
}

int NormalXToQuat(lua_State* L)
{
    return NormalToQuat(L, 0);
}

int NormalYToQuat(lua_State* L)
{
    return NormalToQuat(L, 1);
}

int NormalZToQuat(lua_State* L)
{
    return NormalToQuat(L, 2);
}

int RotateQuatByAxisAngle(lua_State* L)
{
    Script script(L, 0);
    Quaternion q = ReadQuaternionArgs(script, 1);
    float angle = script.GetFloat(5, 0.0f);
    Vector3 axis = ReadVectorArgs(script, 6);
    Quaternion r;
    // The angle is argument 5 and the axis is arguments 6 to 8, right after the four quaternion
    // numbers; r multiplies on the right of q.
    r.FromAxisAngle(angle, axis);
    return PushQuaternion(script, q * r);
}

int VectorRotate(lua_State* L)
{
    Script script(L, 0);
    Vector3 v = ReadVectorArgs(script, 1);
    Vector3 angles = ReadVectorArgs(script, 4);
    float ca = cosf(angles.x), sa = sinf(angles.x);
    float cb = cosf(angles.y), sb = sinf(angles.y);
    float cc = cosf(angles.z), sc = sinf(angles.z);
    const Vector4 w(0.0f, 0.0f, 0.0f, 1.0f);
    Matrix4 rx(Vector4(1, 0, 0, 0), Vector4(0, ca, -sa, 0), Vector4(0, sa, ca, 0), w);
    Matrix4 ry(Vector4(cb, 0, sb, 0), Vector4(0, 1, 0, 0), Vector4(-sb, 0, cb, 0), w);
    Matrix4 rz(Vector4(cc, -sc, 0, 0), Vector4(sc, cc, 0, 0), Vector4(0, 0, 1, 0), w);
    // Angles are radians about x, y and z; rotations about different axes do not commute, so
    // reordering rx, ry and rz changes the result.
    return PushVector(script, TransformCoord(rx * (ry * rz), v));
}

int VectorRotateByQuat(lua_State* L)
{
    Script script(L, 0);
    Vector3 v = ReadVectorArgs(script, 1);
    Quaternion q = ReadQuaternionArgs(script, 4);
    return PushVector(script, RotateByQuaternion(q, v));
}

int VectorInverseRotateByQuat(lua_State* L)
{
    Script script(L, 0);
    Vector3 v = ReadVectorArgs(script, 1);
    Quaternion q = ReadQuaternionArgs(script, 4);
    // For a unit quaternion the conjugate is the inverse, so normalizing first lets negating x, y
    // and z undo the rotation.
    q = SafeNormalized(q);
    return PushVector(script, RotateByQuaternion(Quaternion(q.w, -q.x, -q.y, -q.z), v));
}

int VectorAngle(lua_State* L)
{
    Script script(L, 0);
    Vector3 u = ReadVectorArgs(script, 1).Normalized();
    Vector3 v = ReadVectorArgs(script, 4).Normalized();
    // Rounding can push the dot product of parallel vectors past 1.
    float dot = u.Dot(v);
    // The result is in radians, from 0 to π: a dot of 1.0000001 is clamped to 1 and gives 0, and
    // -1 gives π.
    script.PushFloat(acosf(dot > 1.0f ? 1.0f : (dot < -1.0f ? -1.0f : dot)));
    return 1;
}

} // namespace

// Maps each script name to its entry and ends with the null pair that luaL_Reg lists require;
// _ALERT and MsgBox share Alert.
const luaL_Reg gGlobalFunctions[] = {
    {"_ALERT", Alert},
    {"Log", DoNothing},
    {"ToLightUD", ToLightUD},
    {"ToNumber", ToNumber},
    {"GetGCCount", GetGCCount},
    {"AddBitFlag", AddBitFlag},
    {"RemoveBitFlag", RemoveBitFlag},
    {"ReplaceBitFlag", ReplaceBitFlag},
    {"IsBitFlag", IsBitFlag},
    {"IsDedicatedServer", IsDedicatedServer},
    {"IsFinalBuild", ScriptReturnTrue},
    {"IsConstPhysicsTick", ScriptReturnTrue},
    {"IsMPDemo", ScriptReturnFalse},
    {"IsNewNetcode", ScriptReturnTrue},
    {"IsDHInstalled", ScriptReturnTrue},
    {"IsVornInstalled", ScriptReturnTrue},
    {"DoFile", DoFile},
    {"DoString", DoString},
    {"MsgBox", Alert},
    {"Exit", Exit},
    {"getregistry", GetRegistry},
    {"EulerToQuat", EulerToQuat},
    {"NormalXToQuat", NormalXToQuat},
    {"NormalYToQuat", NormalYToQuat},
    {"NormalZToQuat", NormalZToQuat},
    {"QuatToEuler", QuatToEuler},
    {"RotateQuatByAxisAngle", RotateQuatByAxisAngle},
    {"VectorRotate", VectorRotate},
    {"VectorRotateByQuat", VectorRotateByQuat},
    {"VectorInverseRotateByQuat", VectorInverseRotateByQuat},
    {"VectorAngle", VectorAngle},
    {"GetPlayerSpeed", GetPlayerSpeed},
    {"SetPlayerSpeed", SetPlayerSpeed},
    {"CreatePlayer", CreatePlayer},
    {"GetEngineVersionString", GetEngineVersionString},
    {"luaProfiler_LOGIC1", DoNothing},
    {"luaProfiler_LOGIC2a", DoNothing},
    {"luaProfiler_LOGIC2b", DoNothing},
    {"luaProfiler_LOGIC2c", DoNothing},
    {"luaProfiler_LOGIC3a", DoNothing},
    {"luaProfiler_LOGIC3b", DoNothing},
    {"luaProfiler_LOGIC3c", DoNothing},
    {"luaProfiler_LOGIC4a", DoNothing},
    {"luaProfiler_LOGIC5", DoNothing},
    {nullptr, nullptr},
};
