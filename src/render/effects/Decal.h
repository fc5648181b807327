#pragma once

#include "math/Matrix4.h"
#include "math/Vector3.h"
#include "world/Entity.h"

#include <cstdint>

class RecordReader;
class RecordWriter;
struct DecalType;
class DecalSystem;

// A decal vertex: mesh-space position, packed colour, texture coordinates.
struct DecalVertex {
    Vector3 position;
    uint32_t colour = 0xFFFFFFFFu;
    float u = 0.0f;
    float v = 0.0f;
};

// A texture laid onto one world mesh: the mesh's triangles inside a box
// around a hit point, kept in the mesh's own space and drawn as a child of
// the mesh. It ages, fades to black over its last DecayTime seconds, then
// deletes itself.
class Decal : public Entity {
public:
    static constexpr int kMaxVertices = 2048;
    // The clip stops once more vertices than this are held (at most 2046).
    static constexpr int kVertexStop = 2044;

    // The system supplies the ageing knobs; both outlive the decal.
    Decal(DecalType* type, DecalSystem* system);

    const char* GetClassName() const override { return "Decal"; }
    void Tick(float seconds) override;
    void SetScale(float s) override;
    bool LoadEntity(Stream& stream) override;
    bool SaveEntity(Stream& stream) override;

    bool Place(Entity* target, const Vector3& position, const Vector3& normal);
    bool PlaceOriented(Entity* target, const Vector3& position, const Vector3& normal, const Vector3& right,
                       const Vector3& up);
    bool BuildGeometry(Entity* target, const Matrix4& frame);

    DecalVertex vertices[kMaxVertices];
    int32_t vertexCount = 0;
    float decalScale = 1.0f;
    uint32_t colour = 0xFFFFFFFFu;
    DecalType* type;
    float life;
    uint8_t permanent;
    Matrix4 frame;
    String textureName;

private:
    // The decal's own fields after the Entity section.
    void WriteBody(RecordWriter& out) const;
    bool ReadBody(RecordReader& in);

    // Projection axis n of a surface normal, depth-scaled when the type limits depth.
    Vector3 ProjectionAxis(const Vector3& normal) const;
    float Side() const;
    // The local box of the vertex positions; the origin alone without any.
    void BoxFromVertices();

    DecalSystem* system;
};
