// Save section, little-endian, after the World's creation header (u32 type 6,
// String definition name, String entity name, f32 scale, u8 0):
//   u16 token 24192, the Entity section,
//   String texture name (u32 count with the NUL, then the bytes),
//   f32 scale, u32 colour, f32 life, u8 permanent, 16 x f32 frame row by row,
//   u32 vertex count (at most 2048), per vertex 3 x f32 position, u32 colour,
//   f32 u, f32 v (24 bytes).

#include "render/effects/Decal.h"

#include "core/SaveToken.h"
#include "world/RecordReader.h"
#include "world/RecordWriter.h"

#include "math/ConvexPolygon.h"
#include "render/materials/MaterialSystem.h"
#include "math/Plane.h"
#include "math/Vector4.h"
#include "render/effects/DecalSystem.h"
#include "render/effects/DecalType.h"
#include "world/World.h"
#include "world/WorldMesh.h"

#include <cstdlib>

namespace {

// The six-plane box test and the clip both work in whole turns of this value, and the split
// tolerance below is handed to every plane split of the clip.
constexpr float kTwoPi = 6.2831855f;
constexpr float kSplitEpsilon = 0.001f;

// Rows 0 to 2 take the axes u, v and n with a fourth column of 0, and row 3 takes the position
// with 1, so only the last row carries translation; Row reads these rows back.
Matrix4 FrameFromRows(const Vector3& u, const Vector3& v, const Vector3& n, const Vector3& position)
{
    Matrix4 m = Matrix4::Identity();
    const Vector3 rows[4] = {u, v, n, position};
    for (int r = 0; r < 4; r++) {
        m(r, 0) = rows[r].x;
        m(r, 1) = rows[r].y;
        m(r, 2) = rows[r].z;
        m(r, 3) = r == 3 ? 1.0f : 0.0f;
    }
    return m;
}

Vector3 Row(const Matrix4& m, int r)
{
    return Vector3(m(r, 0), m(r, 1), m(r, 2));
}

// Example: (3, 0, 4) scaled to 2 gives (1.2, 0, 1.6).
Vector3 ScaledTo(Vector3 v, float length)
{
    v.Normalize();
    return v * length;
}

// The vector as a direction (w = 0) through the matrix.
Vector3 TransformDirection(const Vector3& v, const Matrix4& m)
{
    const Vector4 r = m.TransformVector4(Vector4(v.x, v.y, v.z, 0.0f));
    return Vector3(r.x, r.y, r.z);
}

} // namespace

// A lifetime of 0 or less makes the decal permanent, so Tick never ages it and Place never spins
// it; until geometry is built the local box is a cube of half side Scale, e.g. Scale 0.5 spans
// -0.5 to 0.5.
Decal::Decal(DecalType* decalType, DecalSystem* owner)
    : Entity(ENTITY_DECAL), type(decalType), life(decalType->lifeTime),
      permanent(decalType->lifeTime <= 0.0f ? 1 : 0), frame(Matrix4::Identity()), system(owner)
{
    renderPass = 3;
    // The World's save leaves out decals of the "shadow" definition by this name.
    fileName = decalType->name;
    const float r = decalType->scale;
    localBox.Reset();
    localBox.AddPoint(Vector3(-r, -r, -r));
    localBox.AddPoint(Vector3(r, r, r));
    worldBox = AABB(localBox, matrix);
}

// Edge length of the u and v axes: Scale 0.5 with decalScale 2 gives 1.0.
float Decal::Side() const
{
    return decalScale * type->scale;
}

// The normal is flipped so n points into the surface; with ZScale 0.2 a normal (0, 0, 1) gives (0,
// 0, -0.2), which sets the depth of the clip box.
Vector3 Decal::ProjectionAxis(const Vector3& normal) const
{
    Vector3 n = normal * -1.0f;
    if (type->zScale > 0.0f)
        n *= type->zScale;
    return n;
}

// The name is kept even without a material system, but then the held texture stays unchanged; the
// old texture is released before the new one loads.
void Decal::SetTexture(const String& newName)
{
    textureName = newName;
    MaterialSystem* materials = system ? system->GetMaterials() : nullptr;
    if (!materials)
        return;
    if (texture)
        materials->ReleaseTexture(texture, false);
    texture = materials->LoadTexture(String(DecalSystem::kTextureFolder) + newName, 0, 0);
}

void Decal::SetScale(float s)
{
    // Only the decal's size: the entity's scale and matrix stay.
    decalScale = s;
}

// u comes from crossing n with another axis, so it is perpendicular to n; v is perpendicular to
// both, and each gets length Side while n keeps the length ProjectionAxis gave it.
bool Decal::Place(Entity* target, const Vector3& position, const Vector3& normal)
{
    const Vector3 n = ProjectionAxis(normal);
    const Vector3 u = ScaledTo(Vector3::Cross(Vector3::LeastAxis(n), n), Side());
    const Vector3 v = ScaledTo(Vector3::Cross(n, u), Side());
    Matrix4 placed = FrameFromRows(u, v, n, position);
    if (!permanent) {
        // Example: rand() returning 1073741824 gives 0.5 of a turn, an angle of pi.
        const float angle = static_cast<float>(rand()) / 2147483648.0f * kTwoPi;
        placed = Matrix4::MakeRotationZ(angle) * placed;
    }
    return BuildGeometry(target, placed);
}

