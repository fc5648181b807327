// The World's render targets: the frame-buffer textures that passes bind
// and draw into, the effect targets and the reflection target. Only a
// renderer makes them; the server has none.
#include "world/World.h"

#include "render/device/RenderDevice.h"
#include "render/materials/MaterialWorldHooks.h"
#include "render/materials/Texture.h"
#include "world/WorldHost.h"
#include "world/WorldMesh.h"
#include "world/WorldRender.h"

namespace {

// Format bytes of the targets the World asks the device for.
const uint8_t kColourTarget = 2;
const uint8_t kDepthTarget = 3;
// The effect, compose and reflection targets are squares of this size, whatever the back-buffer
// size is.
const int kEffectTargetSize = 512;
// Clear colours: the effect targets start white and transparent, the
// compose target opaque black.
const uint32_t kEffectClear = 0x00FFFFFF;
const uint32_t kComposeClear = 0xFF000000;

// The caller owns the returned texture and frees it through ReleaseRenderTarget. The texture is
// returned whether or not the device created its surface.
Texture* MakeTarget(RenderDevice* device, int width, int height, uint8_t format) {
    Texture* target = new Texture(format, 0);
    target->width = width;
    target->height = height;
    device->CreateTexture(target);
    return target;
}

// Binds the target, clears it, then restores the previous target, so the caller's render target is
// left as it was.
void Fill(RenderDevice* device, Texture* target, uint32_t colour) {
    device->SetRenderTarget(target, 0, 0);
    device->Clear(colour);
    device->RestoreRenderTarget();
}

// What the material passes ask of the World above them.
class WorldMaterialHooks : public MaterialWorldHooks {
public:
    String GetLevelName() override {
        World* world = GetHostWorld();
        return world ? world->levelName : String();
    }
    Texture* GetFrameBufferTexture(int which) override {
        World* world = GetHostWorld();
        // Only indices 0 to 2 exist, one for each screen target. Outside that range, or with no
        // host World, the pass gets null. It also gets null when the screen targets were never
        // made.
        if (!world || which < 0 || which > 2) {
            return nullptr;
        }
        return world->screenTargets[which];
    }
};

WorldMaterialHooks gWorldMaterialHooks;

} // namespace

void InstallWorldMaterialHooks() {
    // Points the material system's global hook at this one static instance. Each call reads the
    // host World at that moment, so one install serves any later World.
    gMaterialWorldHooks = &gWorldMaterialHooks;
}

// Existing targets are released first, so a second call replaces them rather than stacking new
// ones. On a device with hwClass 1, no screen or depth targets are made. For example, a 1280x720
// back buffer gives a 1280x720 colour target, two 640x360 colour targets and a 1280x720 depth
// target.
void World::CreateRenderTargets() {
    RenderDevice* device = HostRenderDevice();
    if (!device) {
        return;
    }
    ReleaseRenderTargets();
    if (device->hwClass != 1) {
        int width = 0, height = 0;
        device->GetBackBufferSize(&width, &height);
        screenTargets[0] = MakeTarget(device, width, height, kColourTarget);
        screenTargets[1] = MakeTarget(device, width / 2, height / 2, kColourTarget);
        screenTargets[2] = MakeTarget(device, width / 2, height / 2, kColourTarget);
        depthTarget = MakeTarget(device, width, height, kDepthTarget);
    }
    for (Texture*& target : effectTargets) {
        target = MakeTarget(device, kEffectTargetSize, kEffectTargetSize, kColourTarget);
    }
    ClearEffectTargets();
    effectTarget = MakeTarget(device, kEffectTargetSize, kEffectTargetSize, kColourTarget);
    // The effect targets above clear to transparent white, while this compose target starts opaque
    // black.
    Fill(device, effectTarget, kComposeClear);
    // reflectionTarget only decides whether a reflection texture is made; the texture made is
    // reflectionTexture.
    if (reflectionTarget) {
        reflectionTexture = MakeTarget(device, kEffectTargetSize, kEffectTargetSize, kColourTarget);
    }
}

void World::ClearEffectTargets() {
    RenderDevice* device = HostRenderDevice();
    if (!device) {
        return;
    }
    for (Texture* target : effectTargets) {
        if (target) {
            device->SetRenderTarget(target, 0, 0);
            device->Clear(kEffectClear);
        }
    }
    // The previous target is restored once, after all the clears.
    device->RestoreRenderTarget();
}

// Does nothing without a renderer. Otherwise each mesh picks its shaders again, and its stored
// specular power is applied again afterwards.
void World::ChooseMeshShadersAgain() {
    if (!HostRenderer()) {
        return;
    }
    for (int i = 0; i < meshes.Count(); i++) {
        if (WorldMesh* mesh = meshes[i]) {
            mesh->ChooseShaders("");
            mesh->SetSpecular(mesh->specularPower);
        }
    }
}

void World::ReleaseRenderTarget(RenderDevice* device, Texture*& target) {
    if (!target) {
        return;
    }
    // A target whose creation failed holds no surface.
    if (target->handle != 0 && target->handle != Texture::kNoHandle) {
        device->ReleaseResources(RenderDevice::kTextures, &target->handle, 1);
    }
    delete target;
    // The caller's pointer is nulled, so releasing the same slot again returns at once.
    target = nullptr;
}

void World::ReleaseRenderTargets() {
    RenderDevice* device = HostRenderDevice();
    if (!device) {
        return;
    }
    // renderTargetsReady stays 0 while the targets are being freed and returns to 1 once they are
    // all gone.
    renderTargetsReady = 0;
    ReleaseRenderTarget(device, reflectionTexture);
    for (Texture*& target : screenTargets) {
        ReleaseRenderTarget(device, target);
    }
    ReleaseRenderTarget(device, extraTarget);
    ReleaseRenderTarget(device, depthTarget);
    for (Texture*& target : auxTargets) {
        ReleaseRenderTarget(device, target);
    }
    for (Texture*& target : effectTargets) {
        ReleaseRenderTarget(device, target);
    }
    ReleaseRenderTarget(device, effectTarget);
    renderTargetsReady = 1;
}
