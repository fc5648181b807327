#pragma once

#include "core/Array.h"
#include "render/LineBuf.h"
#include "render/RendererSystem.h"

#include <cstdint>

class DynamicVertexBuffer;
class Entity;
class MaterialSystem;
class RenderDevice;
class Texture;
struct Camera;

// The one object that owns what drawing needs: the render device, the
// material system, the debug-line buffer and the effects handed to it. The
// client makes it; the Engine's renderer pointer stays null on the server.
class Renderer {
public:
    // Bits of options.
    static constexpr uint8_t kFullScreen = 0x1;
    static constexpr uint8_t kShadows = 0x2;
    static constexpr uint8_t kWarpEffects = 0x4;
    static constexpr uint8_t kOptionBit3 = 0x8;
    // Init refuses a wider or taller mode.
    static constexpr int kMaxModeSize = 3000;

    // Makes one effect system per installed maker (RendererSystem.h).
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Makes the material system when there is none, then starts it and the
    // line buffer, stopping at the first that fails (its message goes to the
    // log). A width or height of 0 means 640 by 480; above 3000 fails before
    // anything is made. The mode itself reaches the device through
    // CreateDevice.
    bool Init(int reserved, int width, int height, int mode);
    // Obtains (or re-initialises) a device of the kind and initialises it
    // with a..d; bit 0 of c becomes the full-screen option on success. A
    // device of another kind is shut down and released first.
    bool CreateDevice(int kind, int a, int b, int c, int d);
    // Keeps the camera and fills its two distances from Tweak.Gfx.
    void ReadTweaks(Camera* camera);

    // Effect entities the renderer deletes when it goes.
    void AddEffect(Entity* effect);
    void RemoveEffect(Entity* effect);
    void DeleteEffect(Entity* effect);
    const Array<Entity*>& GetEffects() const { return effects; }

    Camera* GetCamera() const { return camera; }
    void SetCamera(Camera* current) { camera = current; }
    RenderDevice* GetDevice() const { return device; }
    int GetDeviceKind() const { return deviceKind; }
    MaterialSystem* GetMaterialSystem() const { return materialSystem; }
    LineBuf& GetLineBuf() { return lineBuf; }
    // The particle, decal or trail system; null when no maker was installed.
    RendererSystem* GetSystem(RendererSystem::Slot slot) const { return systems[slot]; }
    // Nothing makes the shared ring yet; drawing locks it when it exists.
    DynamicVertexBuffer* GetSharedVertexRing() const { return sharedVertexRing; }

    uint8_t options = kShadows;
    uint8_t secondOption = 0;

    // The render target the scripts chose for the scene (one of the World's
    // screen targets, null for the frame buffer) and the (target number,
    // weight) pairs composed from it; WORLD.SetRenderTarget sets them.
    static constexpr int kMaxTargetPairs = 3;
    struct TargetSelection {
        Texture* target = nullptr;
        int pairCount = 0;
        int pairTargets[kMaxTargetPairs] = {};
        float pairWeights[kMaxTargetPairs] = {};
    };
    TargetSelection targetSelection;

private:
    RenderDevice* device = nullptr;
    MaterialSystem* materialSystem = nullptr;
    // Indexed by RendererSystem::Slot; started by Init after the line buffer.
    RendererSystem* systems[RendererSystem::kSlotCount] = {};
    LineBuf lineBuf{this};
    DynamicVertexBuffer* sharedVertexRing = nullptr;
    int deviceKind = 0;
    Array<Entity*> effects;
    Camera* camera = nullptr;
};
