// The CAM library: the renderer's camera. Without a renderer (the server)
// every setter does nothing and every getter answers zeros. Every entry that
// moves or turns the view leaves the camera's view volume matching it.
#include "bindings/RendererCamera.h"
#include "bindings/ScriptFiniteArgs.h"
#include "bindings/ScriptLibraries.h"

#include "engine/Engine.h"
#include "math/Quaternion.h"
#include "render/Renderer.h"
#include "script/Script.h"
#include "world/Camera.h"

namespace {

Camera* CurrentCamera()
{
    return RendererCamera();
}

int PushVector(Script& script, const Vector3& v)
{
    script.PushFloat(v.x);
    script.PushFloat(v.y);
    script.PushFloat(v.z);
    return 3;
}

// A getter of three numbers: the camera's vector, zeros without a camera.
template <Vector3 (*read)(const Camera&)>
int GetVector(lua_State* L)
{
    Script script(L, 0);
    Camera* camera = CurrentCamera();
    return PushVector(script, camera ? read(*camera) : Vector3(0.0f, 0.0f, 0.0f));
}

Vector3 Position(const Camera& c) { return c.GetPosition(); }
Vector3 Angles(const Camera& c) { return c.GetAngles(); }
Vector3 AnglesInRadians(const Camera& c) { return c.GetAngles() * Camera::kDegreesToRadians; }
Vector3 RawAngles(const Camera& c) { return c.GetRawAngles(); }
Vector3 Forward(const Camera& c) { return c.GetForwardVector(); }
Vector3 Right(const Camera& c) { return c.GetRightVector(); }
Vector3 Up(const Camera& c) { return c.GetUpVector(); }

int SetPos(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Vector3 p = args.Vector(1);
    Camera* camera = CurrentCamera();
    if (camera && args.AllFinite()) {
        camera->position = p;
        camera->Update();
    }
    return 0;
}

int SetAng(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Vector3 degrees = args.Vector(1);
    Camera* camera = CurrentCamera();
    if (camera && args.AllFinite()) {
        camera->angles = degrees;
        camera->Update();
    }
    return 0;
}

int SetAngRad(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Vector3 radians = args.Vector(1);
    Camera* camera = CurrentCamera();
    if (camera && args.AllFinite()) {
        camera->angles = Vector3(radians.x / Camera::kDegreesToRadians, radians.y / Camera::kDegreesToRadians,
                                 radians.z / Camera::kDegreesToRadians);
        camera->Update();
    }
    return 0;
}

// Turns the view toward the point; position and angles stay.
int LookAt(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Vector3 target = args.Vector(1);
    Camera* camera = CurrentCamera();
    if (camera && args.AllFinite()) {
        camera->view = Matrix4::MakeLookAt(camera->GetPosition(), target, Vector3(0.0f, 1.0f, 0.0f));
        camera->UpdateViewVolume();
    }
    return 0;
}

int GetQuaternion(lua_State* L)
{
    Script script(L, 0);
    Quaternion q(0.0f, 0.0f, 0.0f, 0.0f);
    if (Camera* camera = CurrentCamera())
        q = Quaternion(camera->view.Inverse());
    script.PushFloat(q.w);
    script.PushFloat(q.x);
    script.PushFloat(q.y);
    script.PushFloat(q.z);
    return 4;
}

// Displacements apply whenever the camera is read; the view waits for the
// next update.
int SetPositionDisplacement(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Vector3 offset = args.Vector(1);
    Camera* camera = CurrentCamera();
    if (camera && args.AllFinite())
        camera->positionDisplacement = offset;
    return 0;
}

int SetRotationDisplacement(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Vector3 offset = args.Vector(1);
    Camera* camera = CurrentCamera();
    if (camera && args.AllFinite())
        camera->rotationDisplacement = offset;
    return 0;
}

// The view from a position and a rotation (w, x, y, z with w defaulting to
// 1); the position and angles stay.
int SetTransform(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Vector3 p = args.Vector(1);
    Quaternion q = args.Rotation(4, 1.0f);
    Camera* camera = CurrentCamera();
    if (camera && args.AllFinite()) {
        camera->view = Matrix4::MakeTranslation(p * -1.0f) * Matrix4(q) *
                       Matrix4::MakeScale(Vector3(1.0f, 1.0f, -1.0f));
        camera->UpdateViewVolume();
    }
    return 0;
}

// w, x, y, z with w defaulting to 1.
int SetAdditionalRotation(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Quaternion q = args.Rotation(1, 1.0f);
    Camera* camera = CurrentCamera();
    if (camera && args.AllFinite())
        camera->SetAdditionalRotation(q);
    return 0;
}

int EnableInterpolation(lua_State* L)
{
    Script script(L, 0);
    bool on = script.GetBool(1, true);
    if (Camera* camera = CurrentCamera())
        camera->interpolate = on ? 1 : 0;
    return 0;
}

} // namespace

const luaL_Reg gLibCAM[] = {
    {"SetPos", SetPos},
    {"GetPos", GetVector<Position>},
    {"SetAng", SetAng},
    {"SetAngRad", SetAngRad},
    {"GetAng", GetVector<Angles>},
    {"GetAngRad", GetVector<AnglesInRadians>},
    {"LookAt", LookAt},
    {"GetForwardVector", GetVector<Forward>},
    {"GetRightVector", GetVector<Right>},
    {"GetUpVector", GetVector<Up>},
    {"GetRotation", GetVector<Angles>},
    {"GetRawRotation", GetVector<RawAngles>},
    {"GetQuaternion", GetQuaternion},
    {"SetPositionDisplacement", SetPositionDisplacement},
    {"SetRotationDisplacement", SetRotationDisplacement},
    {"SetTransform", SetTransform},
    {"SetAdditionalRotation", SetAdditionalRotation},
    {"EnableInterpolation", EnableInterpolation},
    {"UpdateViewport", ScriptReturnNothing},
    {nullptr, nullptr},
};
