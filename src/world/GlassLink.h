#pragma once

#include "world/GlassHooks.h"

// The World's road to its glass panes (gGlassHooks).
class GlassLink : public GlassHooks {
public:
    Glass* CreateGlass(World& world, WorldMesh* mesh) override;
    void DeleteGlass(Glass* glass) override;
    void RemoveFragmentMesh(Glass* glass, WorldMesh* mesh) override;
    void FragmentMeshDeleted(WorldMesh* mesh) override;
    void Tick(Glass* glass, float seconds) override;
    void PrecreateFragments(Glass* glass) override;
    bool SaveGlass(Glass* glass, Stream& stream) override;
    bool LoadGlass(Glass* glass, Stream& stream) override;
};

// Installs the glass panes into gGlassHooks.
void InstallGlassHooks();
