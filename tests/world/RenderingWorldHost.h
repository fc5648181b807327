#pragma once

#include "world/WorldHost.h"

class Renderer;
class World;

// A host with a World and a Renderer, as a renderer-holding program (a
// client, the probe and fuzz tools) has; the World's zone bookkeeping stays
// off as on the server.
class RenderingWorldHost : public WorldHost {
public:
    World* GetWorld() override { return world; }
    Renderer* GetRenderer() override { return renderer; }
    World* world = nullptr;
    Renderer* renderer = nullptr;
};