// Right and up are used as given, times Side, so their lengths and the angle between them shape
// the decal; no random spin is added.
bool Decal::PlaceOriented(Entity* target, const Vector3& position, const Vector3& normal, const Vector3& right,
                          const Vector3& up)
{
    return BuildGeometry(target,
                         FrameFromRows(right * Side(), up * Side(), ProjectionAxis(normal), position));
}

// The frame is stored and the vertices cleared before the parent check, so a decal that already
// has a parent returns true with the new frame and no triangles.
bool Decal::BuildGeometry(Entity* target, const Matrix4& placed)
{
    WorldMesh* mesh = target ? target->AsWorldMesh() : nullptr;
    if (!mesh || target->renderPass == 2)
        return false;
    frame = placed;
    vertexCount = 0;
    if (parent)
        return true;  // keeps the new frame, without geometry
    Entity::RegisterChild(target, this, true, -1);

    // Mesh-local points times the mesh matrix give world space, and the inverse frame takes them
    // into decal space; planes are carried with the transpose of that matrix.
    const Matrix4 toDecal = target->matrix * placed.Inverse();
    const Matrix4 planeMatrix = toDecal.Transposed();
    // The n row, brought into mesh space as a direction, is what each triangle normal is compared
    // with.
    Vector3 dir = TransformDirection(Row(placed, 2), target->matrix.Inverse());
    dir.Normalize();

    const bool depthLimited = type->zScale > 0.0f;
    // The side faces of the box at plus and minus 0.5 in decal x and y, then the two depth faces
    // in z; only a positive ZScale uses the depth faces, otherwise the projection reaches any
    // depth.
    const Vector4 decalPlanes[6] = {{0, 1, 0, -0.5f}, {0, -1, 0, -0.5f}, {1, 0, 0, -0.5f},
                                    {-1, 0, 0, -0.5f}, {0, 0, 1, -0.5f}, {0, 0, -1, -0.5f}};
    const int planeCount = depthLimited ? 6 : 4;
    Plane planes[6];
    for (int i = 0; i < planeCount; i++)
        planes[i] = Plane(planeMatrix.TransformVector4(decalPlanes[i]));

    // Texture coordinates are the distances to planes 0 and 2, so they vary linearly across the
    // decal; each triangle adds 3, so the count is a multiple of 3, the last triangle starts at
    // 2043 at most, and the array is never passed.
    const auto append = [&](const Vector3& p) {
        vertices[vertexCount++].Set(p, 0xFFFFFFFFu, planes[0].Distance(p), planes[2].Distance(p));
    };

    // A remainder of one or two indices past the last full triple is ignored.
    const int triangles = mesh->indices.Count() / 3;
    for (int t = 0; t < triangles; t++) {
        Vector3 corner[3];
        for (int k = 0; k < 3; k++) {
            const MeshVertex& mv = mesh->vertices[mesh->indices[3 * t + k]];
            corner[k] = Vector3(mv.x, mv.y, mv.z);
        }
        // A value of -1 or less turns the test off; with 0, every triangle whose normal makes more
        // than 90 degrees with dir is skipped.
        if (type->cullBackFaces > -1.0f) {
            Vector3 normal = Vector3::Cross(corner[1] - corner[0], corner[2] - corner[0]);
            normal.Normalize();
            if (Vector3::Dot(normal, dir) < type->cullBackFaces)
                continue;
        }
        // A triangle is dropped only when all three corners lie on the negative side of one and
        // the same plane; one crossing a plane is kept.
        bool outside = false;
        for (int i = 0; i < planeCount && !outside; i++)
            outside = planes[i].Distance(corner[0]) < 0.0f && planes[i].Distance(corner[1]) < 0.0f &&
                      planes[i].Distance(corner[2]) < 0.0f;
        if (outside)
            continue;

        // Unclipped triangles may reach past the box, with texture coordinates beyond the decal's
        // range.
        if (!type->cutTris) {
            for (const Vector3& c : corner)
                append(c);
        } else {
            ConvexPolygon polygon;
            for (const Vector3& c : corner)
                polygon.AddVertex(c);
            // Only the front part is kept after each plane; a polygon wholly behind one ends with
            // fewer than 3 vertices and adds nothing.
            for (int i = 0; i < planeCount; i++) {
                ConvexPolygon front, back;
                polygon.Split(planes[i], front, back, kSplitEpsilon);
                polygon = front;
            }
            // Fan from vertex 0: five vertices give (0, 1, 2), (0, 2, 3) and (0, 3, 4).
            for (int k = 2; k < polygon.count; k++) {
                append(polygon.vertices[0]);
                append(polygon.vertices[k - 1]);
                append(polygon.vertices[k]);
                if (vertexCount > kVertexStop)
                    break;
            }
        }
        if (vertexCount > kVertexStop)
            break;
    }

    BoxFromVertices();
    UpdateTransform(true);
    // True only when at least one triangle survived the tests.
    return vertexCount > 0;
}

