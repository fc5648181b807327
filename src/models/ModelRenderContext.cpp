/*
 * Builds a render context from the host renderer; with no renderer, device, material system and
 * camera all stay null.
 */
#include "models/ModelRenderContext.h"

#include "render/Renderer.h"
#include "render/materials/MaterialSystem.h"

ModelRenderContext ModelRenderContext::Current()
{
    ModelRenderContext context;
    context.renderer = HostRenderer();
    if (!context.renderer)
        return context;
    context.device = context.renderer->GetDevice();
    context.materials = context.renderer->GetMaterialSystem();
    context.camera = context.renderer->GetCamera();
    return context;
}
