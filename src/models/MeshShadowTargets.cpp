// The shadow-map render targets of the skinned-mesh manager: one per slot
// and one more that Models holding a slot share. Only a renderer makes them.
#include "models/MeshManager.h"
#include "render/device/RenderDevice.h"
#include "render/materials/Texture.h"

namespace {

// The render-target texel format of shadow maps.
const uint8_t kShadowTargetFormat = 20;
const uint32_t kClearBlack = 0xFF000000u;

Texture* CreateTarget(RenderDevice* device, int size)
{
    Texture* target = new Texture(kShadowTargetFormat, 0);
    target->width = size;
    target->height = size;
    device->CreateTexture(target);
    device->SetRenderTarget(target, 0, 0);
    device->Clear(kClearBlack);
    return target;
}

void ReleaseTarget(RenderDevice* device, Texture*& target)
{
    if (!target)
        return;
    device->ReleaseResources(RenderDevice::kTextures, &target->handle, 1);
    delete target;
    target = nullptr;
}

} // namespace

void MeshManager::CreateShadowTargets(RenderDevice* device)
{
    if (!device)
        return;
    for (int i = 0; i < shadowSlots.Count(); i++) {
        // A slot keeps the target it has: making a second would lose it.
        if (!shadowSlots[i].target)
            shadowSlots[i].target = CreateTarget(device, shadowMapSize);
    }
    if (!extraShadowTarget)
        extraShadowTarget = CreateTarget(device, shadowMapSize);
    device->RestoreRenderTarget();
}

void MeshManager::ReleaseShadowTargets(RenderDevice* device)
{
    if (!device)
        return;
    for (int i = 0; i < shadowSlots.Count(); i++)
        ReleaseTarget(device, shadowSlots[i].target);
    ReleaseTarget(device, extraShadowTarget);
}
