// Default texture maps of every level mesh, and the end of the late
// vertex-buffer phase. Textures and buffers are a renderer's: on the server
// only the names and scales are kept.
#include "world/World.h"
#include "world/WorldHost.h"
#include "world/WorldMesh.h"

namespace {

bool HaveRenderer()
{
    return gWorldHost && gWorldHost->HasRenderer();
}

} // namespace

void World::SetDefaultDetailMaps(const String& name, float first, float second)
{
    for (int i = 0; i < meshes.Count(); i++) {
        WorldMesh* mesh = meshes[i];
        if (!mesh) {
            continue;
        }
        mesh->detailMap.scaleU = first;
        mesh->detailMap.scaleV = second;
        if (!mesh->detailMap.name.EqualsNoCase(name)) {
            mesh->SetMapName(8, name);
        }
    }
}

void World::SetDefaultCubeMaps(const String& name)
{
    // Cube maps only ever reach a renderer's textures.
    (void)name;
}

void World::SetDefaultNormalMaps(const String& name)
{
    for (int i = 0; i < meshes.Count(); i++) {
        if (WorldMesh* mesh = meshes[i]) {
            mesh->SetMapName(2, name);
        }
    }
}

void World::LateVBsEnd()
{
    // The meshes waiting for their buffers are built by a renderer; without
    // one they keep waiting (there is nothing to build them with).
    if (HaveRenderer()) {
        lateMeshes.Reset(0);
    }
}
