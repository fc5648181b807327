#pragma once

#include "render/Renderer.h"
#include "world/WorldHost.h"
#include "world/WorldRender.h"

struct Camera;
class MaterialSystem;
class RenderDevice;
class Renderer;

// What the drawing of animated meshes and Models reaches: the renderer, its
// device, its material system and its camera. Without a renderer (the
// server) every member is null and drawing returns at once.
struct ModelRenderContext {
    Renderer* renderer = nullptr;
    RenderDevice* device = nullptr;
    MaterialSystem* materials = nullptr;
    Camera* camera = nullptr;

    static ModelRenderContext Current();
    bool Ready() const { return device && materials; }
};
