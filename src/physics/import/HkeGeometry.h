#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "math/Vector3.h"
#include "physics/import/HkeObject.h"

class HkeTokenizer;
class HkeErrorContext;
class HkeWorld;

// Vertices and triangles of a geometry block (three 32-bit vertex indices a
// triangle, each below the vertex count).
struct HkeMesh {
    std::vector<Vector3> vertices;
    std::vector<int32_t> indices;
    // Convex radius given to shapes built from the mesh.
    float radius = 0.0f;
    int GetTriangleCount() const { return static_cast<int>(indices.size() / 3); }
};

// A named triangle mesh of the scene, referred to by geometric primitives.
// "Inline" is the only type: the mesh is written out in the block. A block
// whose counts or indices do not fit the input has no mesh.
class HkeGeometry : public HkeObject {
public:
    explicit HkeGeometry(HkeWorld* parent);
    const char* GetTypeName() const override { return "Geometry"; }

    // The geometry for a type keyword, or null for an unknown type.
    static std::unique_ptr<HkeGeometry> Create(const HkeToken& type, HkeWorld* parent);

    // Reads the block after the type keyword up to END_GEOMETRY.
    void Import(HkeTokenizer& tokenizer, HkeErrorContext& context);

    // Null when the block had no usable mesh.
    HkeMesh* GetMesh() const { return mesh.get(); }

    static int instanceCount;

private:
    std::unique_ptr<HkeMesh> mesh;
};
