#pragma once

class Material;
class Renderer;
class Texture;

// The World's full-screen passes draw with the effects library's screen quad
// and vertex ring, which sit above the World; the effects library installs
// them here. The World calls them only while a Renderer exists, so they
// never run on the server; an uninstalled pass does nothing.
struct WorldPostPassHooks {
    void (*compose)(Renderer& renderer, Texture* const* sources, const float* weights, int count) = nullptr;
    void (*blur)(Renderer& renderer, Texture* source, bool keepColour, float scale) = nullptr;
    void (*drawTexture)(Renderer& renderer, Texture* source, Material& material) = nullptr;
};

extern WorldPostPassHooks gWorldPostPassHooks;
