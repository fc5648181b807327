#pragma once

// Level pieces the World's tests share: a flat level mesh made here, and the
// demo level's mesh pack as the build writes it.

#include "world/World.h"
#include "world/WorldMesh.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// A flat 4 x 4 mesh in z = 0 about the origin, entered in the World as a
// level file's mesh (pack index 0: the World's save leaves it out).
inline WorldMesh* AddFlatLevelMesh(World& world)
{
    WorldMesh* mesh = new WorldMesh();
    const float corners[4][2] = {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}};
    mesh->vertices.Resize(4);
    for (int i = 0; i < 4; i++)
        mesh->vertices[i] = MeshVertex{corners[i][0], corners[i][1], 0.0f, {}};
    for (uint16_t v : {0, 1, 2, 0, 2, 3})
        mesh->indices.Push(v);
    mesh->ComputeBounds();
    mesh->packIndex = 0;
    world.AddEntity(mesh);
    return mesh;
}

// The demo level's mesh pack below ENGINE_BUILD_DIR: two halls along x
// joined by a doorway at x = 16 (z 6..10), a pillar anti-portal in the
// first. Empty when the variable is not set.
inline std::string DemoLevelPakPath()
{
    const char* build = std::getenv("ENGINE_BUILD_DIR");
    return build ? std::string(build) + "/levels_staging/dm_sacred/dm_sacred.mpk" : std::string();
}
