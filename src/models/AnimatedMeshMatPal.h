#pragma once

#include "models/AnimatedMesh.h"

// The animated mesh skinned by bone palettes on the graphics device (on the
// processor only at hardware class 1); the skinned-mesh manager always makes
// this class. Without a renderer it behaves exactly as its base.
class AnimatedMeshMatPal : public AnimatedMesh {
public:
    static Object* CreateInstance();
    const char* GetClassName() const override { return "AnimatedMeshMatPal"; }

    // Palettes at most this long are uploaded whole; longer ones only their
    // first entries.
    static constexpr int kMaxPaletteMatrices = 23;

    void SkinVertices(const Array<Matrix4>& skinMatrices) override;
    void SetBindPose(Model* model) override;
    void CreateBuffers() override;
    void Render(Model* model, uint32_t passFlags) override;
    void RenderVolumePass(Model* model) override;
    void RenderGhostPass(Model* model) override;
    void RenderFresnelPass(Model* model) override;
    void RenderWarpPass(Model* model) override;

    // The bones the sub-mesh uses, in order of first use, and each vertex's
    // strongest four influences as palette positions and weights.
    static void BuildBonePalettes(SkinnedSubMesh& sub);
};

// Registers "AnimatedMesh" and "AnimatedMeshMatPal" in the class registry;
// runs at start-up and may run again.
void RegisterAnimatedMeshClasses();
