#pragma once

#include "core/Array.h"
#include "core/String.h"

#include <cstdint>

class Stream;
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
    int32_t texture = 0;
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
    int32_t textures[3] = {0, 0, 0};
    uint32_t firstIndex = 0;
    uint32_t primitiveCount = 0;
    uint32_t minVertex = 0;
    uint32_t vertexCount = 0;
    TextureRef layers[2];
};

// Triangle geometry with material groups and texture-map names. Base of the
// world mesh (as its second base) and of the sub-meshes of animated meshes.
class Mesh {
public:
    Mesh() = default;
    Mesh(const Mesh&) = default;
    Mesh& operator=(const Mesh&) = default;
    virtual ~Mesh() = default;

    // The package record of a mesh. Load refuses (false) a record that runs
    // past the stream or whose counts or indices are out of range, leaving
    // the mesh as it was.
    bool Load(Stream& stream);
    bool Save(Stream& stream) const;

    void GetGroupIndexRange();
    // Kinds: 1 lightmap, 2 normal map, 4 cube map, 8 detail map.
    void SetMapName(int kind, const String& name);

    int VertexCount() const { return vertices.Count(); }
    // True when every index of both lists names a vertex.
    bool IndicesInRange() const;

    String textureName;
    String normalMapName;
    String cubeMapName;
    TextureRef lightmap;
    TextureRef detailMap;
    uint32_t mapFlags = 0;
    int32_t mapTextures[3] = {0, 0, 0};
    float materialColour[3] = {0.5f, 0.5f, 0.5f};
    float materialParams[3] = {20.0f, 1.1f, 0.3f};
    float materialColour2[3] = {1.0f, 1.0f, 1.0f};
    float materialColour3[3] = {1.0f, 1.0f, 1.0f};
    String objectName;
    Array<MaterialGroup> groups;
    Array<uint16_t> indices;
    Array<uint16_t> stripIndices;
    Array<MeshVertex> vertices;
    Array<MeshNormal> normals;
    Array<TangentFrame> tangents;
    int32_t deviceBuffers[3] = {-1, -1, -1};
    int32_t deviceWords[2] = {0, 0};
    int32_t primitiveType = -1;
};

// Reduces a texture path to its bare name: directory and extension go.
String TextureBaseName(const String& path);
