#pragma once

#include "math/Matrix4.h"
#include "math/Vector3.h"
#include "render/effects/EffectVertex.h"
#include "world/Entity.h"

#include <cstdint>

class RecordReader;
class RecordWriter;
class Texture;
struct DecalType;
class DecalSystem;

inline Vector3 VertexPosition(const EffectVertex& v) { return Vector3(v.x, v.y, v.z); }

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
    // Draws in the effects pass (render flag 0x40000000) through the decal
    // system's vertex ring.
    void Render(void* device, int renderFlags) override;
    void Tick(float seconds) override;
    void SetScale(float s) override;
    bool LoadEntity(Stream& stream) override;
    bool SaveEntity(Stream& stream) override;
    bool LoadState(Stream& stream) override;
    bool SaveState(Stream& stream) override;
    bool LoadSpawnParams(Stream& stream) override;
    bool SaveSpawnParams(Stream& stream) override;

    // Draws with "Decals/<name>" instead of the definition's texture; the
    // texture held before is released.
    void SetTexture(const String& name);
    // The device handle to draw with: the own texture, else the
    // definition's, at the frame the decal's age reaches when it animates.
    uint32_t TextureHandle() const;

    bool Place(Entity* target, const Vector3& position, const Vector3& normal);
    bool PlaceOriented(Entity* target, const Vector3& position, const Vector3& normal, const Vector3& right,
                       const Vector3& up);
    bool BuildGeometry(Entity* target, const Matrix4& frame);

    EffectVertex vertices[kMaxVertices];
    int32_t vertexCount = 0;
    float decalScale = 1.0f;
    uint32_t colour = 0xFFFFFFFFu;
    DecalType* type;
    float life;
    uint8_t permanent;
    Matrix4 frame;
    String textureName;
    Texture* texture = nullptr;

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
