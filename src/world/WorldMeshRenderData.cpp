// A world mesh's device buffers: built from its arrays when the renderer
// takes the mesh, released when it drops it.
#include "world/WorldMesh.h"

#include "core/LogFile.h"
#include "render/device/RenderDevice.h"
#include "render/materials/MaterialSystem.h"
#include "world/World.h"
#include "world/WorldRender.h"

namespace {

// Vertex-format codes of the two vertex classes, and of the second streams.
const uint32_t kFormatNTU = 0x10A;
const uint32_t kFormatTU2 = 0x206;
const uint32_t kFormatTangents = 0;
const uint32_t kFormatNormals = 8;
// Usage bit of a stream that the processor writes.
const uint32_t kProcessorStream = 0x80000000u;

// Keeps the device's unsigned handle bits in the signed slot that uses -1 for none.
int32_t AsBufferHandle(uint32_t handle) {
    return static_cast<int32_t>(handle);
}

} // namespace

// Buffers start at -1. They are built now or, while the world collects late meshes, queued for
// later. Setting mapFlags to MAP_ALL makes LoadTextures load every named map.
void WorldMesh::CreateRenderData(void* device, void* materials, const char* textureDir) {
    localBox = worldBox;
    deviceBuffers[0] = deviceBuffers[1] = deviceBuffers[2] = -1;
    if (world && world->lateMeshesOn) {
        world->lateMeshes.Push(this);
    } else {
        Validate(static_cast<RenderDevice*>(device));
    }
    SetFlagsFromName();
    detailMap.name = String("special/detail");
    mapFlags = MAP_ALL;
    LoadTextures(static_cast<RenderDevice*>(device), static_cast<MaterialSystem*>(materials), textureDir);
    ChooseShaders(textureDir);
}

bool WorldMesh::Validate(RenderDevice* device) {
    // The invalid flag is set first and cleared only at the end, so every early return leaves
    // Render and the shadow and depth draws skipping this mesh.
    flags |= MESH_FLAG_RENDERINVALID;
    if (!device) {
        return false;
    }
    const int vertexCount = vertices.Count();
    // Accepts 1 to 65535 vertices, which 16-bit indices can address.
    if (vertexCount < 1 || vertexCount > 65535) {
        gLog.Printf("ERROR: mesh '%s' has no verts or has more than 65536 of them\n", name.Text());
        return false;
    }
    if (indices.Count() == 0) {
        gLog.Printf("ERROR: mesh '%s' has no tris\n", name.Text());
        return false;
    }
    const bool ntu = (flags & MESH_FLAG_NTU) != 0;
    if (!ntu) {
        // The float after a TU2 position is the vertex's w.
        for (int i = 0; i < vertexCount; i++) {
            vertices[i].rest[0] = 1.0f;
        }
    }
    uint32_t usage = 0;
    // Only NTU meshes on level-1 devices add this usage bit, to both the vertex and index buffers.
    if (ntu && device->capabilityLevel == 1) {
        usage = kProcessorStream;
    }
    // An existing vertex buffer is kept.
    if (deviceBuffers[0] == -1) {
        uint32_t format = (ntu ? kFormatNTU : kFormatTU2) | usage;
        uint32_t handle = device->CreateDynamicVertexBuffer(&vertices[0], format, vertexCount, sizeof(MeshVertex));
        if (handle == RenderDevice::kNoHandle) {
            return false;
        }
        deviceBuffers[0] = AsBufferHandle(handle);
    }
    // Stream 1 holds tangents when flagged, normals for TU2 meshes, and nothing for NTU meshes
    // without tangents.
    if (flags & MESH_FLAG_TANGENTS) {
        if (tangents.Count() == 0) {
            gLog.Printf("ERROR: mesh '%s' has no tangents (but flags says it shoulda)\n", name.Text());
            return false;
        }
        uint32_t handle = device->CreateDynamicVertexBuffer(&tangents[0], kFormatTangents, tangents.Count(),
                                                            sizeof(TangentFrame));
        if (handle == RenderDevice::kNoHandle) {
            return false;
        }
        deviceBuffers[1] = AsBufferHandle(handle);
    } else if (!ntu) {
        if (normals.Count() == 0) {
            gLog.Printf("ERROR: mesh '%s' has no normals\n", name.Text());
            return false;
        }
        uint32_t handle =
            device->CreateDynamicVertexBuffer(&normals[0], kFormatNormals, normals.Count(), sizeof(MeshNormal));
        if (handle == RenderDevice::kNoHandle) {
            return false;
        }
        deviceBuffers[1] = AsBufferHandle(handle);
    }
    const bool strips = stripIndices.Count() > 0;
    // Strip indices are preferred when present; primitiveType 2 marks strips and 1 marks lists.
    const Array<uint16_t>& list = strips ? stripIndices : indices;
    uint32_t handle = device->CreateDynamicVertexBuffer(&list[0], usage + RenderDevice::kIndexBuffer16, list.Count(),
                                                        sizeof(uint16_t));
    if (handle == RenderDevice::kNoHandle) {
        return false;
    }
    deviceBuffers[2] = AsBufferHandle(handle);
    primitiveType = strips ? 2 : 1;
    flags &= ~MESH_FLAG_RENDERINVALID;
    return true;
}

void WorldMesh::ReleaseRenderData(void* device, void* materialSystem) {
    RenderDevice* dev = static_cast<RenderDevice*>(device);
    MaterialSystem* ms = static_cast<MaterialSystem*>(materialSystem);
    // Every buffer that exists goes, also those of a build that stopped
    // half-way (the mesh is still flagged invalid then).
    ReleaseDeviceBuffers(dev);
    if (ms) {
        Material*& main = materials[MESH_MATERIAL_MAIN];
        Material*& detail = materials[MESH_MATERIAL_DETAIL];
        Material*& blend = materials[MESH_MATERIAL_BLEND];
        Material*& blendDetail = materials[MESH_MATERIAL_BLEND_DETAIL];
        Material*& volume = materials[MESH_MATERIAL_VOLUME];
        // Blend materials that are the same pointer as main or detail are skipped here, so each
        // shared material is released once in the loop below.
        if (blend && blend != main) {
            ms->ReleaseMaterial(blend);
        }
        if (blendDetail && blendDetail != detail) {
            ms->ReleaseMaterial(blendDetail);
        }
        for (Material* m : {main, detail, volume}) {
            if (m) {
                ms->ReleaseMaterial(m);
            }
        }
        main = detail = blend = blendDetail = volume = nullptr;
    }
    // Setting MAP_ALL makes ReleaseTextures drop every map, whatever LoadTextures left in the
    // bits.
    mapFlags = MAP_ALL;
    ReleaseTextures(dev, ms);
}
