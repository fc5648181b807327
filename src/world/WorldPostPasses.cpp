// The World's full-screen passes: renderer work that the effects library
// does through the hooks it installs.
#include "world/World.h"

#include "world/WorldPostPassHooks.h"
#include "world/WorldRender.h"

// Every hook starts null, so each pass does nothing until the effects library fills in its field.
WorldPostPassHooks gWorldPostPassHooks;

// The renderer and this pass's own hook are checked on every call. A server World, or a client
// whose hooks are not yet installed, skips the pass, and the arguments reach the hook unchanged.
void World::ComposePass(Texture* const* sources, const float* weights, int count)
{
    Renderer* renderer = HostRenderer();
    if (renderer && gWorldPostPassHooks.compose)
        gWorldPostPassHooks.compose(*renderer, sources, weights, count);
}

void World::BlurPass(Texture* source, bool keepColour, float scale)
{
    Renderer* renderer = HostRenderer();
    if (renderer && gWorldPostPassHooks.blur)
        gWorldPostPassHooks.blur(*renderer, source, keepColour, scale);
}

void World::DrawTexturePass(Texture* source, Material& material)
{
    Renderer* renderer = HostRenderer();
    if (renderer && gWorldPostPassHooks.drawTexture)
        gWorldPostPassHooks.drawTexture(*renderer, source, material);
}
