// The CAM library: the renderer's camera. Without a renderer (the server)
// every setter does nothing and every getter answers zeros. Every entry that
// moves or turns the view leaves the camera's view volume matching it.
#include "bindings/RendererCamera.h"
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

Vector3 VectorArgs(Script& script, int first)
{
    float x = script.GetFloat(first, 0.0f);
    float y = script.GetFloat(first + 1, 0.0f);
    float z = script.GetFloat(first + 2, 0.0f);
    return Vector3(x, y, z);
}

// w (default 1), then x, y, z from the position.
Quaternion QuaternionArgs(Script& script, int first)
{
    float w = script.GetFloat(first, 1.0f);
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
    Vector3 p = VectorArgs(script, 1);
    if (Camera* camera = CurrentCamera()) {
        camera->position = p;
        camera->Update();
    }
    return 0;
}

int SetAng(lua_State* L)
{
    Script script(L, 0);
    Vector3 degrees = VectorArgs(script, 1);
    if (Camera* camera = CurrentCamera()) {
        camera->angles = degrees;
        camera->Update();
    }
    return 0;
}

int SetAngRad(lua_State* L)
{
    Script script(L, 0);
    Vector3 radians = VectorArgs(script, 1);
    if (Camera* camera = CurrentCamera()) {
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
    Vector3 target = VectorArgs(script, 1);
    if (Camera* camera = CurrentCamera()) {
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
    Vector3 offset = VectorArgs(script, 1);
    if (Camera* camera = CurrentCamera())
        camera->positionDisplacement = offset;
    return 0;
}

int SetRotationDisplacement(lua_State* L)
{
    Script script(L, 0);
    Vector3 offset = VectorArgs(script, 1);
    if (Camera* camera = CurrentCamera())
        camera->rotationDisplacement = offset;
    return 0;
}

// The view from a position and a rotation; the position and angles stay.
int SetTransform(lua_State* L)
{
    Script script(L, 0);
    Vector3 p = VectorArgs(script, 1);
    Quaternion q = QuaternionArgs(script, 4);
    if (Camera* camera = CurrentCamera()) {
        camera->view = Matrix4::MakeTranslation(p * -1.0f) * Matrix4(q) *
                       Matrix4::MakeScale(Vector3(1.0f, 1.0f, -1.0f));
        camera->UpdateViewVolume();
    }
    return 0;
}

int SetAdditionalRotation(lua_State* L)
{
    Script script(L, 0);
    Quaternion q = QuaternionArgs(script, 1);
    if (Camera* camera = CurrentCamera())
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
