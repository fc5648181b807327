#pragma once

class DynamicVertexBuffer;
class Renderer;

// The particle, decal and trail systems belong to the Renderer but live in
// the effects library above the World, so the Renderer reaches them through
// this interface. The effects library installs one maker per slot; a
// Renderer constructed afterwards makes and owns one system per installed
// maker, starts them from Init and releases them from its destructor.
class RendererSystem {
public:
    // Slots, in the order Init starts them.
    enum Slot { kParticles = 0, kDecals = 1, kTrails = 2, kSlotCount = 3 };

    virtual ~RendererSystem() = default;
    // Makes the device resources; false stops Renderer::Init.
    virtual bool Init(Renderer& renderer) = 0;
    // Frees the device resources; safe to call when Init never ran.
    virtual void Release() = 0;
    // The system's vertex ring when it keeps one (the decal system's is
    // shared with billboards).
    virtual DynamicVertexBuffer* GetVertexRing() { return nullptr; }
};

using RendererSystemMaker = RendererSystem* (*)();

// Null slots make no system. Set before any Renderer is constructed.
extern RendererSystemMaker gRendererSystemMakers[RendererSystem::kSlotCount];
