#pragma once

class World;
class WorldMesh;
class Glass;
class Stream;

// Breakable glass lives in its own unit; the level loader and the World reach
// it through gGlassHooks. Until one is installed a glass mesh with two uv
// sets stays a plain level mesh without a pane.
class GlassHooks {
public:
    virtual ~GlassHooks() = default;
    // Glass::Glass on the mesh; the pane's mesh is the one given.
    virtual Glass* CreateGlass(World& world, WorldMesh* mesh) = 0;
    virtual void DeleteGlass(Glass* glass) = 0;
    // Glass::RemoveFragmentMesh on the pane.
    virtual void RemoveFragmentMesh(Glass* glass, WorldMesh* mesh) = 0;
    // Every world mesh's destructor: a pane whose fragment it is forgets it
    // (whether or not the mesh still has its physics object).
    virtual void FragmentMeshDeleted(WorldMesh* mesh) { (void)mesh; }
    // The per-frame step, the fragment set-up at level start and the save
    // sections of a pane.
    virtual void Tick(Glass* glass, float seconds) { (void)glass, (void)seconds; }
    virtual void PrecreateFragments(Glass* glass) { (void)glass; }
    virtual bool SaveGlass(Glass* glass, Stream& stream) { (void)glass, (void)stream; return false; }
    virtual bool LoadGlass(Glass* glass, Stream& stream) { (void)glass, (void)stream; return false; }
};

extern GlassHooks* gGlassHooks;
