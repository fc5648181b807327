#include "world/FogVolume.h"

FogVolume::FogVolume(const WorldMesh& source, int k) : WorldMesh(), kind(k) {
    colour.SetPacked(0x00FFFFFFu);
    WorldMesh::Clone(this, &source);
    type = ENTITY_FOGVOLUME;
    flags |= MESH_FLAG_NOCLIP;
    renderPass = 5;
}

void FogVolume::RemoveMesh(Entity* mesh) {
    for (int i = staticMeshes.Count() - 1; i >= 0; i--) {
        if (staticMeshes[i] == mesh) {
            staticMeshes.RemoveAt(i);
        }
    }
    for (int i = entities.Count() - 1; i >= 0; i--) {
        if (entities[i] == mesh) {
            entities.RemoveAt(i);
        }
    }
}
