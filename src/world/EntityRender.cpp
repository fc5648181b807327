// The drawing helpers every entity has: its light records for the shaders,
// its distance to the camera and its debug boxes. The server has no renderer,
// so all of it is inert there.
#include "math/Vector4.h"
#include "render/LineBuf.h"
#include "render/device/RenderDevice.h"
#include "render/Renderer.h"
#include "world/WorldRender.h"
#include "world/Camera.h"
#include "world/Entity.h"
#include "world/Light.h"

namespace {

const int kLightSlots = 4;

Camera* ActiveCamera()
{
    Renderer* renderer = HostRenderer();
    return renderer ? renderer->GetCamera() : nullptr;
}

} // namespace

int Entity::PrepareLights(int lightIndex)
{
    Vector3 toCamera(0.0f, 0.0f, 0.0f);
    if (Camera* camera = ActiveCamera())
        toCamera = (camera->GetPosition() - GetWorldPosition()).Normalized();
    for (int slot = 0; slot < kLightSlots; slot++) {
        LightShading& out = lightShading[slot];
        if (slot >= lightCount || !lights[slot]) {
            out.v[0] = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
            out.v[1] = Vector4(1.0f, 0.0f, 0.0f, 0.0f);
            out.v[2] = Vector4(1.0f, 0.0f, 0.0f, 0.0f);
            continue;
        }
        Vector4 shading[2] = {Vector4(0.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 0.0f, 0.0f, 0.0f)};
        lights[slot]->ComputeShading(this, shading);
        out.v[0] = shading[0];
        out.v[1] = shading[1];
        // The half vector between the light and the eye, for highlights.
        out.v[2] = Vector4((shading[0].XYZ() + toCamera).Normalized(), 1.0f);
    }
    return lightCount < lightIndex ? lightCount : lightIndex;
}

float Entity::GetDistanceToCamera()
{
    Camera* camera = ActiveCamera();
    if (!camera)
        return 0.0f;
    return (worldBox.GetCenter() - camera->GetPosition()).Length();
}

void Entity::RenderBBox(uint32_t colour)
{
    Renderer* renderer = HostRenderer();
    RenderDevice* device = renderer ? renderer->GetDevice() : nullptr;
    if (!device)
        return;
    device->SetWorldTransform(&matrix);
    renderer->GetLineBuf().DrawBox(localBox, colour);
    const Matrix4 identity = Matrix4::Identity();
    device->SetWorldTransform(&identity);
}

void Entity::RenderWorldBBox(uint32_t colour)
{
    Renderer* renderer = HostRenderer();
    RenderDevice* device = renderer ? renderer->GetDevice() : nullptr;
    if (!device)
        return;
    const Matrix4 identity = Matrix4::Identity();
    device->SetWorldTransform(&identity);
    renderer->GetLineBuf().DrawBox(worldBox, colour);
}
