#pragma once

#include "world/WorldMesh.h"

#include <cmath>

// A rolling terrain grid of cells x cells squares of 2 units (two triangles
// each), centred on the origin, named "terrain".
inline WorldMesh* MakeBenchTerrain(int cells)
{
    const float size = 2.0f;
    WorldMesh* m = new WorldMesh();
    m->name = String("terrain");
    for (int z = 0; z <= cells; ++z) {
        for (int x = 0; x <= cells; ++x) {
            MeshVertex v{};
            v.x = (static_cast<float>(x) - cells * 0.5f) * size;
            v.z = (static_cast<float>(z) - cells * 0.5f) * size;
            v.y = std::sin(v.x * 0.2f) * std::cos(v.z * 0.15f) * 2.0f;
            m->vertices.Push(v);
        }
    }
    for (int z = 0; z < cells; ++z) {
        for (int x = 0; x < cells; ++x) {
            uint16_t a = static_cast<uint16_t>(z * (cells + 1) + x);
            uint16_t b = static_cast<uint16_t>(a + 1);
            uint16_t c = static_cast<uint16_t>(a + cells + 1);
            uint16_t d = static_cast<uint16_t>(c + 1);
            for (uint16_t i : {a, c, b, b, c, d})
                m->indices.Push(i);
        }
    }
    return m;
}
