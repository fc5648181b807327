#pragma once

class World;
class WorldMesh;
class Glass;

// Breakable glass lives in its own unit; the level loader and the World reach
// it through gGlassHooks. Until one is installed a glass mesh with two uv
// sets stays a plain level mesh without a pane.
class GlassHooks {
public:
    virtual ~GlassHooks() = default;
    // Glass::Glass on the mesh; the pane's mesh is the one given.
    virtual Glass* CreateGlass(World& world, WorldMesh* mesh) = 0;
    virtual void DeleteGlass(Glass* glass) = 0;
    // Glass::RemoveFragmentMesh, from a fragment mesh's destructor.
    virtual void RemoveFragmentMesh(Glass* glass, WorldMesh* mesh) = 0;
};

extern GlassHooks* gGlassHooks;
