// The R3D library: the renderer's debug drawing, screen and video settings,
// which the server has not (those entries do nothing), and the geometry and
// colour helpers, which work.
#include "bindings/R3dGeometry.h"
#include "bindings/ScriptStubs.h"

#include "engine/Engine.h"
#include "script/Script.h"

// The direction is normalised, so t is the distance from a along the segment to the projection of
// p. With a=(0,0,0), b=(10,0,0): p=(4,3,0) gives t=4 and the point (4,0,0), and p=(12,1,0) gives
// t=12, which is past the length of 10, so the result is b.
Vector3 ClosestPointOnSegment(const Vector3& p, const Vector3& a, const Vector3& b)
{
    Vector3 direction = b - a;
    direction.Normalize();
    float length = (a - b).Length();
    float t = Vector3::Dot(direction, p - a);
    if (t <= 0.0f)
        return a;
    return t < length ? a + direction * t : b;
}

int32_t PackColor(int r, int g, int b, int a)
{
    // For example, r=255, g=128, b=0, a=255 sums to 0xFFFF8000, which reads back as -32768; r=256
    // would add 1 to the alpha byte.
    uint32_t value = (static_cast<uint32_t>(a) << 24) + (static_cast<uint32_t>(r) << 16) +
                     (static_cast<uint32_t>(g) << 8) + static_cast<uint32_t>(b);
    return static_cast<int32_t>(value);
}

namespace {

using namespace ScriptStub;

// Reads x and y from first and first+1, and z from first+2 unless flat, where z is 0; a missing
// number reads as 0.
Vector3 VectorArgs(Script& script, int first, bool flat)
{
    float x = script.GetFloat(first, 0.0f);
    float y = script.GetFloat(first + 1, 0.0f);
    float z = flat ? 0.0f : script.GetFloat(first + 2, 0.0f);
    return Vector3(x, y, z);
}

// Point, then the segment's ends: three numbers each, two when flat.
float DistanceToSegment(lua_State* L, bool flat)
{
    Script script(L, 0);
    // Flat points take two numbers each, so the segment's ends start at arguments 3 and 5 instead
    // of 4 and 7, and with every z at 0 the distance is measured in the x-y plane.
    int size = flat ? 2 : 3;
    Vector3 p = VectorArgs(script, 1, flat);
    Vector3 a = VectorArgs(script, 1 + size, flat);
    Vector3 b = VectorArgs(script, 1 + 2 * size, flat);
    return (ClosestPointOnSegment(p, a, b) - p).Length();
}

int DistToLine(lua_State* L)
{
    lua_pushnumber(L, DistanceToSegment(L, false));
    return 1;
}

int DistToLine2D(lua_State* L)
{
    lua_pushnumber(L, DistanceToSegment(L, true));
    return 1;
}

int ClosestPointOnLine(lua_State* L)
{
    Script script(L, 0);
    // This entry has no flat form: it always takes nine numbers, the point first and then the two
    // ends.
    Vector3 p = VectorArgs(script, 1, false);
    Vector3 a = VectorArgs(script, 4, false);
    Vector3 b = VectorArgs(script, 7, false);
    Vector3 closest = ClosestPointOnSegment(p, a, b);
    script.PushFloat(closest.x);
    script.PushFloat(closest.y);
    script.PushFloat(closest.z);
    return 3;
}

int RGB(lua_State* L)
{
    Script script(L, 0);
    int r = script.GetInt(1, 0), g = script.GetInt(2, 0), b = script.GetInt(3, 0);
    // The alpha is fixed at 255, so RGB(255, 0, 0) packs to 0xFFFF0000 and is pushed as -65536.
    script.PushInt(PackColor(r, g, b, 255));
    return 1;
}

int RGBA(lua_State* L)
{
    Script script(L, 0);
    // Here a missing argument 4 gives alpha 0, unlike the fixed 255 of RGB.
    int r = script.GetInt(1, 0), g = script.GetInt(2, 0), b = script.GetInt(3, 0), a = script.GetInt(4, 0);
    script.PushInt(PackColor(r, g, b, a));
    return 1;
}

int GetFPS(lua_State* L)
{
    // Without an engine the frame rate is 0.
    lua_pushnumber(L, gEngine ? gEngine->fps : 0);
    return 1;
}

} // namespace

// ScreenSize, GetCameraFOV, IsFullscreen and GetHWClass answer with the constants in their
// template arguments, and the entries mapped to Nothing take no action; only the segment helpers,
// the colour packers and GetFPS compute anything.
const luaL_Reg gLibR3D[] = {
    {"RenderLine", Nothing},
    {"RenderBox", Nothing},
    {"RenderTranslucentBox", Nothing},
    {"ScreenTo3D", Nothing},
    {"DistToCamera", Nothing},
    {"ComputeSZ", Nothing},
    {"VectorToScreen", Nothing},
    {"DistToLine", DistToLine},
    {"DistToLine2D", DistToLine2D},
    {"ClosestPointOnLine", ClosestPointOnLine},
    {"DrawPath", Nothing},
    {"DrawSphere", Nothing},
    {"DrawDirLight", Nothing},
    {"DrawSpotLight", Nothing},
    {"RGB", RGB},
    {"RGBA", RGBA},
    {"ScreenSize", Numbers<640, 480>},
    {"ClearZBuffer", Nothing},
    {"ClearScreen", Nothing},
    {"ApplyVideoSettings", Nothing},
    {"GetAvailableResolutions", Nothing},
    {"SetResolution", Nothing},
    {"SetContrastGammaAndBrightness", Nothing},
    {"SetCameraFOV", Nothing},
    {"GetCameraFOV", Numbers<90>},
    {"DrawSprite", Nothing},
    {"DrawSprite1DOF", Nothing},
    {"EnableShadows", Nothing},
    {"EnableBloom", Nothing},
    {"EnableWarpEffects", Nothing},
    {"SetWaterQuality", Nothing},
    {"IsFullscreen", Bool<false>},
    {"Spr_Create", Nothing},
    {"Spr_AddPoint", Nothing},
    {"Spr_Render", Nothing},
    {"GetHWClass", Numbers<0>},
    {"SetTexFiltering", Nothing},
    {"SetParticlesDetail", Nothing},
    {"Flip", Nothing},
    {"KeepDecals", Nothing},
    {"GetFPS", GetFPS},
    {nullptr, nullptr},
};
