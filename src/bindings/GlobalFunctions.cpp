#include "bindings/ScriptLibraries.h"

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
    script.DoFile(path, reportMissing);
    script.SetTop(top);
    return 0;
}

int DoString(lua_State* L)
{
    Script script(L, 0);
    const char* text = script.GetString(1, "");
    gScript.DoString("%s", text);
    return 0;
}

int Exit(lua_State*)
{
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
    script.PushFloat(0.0f);
    script.PushFloat(0.0f);
    return 2;
}

int SetPlayerSpeed(lua_State*)
{
    return 0;
}

// Conversions and bit flags -------------------------------------------------

int ToLightUD(lua_State* L)
{
    Script script(L, 0);
    script.PushLightUserData(reinterpret_cast<void*>(static_cast<intptr_t>(script.GetInt(1, 0))));
    return 1;
}

int ToNumber(lua_State* L)
{
    Script script(L, 0);
    script.PushInt(static_cast<int32_t>(reinterpret_cast<intptr_t>(script.GetPointer(1, nullptr))));
    return 1;
}

uint32_t ReadFlags(Script& script, int index)
{
    return static_cast<uint32_t>(script.GetInt(index, 0));
}

void PushFlags(Script& script, uint32_t flags)
{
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
    PushFlags(script, (flags & ~remove) | add);
    return 1;
}

