/*
 * Owns the render device, material system, line buffer, the renderer systems made from the maker
 * table, and the effect entities. CreateDevice makes or re-initialises the device. Init then
 * builds the material system and line buffer on it and initialises each system, so it fails
 * without a device. Destruction frees everything in dependency order.
 */
#include "render/Renderer.h"

#include "core/LogFile.h"
#include "render/device/RenderDevice.h"
#include "render/materials/MaterialSystem.h"
#include "script/Script.h"
#include "script/ScriptValue.h"
#include "world/Camera.h"
// Effects are deleted through their virtual destructor only; no World code
// is called from here.
#include "world/Entity.h"

RendererSystemMaker gRendererSystemMakers[RendererSystem::kSlotCount] = {};

Renderer::Renderer()
{
    // A slot with no registered maker stays null, so makers must be registered before a Renderer
    // is built.
    for (int slot = 0; slot < RendererSystem::kSlotCount; ++slot)
        systems[slot] = gRendererSystemMakers[slot] ? gRendererSystemMakers[slot]() : nullptr;
}

Renderer::~Renderer()
{
    for (Entity* effect : effects)
        delete effect;
    effects.Reset(0);
    // The release order is particles, line buffer, trails, decals; the
    // systems go in the reverse order of their construction.
    if (systems[RendererSystem::kParticles])
        systems[RendererSystem::kParticles]->Release();
    // Release calls into the device, so the line buffer goes before the device is shut down below.
    lineBuf.Release();
    if (systems[RendererSystem::kTrails])
        systems[RendererSystem::kTrails]->Release();
    if (systems[RendererSystem::kDecals])
        systems[RendererSystem::kDecals]->Release();
    delete materialSystem;
    materialSystem = nullptr;
    if (device) {
        device->Shutdown();
        ReleaseRenderDevice(device);
        deviceKind = 0;
        device = nullptr;
    }
    for (int slot = RendererSystem::kSlotCount - 1; slot >= 0; --slot)
        delete systems[slot];
}

bool Renderer::Init(int /*reserved*/, int width, int height, int /*mode*/)
{
    // A zero width or height falls back to 640 by 480.
    if (width == 0 || height == 0) {
        width = 640;
        height = 480;
    }
    if (width > kMaxModeSize || height > kMaxModeSize)
        return false;
    if (!materialSystem)
        materialSystem = new MaterialSystem(device);
    if (!materialSystem->Init()) {
        gLog.Printf("ERROR: Could not initialize MaterialSystem\n");
        return false;
    }
    if (!lineBuf.Init(device)) {
        gLog.Printf("ERROR: Could not initialize LineBuf\n");
        return false;
    }
    static const char* const kFailures[RendererSystem::kSlotCount] = {
        "ERROR: Could not initialize ParticleSystem\n",
        "ERROR: could not initialize DecalSystem\n",
        "ERROR: could not initialize TrailSystem\n",
    };
    // Systems initialise in slot order. The first failure logs that slot's message and returns,
    // leaving later slots uninitialised and earlier ones as they are.
    for (int slot = 0; slot < RendererSystem::kSlotCount; ++slot) {
        if (systems[slot] && !systems[slot]->Init(*this)) {
            gLog.Printf("%s", kFailures[slot]);
            return false;
        }
    }
    return true;
}

bool Renderer::CreateDevice(int kind, int a, int b, int c, int d)
{
    bool initialised = false;
    // The same kind re-runs Init on the existing device; a different kind destroys it first so
    // that a new one is made below.
    if (device && deviceKind == kind) {
        initialised = device->Init(a, b, c, d) != 0;
    } else if (device) {
        device->Shutdown();
        ReleaseRenderDevice(device);
        deviceKind = 0;
        device = nullptr;
    }
    if (!device) {
        device = CreateRenderDevice(kind);
        if (!device)
            return false;
        // A device just made gets its first Init here, so that its kind is
        // recorded and the next call of the same kind keeps it.
        initialised = device->Init(a, b, c, d) != 0;
    }
    // On failure deviceKind is not updated. After a failed Init of a new device it stays 0, so the
    // next call with a nonzero kind makes a fresh device.
    if (!initialised)
        return false;
    // Only the kFullScreen bit is taken from c; every other option bit is kept.
    options = static_cast<uint8_t>((options & ~kFullScreen) | (c & kFullScreen));
    deviceKind = kind;
    return true;
}

void Renderer::ReadTweaks(Camera* current)
{
    camera = current;
    if (!camera)
        return;
    // The values are read again from the script globals Tweak.Gfx on each call.
    const ScriptValue gfx = gScript.GetGlobals().GetField("Tweak").GetField("Gfx");
    camera->detailTextureDistance = gfx.GetField("DetailTextureDistance").ToFloat();
    camera->skinShaderLodDistance = gfx.GetField("SkinShaderLODDistance").ToFloat();
}

void Renderer::AddEffect(Entity* effect)
{
    // Listed effects belong to the renderer: the destructor deletes each one.
    effects.PushUnique(effect);
}

void Renderer::RemoveEffect(Entity* effect)
{
    effects.RemoveAtSwap(effects.Find(effect));
}

void Renderer::DeleteEffect(Entity* effect)
{
    RemoveEffect(effect);
    // Removing the effect first keeps the destructor from deleting it a second time.
    delete effect;
}
