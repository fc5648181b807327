#pragma once

#include "core/Array.h"
#include "core/String.h"

#include <cstdint>

class Stream;
class Material;
class RenderDevice;
class Texture;
class RecordReader;
class RecordWriter;

// One vertex, 32 bytes as stored: the position, then by vertex class either
// the normal and one uv pair (class 1, NTU) or one float and two uv pairs
// (class 2, TU2).
struct MeshVertex {
    float x, y, z;
    float rest[5];
};
static_assert(sizeof(MeshVertex) == 32, "vertex records are 32 bytes in files");

struct MeshNormal {
    float x, y, z;
};
static_assert(sizeof(MeshNormal) == 12, "normal records are 12 bytes in files");

struct TangentFrame {
    float tangent[3];
    float binormal[3];
    uint32_t words[2];
};
static_assert(sizeof(TangentFrame) == 32, "tangent records are 32 bytes in files");

// A texture reference: a map name with its uv offset and scale.
struct TextureRef {
    String name;
    Texture* texture = nullptr;
    float offsetU = 0.0f, offsetV = 0.0f;
    float scaleU = 1.0f, scaleV = 1.0f;
    int32_t extra = 0;
    // Animation value the sky feeds to drawing each frame.
    float animValue = 0.0f;

    bool Read(RecordReader& in);
    bool Write(RecordWriter& out) const;
};

// A run of triangles drawn with one material.
struct MaterialGroup {
    String textureName{"notex"};
    // Base, additive ("_add") and specular ("_s") textures.
    Texture* textures[3] = {nullptr, nullptr, nullptr};
    uint32_t firstIndex = 0;
    uint32_t primitiveCount = 0;
    uint32_t minVertex = 0;
    uint32_t vertexCount = 0;
    TextureRef layers[2];
};

// The device buffers of one mesh (-1 = none). A copy of a mesh starts
// without buffers and assigning a mesh keeps the target's own: two meshes
// never hold the same device buffer, which each would release.
struct MeshBuffers {
    int32_t handles[3] = {-1, -1, -1};

    MeshBuffers() = default;
    MeshBuffers(const MeshBuffers&) {}
    MeshBuffers& operator=(const MeshBuffers&) { return *this; }
    int32_t& operator[](int i) { return handles[i]; }
    int32_t operator[](int i) const { return handles[i]; }
};

// Material slots of a mesh, by the pass they serve.
enum MeshMaterialSlot {
    MESH_MATERIAL_MAIN,
    MESH_MATERIAL_DETAIL,
    MESH_MATERIAL_BLEND,
    MESH_MATERIAL_BLEND_DETAIL,
    MESH_MATERIAL_VOLUME,
    MESH_MATERIAL_SHADOW_PASS,
    MESH_MATERIAL_POINT_PASS,
    MESH_MATERIAL_SPOT_PASS,
    MESH_MATERIAL_GLOSS_POINT_PASS,
};
const int kMaterialSlots = 13;

// Bits of the map flags: which textures are to be loaded or are loaded.
enum : uint32_t {
    MAP_LIGHTMAP = 1,
    MAP_NORMAL = 2,
    MAP_CUBE = 4,
    MAP_DETAIL = 8,
    MAP_MESH_TEXTURE = 16,
    MAP_GROUP_TEXTURES = 32,
    MAP_GROUP_LAYERS = 64,
    MAP_ALL = 0xFFFFFFFFu,
};

// Triangle geometry with material groups and texture-map names. Base of the
// world mesh (as its second base) and of the sub-meshes of animated meshes.
class Mesh {
public:
    Mesh() = default;
    Mesh(const Mesh&) = default;
    Mesh& operator=(const Mesh&) = default;
    virtual ~Mesh();

    // The package record of a mesh. Load refuses (false) a record that runs
    // past the stream or whose counts or indices are out of range, leaving
    // the mesh as it was.
    bool Load(Stream& stream);
    bool Save(Stream& stream) const;

    void GetGroupIndexRange();
    // Kinds: 1 lightmap, 2 normal map, 4 cube map, 8 detail map.
    void SetMapName(int kind, const String& name);

    int VertexCount() const { return vertices.Count(); }

    // For every pass of the material and every group: binds the pass, hands
    // the group's and the mesh's textures to the stages and draws the
    // group's triangles from the buffers bound by the caller.
    void SetTextures(Material* material);
    // Hands every device buffer that exists back to the device and marks
    // all three as none.
    void ReleaseDeviceBuffers(RenderDevice* device);
    // Every group's base texture and the three map textures get the priority.
    void SetTexturesPriority(int priority);
    // True when every index of both lists names a vertex.
    bool IndicesInRange() const;

    String textureName;
    String normalMapName;
    String cubeMapName;
    TextureRef lightmap;
    TextureRef detailMap;
    uint32_t mapFlags = 0;
    // Mesh texture, normal map and cube map.
    Texture* mapTextures[3] = {nullptr, nullptr, nullptr};
    float materialColour[3] = {0.5f, 0.5f, 0.5f};
    float materialParams[3] = {20.0f, 1.1f, 0.3f};
    float materialColour2[3] = {1.0f, 1.0f, 1.0f};
    float materialColour3[3] = {1.0f, 1.0f, 1.0f};
    String objectName;
    Material* materials[kMaterialSlots] = {};
    Array<MaterialGroup> groups;
    Array<uint16_t> indices;
    Array<uint16_t> stripIndices;
    Array<MeshVertex> vertices;
    Array<MeshNormal> normals;
    Array<TangentFrame> tangents;
    // Vertex buffer, second stream (tangent frames or normals), index buffer.
    MeshBuffers deviceBuffers;
    int32_t deviceWords[2] = {0, 0};
    int32_t primitiveType = -1;
};

// Reduces a texture path to its bare name: directory and extension go.
String TextureBaseName(const String& path);
