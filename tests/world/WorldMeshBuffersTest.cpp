// World-mesh device buffers on the recording device: formats and strides by
// vertex class, the steps that stop a build, and their release with the
// World's other drawing data.
#include "RenderedWorld.h"

#include "render/materials/MaterialWorldHooks.h"
#include "world/FogVolume.h"

#include <cstring>
#include <functional>

namespace {

using WorldMeshBuffersTest = RenderedWorldTest;

// The CreateDynamicVertexBuffer argument texts after the handle:
// "format(hex) count size".
std::vector<std::string> BufferShapes(RecordingDevice* device) {
    // Drops everything up to and including the first space; with no space find gives npos, npos +
    // 1 wraps to 0, and the whole text is kept.
    std::vector<std::string> shapes;
    for (const std::string& args : device->Log().Args("CreateDynamicVertexBuffer")) {
        shapes.push_back(args.substr(args.find(' ') + 1));
    }
    return shapes;
}

TEST_F(WorldMeshBuffersTest, FormatsAndStridesFollowTheVertexClass) {
    // shapes lists the created buffers in creation order; primitiveType is what Validate chooses
    // from the index layout.
    struct Case {
        const char* what;
        uint32_t flags;
        int level;
        bool strips;
        std::vector<std::string> shapes;
        int primitiveType;
    } cases[] = {
        {"tu2", 0, 6, false, {"206 4 32", "8 4 12", "1000000 6 2"}, 1},
        {"ntu", MESH_FLAG_NTU, 6, false, {"10a 4 32", "1000000 6 2"}, 1},
        {"ntu on level 1", MESH_FLAG_NTU, 1, false, {"8000010a 4 32", "81000000 6 2"}, 1},
        {"strips", 0, 6, true, {"206 4 32", "8 4 12", "1000000 4 2"}, 2},
    };
    // Each case builds a new mesh and clears the log first, so only that mesh's buffer creations
    // are compared.
    for (const Case& c : cases) {
        device->Log().Clear();
        // Set before Validate, since the level changes the formats: at level 1 the ntu vertex and
        // index formats gain the high bit (8000010a against 10a).
        device->capabilityLevel = c.level;
        WorldMesh* mesh = AddMesh("wall", 4, c.flags);
        if (c.strips) {
            for (uint16_t v : {0, 1, 3, 2}) {
                mesh->stripIndices.Push(v);
            }
        }
        // A TU2 mesh makes three buffers (32-byte vertices, a 12-byte stream, 2-byte indices) and
        // an NTU mesh two; the four-vertex fan has 2 triangles, so 6 indices.
        ASSERT_TRUE(mesh->Validate(device)) << c.what;
        // Only the "format count size" part: handles differ per case.
        std::vector<std::string> shapes = BufferShapes(device);
        for (std::string& s : shapes) {
            // Texts without " data" are kept whole, since substr with npos takes the rest of the
            // string.
            s = s.substr(0, s.find(" data"));
        }
        EXPECT_EQ(shapes, c.shapes) << c.what;
        EXPECT_EQ(mesh->primitiveType, c.primitiveType) << c.what;
        EXPECT_FALSE(mesh->flags & MESH_FLAG_RENDERINVALID) << c.what;
        // Slots 0 and 2 are checked in every case, including NTU, which creates only two buffers.
        for (int b : {0, 2}) {
            EXPECT_TRUE(device->IsLiveBuffer(static_cast<uint32_t>(mesh->deviceBuffers[b]))) << c.what;
        }
    }
}

// The mesh's own vertex carries 0.5 in rest[0], but the uploaded copy has 1.0 at byte 12 of each
// 32-byte vertex, after x at byte 0.
TEST_F(WorldMeshBuffersTest, TU2VerticesReachTheDeviceWithTheirFloatSetToOne) {
    WorldMesh* mesh = AddMesh("wall", 3);
    ASSERT_EQ(mesh->vertices[2].rest[0], 0.5f);
    ASSERT_TRUE(mesh->Validate(device));
    const std::vector<uint8_t>* bytes = device->BufferBytes(static_cast<uint32_t>(mesh->deviceBuffers[0]));
    ASSERT_NE(bytes, nullptr);
    // Three vertices of 32 bytes each, so 96 bytes.
    ASSERT_EQ(bytes->size(), 3u * 32u);
    for (int v = 0; v < 3; v++) {
        float w, x;
        std::memcpy(&x, bytes->data() + v * 32, 4);
        std::memcpy(&w, bytes->data() + v * 32 + 12, 4);
        EXPECT_EQ(x, static_cast<float>(v));
        EXPECT_EQ(w, 1.0f);
    }
}

// buffersMade counts buffers still live after the failure: 0 when a check fails before any
// creation, 1 when the tangent or normal check fails after the first buffer.
TEST_F(WorldMeshBuffersTest, ABuildStopsAtTheFirstMissingPartOrRefusal) {
    struct Case {
        const char* what;
        int vertices;
        std::function<void(WorldMesh*)> spoil;
        const char* failNext;
        int buffersMade;
    } cases[] = {
        {"no vertices", 0, [](WorldMesh*) {}, nullptr, 0},
        {"65536 vertices", 65536, [](WorldMesh*) {}, nullptr, 0},
        {"no triangles", 4, [](WorldMesh* m) { m->indices.Reset(0); }, nullptr, 0},
        {"tangent flag without tangents", 4, [](WorldMesh* m) { m->flags |= MESH_FLAG_TANGENTS; }, nullptr, 1},
        {"tu2 without normals", 4, [](WorldMesh* m) { m->normals.Reset(0); }, nullptr, 1},
        {"device refuses", 4, [](WorldMesh*) {}, "CreateDynamicVertexBuffer", 0},
    };
    for (const Case& c : cases) {
        device->Log().Clear();
        const int live = device->LiveBufferCount();
        // A zero-vertex case builds three vertices and then empties them.
        WorldMesh* mesh = AddMesh("wall", c.vertices > 0 ? c.vertices : 3);
        if (c.vertices == 0) {
            mesh->vertices.Reset(0);
        }
        c.spoil(mesh);
        if (c.failNext) {
            // The device refuses the next call of that name, here the first buffer creation.
            device->FailNext(c.failNext);
        }
        EXPECT_FALSE(mesh->Validate(device)) << c.what;
        EXPECT_TRUE(mesh->flags & MESH_FLAG_RENDERINVALID) << c.what;
        // Measured against the count taken before this case, so buffers of earlier cases do not
        // count.
        EXPECT_EQ(device->LiveBufferCount() - live, c.buffersMade) << c.what;
        // A mesh that failed draws nothing.
        device->Log().Clear();
        mesh->Render(device, static_cast<int>(0x80000010u));
        EXPECT_EQ(device->Log().All().size(), 0u) << c.what;
    }
}

// While lateMeshesOn is set, CreateRenderData only queues the mesh; LateVBsEnd then builds the
// three TU2 buffers and empties the queue.
TEST_F(WorldMeshBuffersTest, LateMeshesBuildTheirBuffersWhenTheLatePhaseEnds) {
    world.lateMeshesOn = 1;
    WorldMesh* mesh = AddMesh("wall");
    CreateRenderData(mesh);
    EXPECT_EQ(device->Log().Count("CreateDynamicVertexBuffer"), 0);
    EXPECT_EQ(world.lateMeshes.Count(), 1);
    world.lateMeshesOn = 0;
    world.LateVBsEnd();
    EXPECT_EQ(device->Log().Count("CreateDynamicVertexBuffer"), 3);
    EXPECT_FALSE(mesh->flags & MESH_FLAG_RENDERINVALID);
    EXPECT_EQ(world.lateMeshes.Count(), 0);
}

// Mesh a (TU2) adds 3 buffers and b (NTU) 2, hence baseBuffers + 5.
TEST_F(WorldMeshBuffersTest, ReleaseFreesBuffersTargetsAndTheCamerasOcclusionBit) {
    WorldMesh* a = AddMesh("wall");
    WorldMesh* b = AddMesh("floor", 5, MESH_FLAG_NTU);
    CreateRenderData(a);
    CreateRenderData(b);
    world.reflectionTarget = 1;
    world.CreateRenderTargets();
    EXPECT_EQ(device->LiveBufferCount(), baseBuffers + 5);
    EXPECT_EQ(device->LiveTextureCount(), baseTextures + 11);
    // Release clears kNoAntiPortalOcclusion and leaves kSky.
    camera.flags = Camera::kNoAntiPortalOcclusion | Camera::kSky;

    world.Release();
    EXPECT_EQ(device->LiveBufferCount(), baseBuffers);
    EXPECT_EQ(device->LiveTextureCount(), baseTextures);
    EXPECT_EQ(camera.flags, Camera::kSky);
    EXPECT_EQ(world.reflectionTexture, nullptr);
    EXPECT_EQ(world.screenTargets[0], nullptr);
    // renderTargetsReady is still 1 after Release.
    EXPECT_EQ(world.renderTargetsReady, 1);
    // A second Release finds nothing to free (the device reports any
    // release of a handle it does not know).
    world.Release();
    EXPECT_TRUE(device->Errors().empty());
}

// Screen targets are 640 by 480 and are reached by the materials library through its hook;
// hardware class 1 makes no screen targets but still makes the effect targets.
TEST_F(WorldMeshBuffersTest, FrameBufferTexturesByHardwareClass) {
    world.CreateRenderTargets();
    ASSERT_NE(world.screenTargets[0], nullptr);
    EXPECT_EQ(world.screenTargets[0]->width, 640);
    EXPECT_EQ(world.screenTargets[0]->height, 480);
    for (Texture* t : world.screenTargets) {
        EXPECT_TRUE(device->IsLiveTexture(t->handle));
    }
    // The passes find them through the materials library's hook.
    EXPECT_EQ(gMaterialWorldHooks->GetFrameBufferTexture(MaterialWorldHooks::kSecondExtra), world.screenTargets[2]);
    // The effect targets start cleared to transparent white.
    EXPECT_EQ(device->Log().Count("Clear"), 6);
    EXPECT_EQ(device->Log().Args("Clear")[0], "00ffffff");
    EXPECT_EQ(world.reflectionTexture, nullptr);
    world.Release();

    device->hwClass = 1;
    world.CreateRenderTargets();
    for (Texture* t : world.screenTargets) {
        EXPECT_EQ(t, nullptr);
    }
    EXPECT_NE(world.effectTargets[4], nullptr);
}

// The volume is built from a copy of the source mesh's data, so the source can be deleted first;
// the unknown texture "notex" falls back to the default texture.
TEST_F(WorldMeshBuffersTest, FogVolumeRenderDataComesAndGoes) {
    WorldMesh* source = MakeMesh("volfog_hall");
    FogVolume volume(*source, 1);
    delete source;
    volume.groups[0].textureName = String("notex");
    volume.CreateRenderData(device, materials, "Levels/x/");
    EXPECT_FALSE(volume.flags & MESH_FLAG_RENDERINVALID);
    EXPECT_EQ(volume.backMaterial, materials->FindMaterial(String("volback")));
    EXPECT_EQ(volume.frontMaterial, materials->FindMaterial(String("volfogfront")));
    EXPECT_EQ(volume.groups[0].textures[0], materials->GetDefaultTexture());
    const int buffers = device->LiveBufferCount();
    volume.ReleaseRenderData(device, materials);
    // Releasing frees two buffers and nulls the materials.
    EXPECT_EQ(device->LiveBufferCount(), buffers - 2);
    EXPECT_EQ(volume.backMaterial, nullptr);
}

} // namespace
