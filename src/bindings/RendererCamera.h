#pragma once

#include "engine/Engine.h"
#include "render/Renderer.h"
#include "world/Camera.h"

#include <cstdint>

// The Engine's renderer; null on the server.
inline Renderer* EngineRenderer()
{
    return gEngine ? gEngine->renderer : nullptr;
}

// The renderer's current camera; null without a renderer, as always on the
// server.
inline Camera* RendererCamera()
{
    Renderer* renderer = EngineRenderer();
    return renderer ? renderer->GetCamera() : nullptr;
}

// Sets or clears flag bits of the renderer's camera; nothing without one.
inline void SetRendererCameraFlag(uint32_t bits, bool set)
{
    if (Camera* camera = RendererCamera())
        camera->flags = set ? (camera->flags | bits) : (camera->flags & ~bits);
}