int IsBitFlag(lua_State* L)
{
    Script script(L, 0);
    uint32_t flags = ReadFlags(script, 1);
    uint32_t bits = ReadFlags(script, 2);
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

int PushTrue(lua_State* L)
{
    lua_pushboolean(L, 1);
    return 1;
}

int PushFalse(lua_State* L)
{
    lua_pushboolean(L, 0);
    return 1;
}

// Rotations (radians; quaternions as w, x, y, z) -----------------------------

Vector3 ReadVector(Script& script, int first)
{
    float x = script.GetFloat(first, 0.0f);
    float y = script.GetFloat(first + 1, 0.0f);
    float z = script.GetFloat(first + 2, 0.0f);
    return Vector3(x, y, z);
}

Quaternion ReadQuaternion(Script& script, int first)
{
    float w = script.GetFloat(first, 0.0f);
    float x = script.GetFloat(first + 1, 0.0f);
    float y = script.GetFloat(first + 2, 0.0f);
    float z = script.GetFloat(first + 3, 0.0f);
    return Quaternion(w, x, y, z);
}

int PushVector(Script& script, const Vector3& v)
{
    script.PushFloat(v.x);
    script.PushFloat(v.y);
    script.PushFloat(v.z);
    return 3;
}

int PushQuaternion(Script& script, const Quaternion& q)
{
    script.PushFloat(q.w);
    script.PushFloat(q.x);
    script.PushFloat(q.y);
    script.PushFloat(q.z);
    return 4;
}

// v rotated by the rotation matrix of q (as a row vector, the engine's rule).
Vector3 RotateVector(const Quaternion& q, const Vector3& v)
{
    return Matrix4(q).TransformVector(v);
}

// The point (p, 1) times m, divided by the resulting w.
Vector3 TransformCoord(const Matrix4& m, const Vector3& p)
{
    Vector4 r = m.TransformVector4(Vector4(p.x, p.y, p.z, 1.0f));
    return Vector3(r.x / r.w, r.y / r.w, r.z / r.w);
}

int EulerToQuat(lua_State* L)
{
    Script script(L, 0);
    Vector3 angles = ReadVector(script, 1);
    float ca = static_cast<float>(cos(angles.x * 0.5)), sa = static_cast<float>(sin(angles.x * 0.5));
    float cb = static_cast<float>(cos(angles.y * 0.5)), sb = static_cast<float>(sin(angles.y * 0.5));
    float cc = static_cast<float>(cos(angles.z * 0.5)), sc = static_cast<float>(sin(angles.z * 0.5));
    float p = cb * cc;
    float q = sb * sc;
    Quaternion result(ca * p + sa * q, sa * p - ca * q, ca * sb * cc + sa * cb * sc, ca * cb * sc - sa * sb * cc);
    return PushQuaternion(script, result);
}

int QuatToEuler(lua_State* L)
{
    Script script(L, 0);
    Quaternion q = ReadQuaternion(script, 1);
    float s = 2.0f * q.w * q.y - 2.0f * q.x * q.z;
    float c2 = 1.0f - s * s;
    float c = c2 > 1e-7f ? sqrtf(c2) : 0.0f;
    float a, b, g;
    if (fabsf(c) > 1e-7f) {
        a = atan2f((2.0f * q.w * q.x + 2.0f * q.y * q.z) / c, (1.0f - 2.0f * q.x * q.x - 2.0f * q.y * q.y) / c);
        b = atan2f(s, c);
        g = atan2f((2.0f * q.w * q.z + 2.0f * q.x * q.y) / c, (1.0f - 2.0f * q.y * q.y - 2.0f * q.z * q.z) / c);
    } else {
        a = atan2f(2.0f * q.w * q.x - 2.0f * q.y * q.z, 1.0f - 2.0f * q.x * q.x - 2.0f * q.z * q.z);
        b = atan2f(s, 0.0f);
        g = 0.0f;
    }
    return PushVector(script, Vector3(a, b, g));
}

// The rotation that turns the given axis (0 x, 1 y, 2 z) into the normal.
int NormalToQuat(lua_State* L, int axis)
{
    Script script(L, 0);
    Vector3 n = ReadVector(script, 1);
    Vector3 u = Vector3::Cross(n.LeastAxis(), n).Normalized();
    Vector3 v = Vector3::Cross(n, u).Normalized();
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
    Quaternion q = ReadQuaternion(script, 1);
    float angle = script.GetFloat(5, 0.0f);
    Vector3 axis = ReadVector(script, 6);
    Quaternion r;
    r.FromAxisAngle(angle, axis);
    return PushQuaternion(script, q * r);
}

int VectorRotate(lua_State* L)
{
    Script script(L, 0);
    Vector3 v = ReadVector(script, 1);
    Vector3 angles = ReadVector(script, 4);
    float ca = cosf(angles.x), sa = sinf(angles.x);
    float cb = cosf(angles.y), sb = sinf(angles.y);
    float cc = cosf(angles.z), sc = sinf(angles.z);
    const Vector4 w(0.0f, 0.0f, 0.0f, 1.0f);
    Matrix4 rx(Vector4(1, 0, 0, 0), Vector4(0, ca, -sa, 0), Vector4(0, sa, ca, 0), w);
    Matrix4 ry(Vector4(cb, 0, sb, 0), Vector4(0, 1, 0, 0), Vector4(-sb, 0, cb, 0), w);
    Matrix4 rz(Vector4(cc, -sc, 0, 0), Vector4(sc, cc, 0, 0), Vector4(0, 0, 1, 0), w);
    return PushVector(script, TransformCoord(rx * (ry * rz), v));
}

int VectorRotateByQuat(lua_State* L)
{
    Script script(L, 0);
    Vector3 v = ReadVector(script, 1);
    Quaternion q = ReadQuaternion(script, 4);
    return PushVector(script, RotateVector(q, v));
}

int VectorInverseRotateByQuat(lua_State* L)
{
    Script script(L, 0);
    Vector3 v = ReadVector(script, 1);
    Quaternion q = ReadQuaternion(script, 4);
    float length = sqrtf(q.Dot(q));
    if (length > 0.0f)
        q = q.Scaled(1.0f / length);
    else
        q.SetIdentity();
    return PushVector(script, RotateVector(Quaternion(q.w, -q.x, -q.y, -q.z), v));
}

int VectorAngle(lua_State* L)
{
    Script script(L, 0);
    Vector3 u = ReadVector(script, 1).Normalized();
    Vector3 v = ReadVector(script, 4).Normalized();
    script.PushFloat(acosf(u.Dot(v)));
    return 1;
}

} // namespace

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
    {"IsFinalBuild", PushTrue},
    {"IsConstPhysicsTick", PushTrue},
    {"IsMPDemo", PushFalse},
    {"IsNewNetcode", PushTrue},
    {"IsDHInstalled", PushTrue},
    {"IsVornInstalled", PushTrue},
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
