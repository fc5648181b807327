#pragma once

#include "render/Renderer.h"
#include "world/WorldHost.h"

// The Engine's renderer and its device as drawing code reaches them; both
// are null on the server, where every drawing path returns at once.
inline Renderer* ActiveRenderer()
{
    return gWorldHost ? gWorldHost->GetRenderer() : nullptr;
}

inline RenderDevice* ActiveDevice()
{
    Renderer* renderer = ActiveRenderer();
    return renderer ? renderer->GetDevice() : nullptr;
}
