// Which pass operation draws a Model's render pass.
#include "models/AnimatedMesh.h"
#include "models/Model.h"
#include "render/Renderer.h"
#include "world/WorldHost.h"
#include "world/WorldRender.h"
#include "world/World.h"

namespace {

// Bits of the pass flags a Model is drawn with.
const uint32_t kVolumePass = 0x20000000u;
const uint32_t kShadowMapPass = 0x10000000u;
const uint32_t kGhostPass = 0x8000000u;
const uint32_t kFresnelPass = 0x4000000u;
const uint32_t kWarpPass = 0x40000u;

} // namespace

// Exactly one pass operation runs, chosen by testing the flags in a fixed priority: volume, then
// shadow map, then warp or main render for non-demonic Models, then fresnel, then ghost for
// demonic ones. A demonic Model with neither of those last two bits draws nothing.
void AnimatedMesh::Draw(Model* model, uint32_t passFlags)
{
    if (!model || !HostRenderDevice())
        return;
    if (passFlags & kVolumePass) {
        RenderVolumePass(model);
    } else if (passFlags & kShadowMapPass) {
        if (!model->shadowTarget)
            return;
        // The shadow frame is stamped from the Model's own world, else from the host world; with
        // neither, the previous stamp remains.
        World* w = model->world ? model->world : GetHostWorld();
        if (w)
            model->shadowFrame = static_cast<int32_t>(w->frameCounter);
        RenderShadowMapPass(model);
    } else if (!model->demonic) {
        if (passFlags & kWarpPass)
            RenderWarpPass(model);
        else
            Render(model, passFlags);
    } else if (passFlags & kFresnelPass) {
        RenderFresnelPass(model);
    } else if (passFlags & kGhostPass) {
        RenderGhostPass(model);
    }
}
