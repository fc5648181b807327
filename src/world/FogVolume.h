#pragma once

#include "core/Array.h"
#include "math/ColorARGB.h"
#include "world/WorldMesh.h"

#include <cstdint>

// A level mesh that marks a volume of coloured fog (kind 1, "volfog") or of
// visible light (kind 0, "vollight"). Drawing is the renderer's; the server
// keeps the volume, its settings and its lists.
class FogVolume : public WorldMesh {
public:
    // A copy of the source mesh (which the caller deletes afterwards).
    FogVolume(const WorldMesh& source, int kind);
    ~FogVolume() override = default;

    // Buffers, group textures and the two volume materials (a renderer's
    // only).
    void CreateRenderData(void* device, void* materials, const char* textureDir) override;
    void ReleaseRenderData(void* device, void* materials) override;
    // Volumes draw nothing of their own.
    void Render(void* device, int passFlags) override { (void)device, (void)passFlags; }

    // Takes the mesh out of both lists (a destroyed mesh must not stay there).
    void RemoveMesh(Entity* mesh);

    ColorARGB colour;
    float density = 20.0f;
    int32_t kind;
    Material* backMaterial = nullptr;
    Material* frontMaterial = nullptr;
    Array<WorldMesh*> staticMeshes;
    Array<Entity*> entities;
};
