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

    // Takes the mesh out of both lists (a destroyed mesh must not stay there).
    void RemoveMesh(Entity* mesh);

    ColorARGB colour;
    float density = 20.0f;
    int32_t kind;
    void* backMaterial = nullptr;
    void* frontMaterial = nullptr;
    Array<WorldMesh*> staticMeshes;
    Array<Entity*> entities;
};