void Decal::BoxFromVertices()
{
    localBox.Reset();
    for (int i = 0; i < vertexCount; i++)
        localBox.AddPoint(VertexPosition(vertices[i]));
    if (vertexCount == 0)
        localBox.AddPoint(Vector3(0.0f, 0.0f, 0.0f));
}

// Animated types age in real time, so their frames keep pace; others freeze while decals are kept
// and otherwise age by the life scale, e.g. scale 2 takes 2 s of life per second.
void Decal::Tick(float seconds)
{
    if (permanent)
        return;
    if (type->fps > 0.0f)
        life -= seconds;
    else if (!system->GetKeepDecals())
        life -= seconds * system->GetLifeScale();
    // Without a world the decal stays black but is never removed.
    if (life < 0.0f) {
        colour = 0;
        if (world)
            world->DeleteEntityDelayed(this);
    } else if (type->decayTime > life) {
        // Clamped: the byte never wraps, whatever the definition holds.
        float level = life * 255.0f / type->decayTime;
        level = level > 255.0f ? 255.0f : level;
        colour = static_cast<uint32_t>(level) * 0x01010101u;
    }
}

namespace {
constexpr int kVertexBytes = 24;
} // namespace

// ReadBody reads these fields back in the same order, so both must change together.
void Decal::WriteBody(RecordWriter& out) const
{
    out.Str(textureName);
    out.F32(decalScale);
    out.U32(colour);
    out.F32(life);
    out.U8(permanent);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            out.F32(frame(r, c));
    out.U32(static_cast<uint32_t>(vertexCount));
    for (int i = 0; i < vertexCount; i++) {
        out.Vec3(VertexPosition(vertices[i]));
        out.U32(vertices[i].color);
        out.F32(vertices[i].u);
        out.F32(vertices[i].v);
    }
}

// Fields are read into locals and stored only after every check passes, so a failed read leaves
// them as they were; vertex slots may already be overwritten while vertexCount keeps its old
// value.
bool Decal::ReadBody(RecordReader& in)
{
    String texture;
    in.Str(texture);
    const float readScale = in.F32();
    const uint32_t readColour = in.U32();
    const float readLife = in.F32();
    const uint8_t readPermanent = in.U8();
    Matrix4 readFrame;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            readFrame(r, c) = in.F32();
    const uint32_t count = in.U32();
    // The vertex list is fixed: a longer one is refused, not overrun.
    if (!in.Ok() || count > static_cast<uint32_t>(kMaxVertices) || !in.Count(count, kVertexBytes))
        return false;
    for (uint32_t i = 0; i < count; i++) {
        const Vector3 p = in.Vec3();
        const uint32_t c = in.U32();
        const float u = in.F32();
        vertices[i].Set(p, c, u, in.F32());
    }
    if (!in.Ok())
        return false;
    vertexCount = static_cast<int32_t>(count);
    decalScale = readScale;
    colour = readColour;
    life = readLife;
    permanent = readPermanent;
    frame = readFrame;
    // An empty name keeps whatever texture is held.
    if (texture.Length() > 0)
        SetTexture(texture);
    BoxFromVertices();
    return true;
}

// The creation header is written here, but LoadEntity begins at the token and does not read it
// back.
bool Decal::SaveEntity(Stream& stream)
{
    RecordWriter out(stream);
    out.U32(ENTITY_DECAL);
    out.Str(type->name);
    out.Str(name);
    out.F32(scale);
    out.U8(0);
    // The Entity section goes straight to the stream between the writer's calls, so this order is
    // part of the format.
    if (!out.U16(kTokenDecal) || !Entity::SaveEntity(stream))
        return false;
    WriteBody(out);
    return out.Ok();
}

bool Decal::LoadEntity(Stream& stream)
{
    if (!CheckToken(stream, kTokenDecal, kTokenFailDecal) || !Entity::LoadEntity(stream))
        return false;
    RecordReader in(stream);
    return ReadBody(in);
}

bool Decal::SaveState(Stream& stream) { return Entity::SaveState(stream); }

bool Decal::LoadState(Stream& stream) { return Entity::LoadState(stream); }

// No creation header or token here: the Entity record, then the body.
bool Decal::SaveSpawnParams(Stream& stream)
{
    // The Entity record carries the definition name as the file name.
    if (!Entity::SaveSpawnParams(stream))
        return false;
    RecordWriter out(stream);
    WriteBody(out);
    return out.Ok();
}

bool Decal::LoadSpawnParams(Stream& stream)
{
    if (!Entity::LoadSpawnParams(stream))
        return false;
    RecordReader in(stream);
    if (!ReadBody(in))
        return false;
    // Only this load calls UpdateTransform after the body; LoadEntity does not.
    UpdateTransform(true);
    return true;
}
