// Trail save section, little-endian, after the creation header (u32 type 10,
// String definition name, String entity name, f32 scale, u8 0):
//   u16 token 24197, the Entity section,
//   String texture name (u32 count with the NUL, then the bytes),
//   f32 x3 position, f32 scale, u32 colour, f32 total, u8 flag (0),
//   u32 capacity, points per step, head, tail,
//   n = max(points per step, 2): u32 x n joints, f32 x3n current points,
//   f32 x3n last points,
//   then each step from tail up to head (wrapping): f32 length, f32 x3n points.
// The state record is the Entity's with the size 54 (60 with a parent),
// followed by u32 points per step.
#include "render/effects/Trail.h"

#include "core/SaveToken.h"
#include "core/Stream.h"
#include "fs/MemFile.h"
#include "render/effects/TrailType.h"
#include "render/materials/MaterialSystem.h"
#include "world/RecordReader.h"
#include "world/RecordWriter.h"
#include "world/WorldRender.h"

#include <cstdio>

void Trail::SetTexture(const String& name)
{
    textureName = name;
    MaterialSystem* materials = HostMaterialSystem();
    if (!materials)
        return;
    if (texture)
        materials->ReleaseTexture(texture, false);
    texture = materials->LoadTexture(String("Trails/") + name, 0, 0);
}

bool Trail::WriteBody(Stream& stream)
{
    RecordWriter out(stream);
    out.Str(textureName);
    out.Vec3(position);
    out.F32(trailScale);
    out.U32(colour);
    out.F32(total);
    out.U8(0);
    out.U32(static_cast<uint32_t>(capacity));
    out.U32(static_cast<uint32_t>(pointsPerStep));
    out.U32(static_cast<uint32_t>(head));
    out.U32(static_cast<uint32_t>(tail));
    const int n = StepWidth();
    for (int i = 0; i < n; i++)
        out.U32(static_cast<uint32_t>(joints[i]));
    for (int i = 0; i < n; i++)
        out.Vec3(currentPoints[i]);
    for (int i = 0; i < n; i++)
        out.Vec3(lastPoints[i]);
    if (points) {
        for (int32_t i = tail; i != head; i = (i + 1) % capacity) {
            out.F32(lengths[i]);
            for (int j = 0; j < n; j++)
                out.Vec3(Step(i)[j]);
        }
    }
    return out.Ok();
}

bool Trail::ReadBody(Stream& stream)
{
    RecordReader in(stream);
    String texName("");
    in.Str(texName);
    const Vector3 offset = in.Vec3();
    const float s = in.F32();
    const uint32_t c = in.U32();
    const float t = in.F32();
    in.U8();
    const uint32_t cap = in.U32();
    const uint32_t perStep = in.U32();
    const uint32_t h = in.U32();
    const uint32_t tl = in.U32();
    // Counts come from the file: bound them before they size anything.
    if (!in.Ok() || cap < 1 || cap > kRingSteps || perStep > kMaxPoints || h >= cap || tl >= cap)
        return false;
    const int n = perStep > 2 ? static_cast<int>(perStep) : 2;
    int32_t readJoints[kMaxPoints] = {};
    Vector3 readCurrent[kMaxPoints];
    Vector3 readLast[kMaxPoints];
    for (int i = 0; i < n; i++)
        readJoints[i] = in.I32();
    for (int i = 0; i < n; i++)
        readCurrent[i] = in.Vec3();
    for (int i = 0; i < n; i++)
        readLast[i] = in.Vec3();
    const int32_t steps = static_cast<int32_t>((h - tl + cap) % cap);
    if (!in.Ok() || !in.Count(static_cast<uint32_t>(steps), 4 + 12 * static_cast<int64_t>(n)))
        return false;

    if (texName.Length() > 0)
        SetTexture(texName);
    position = offset;
    trailScale = s;
    colour = c;
    total = t;
    capacity = static_cast<int32_t>(cap);
    pointsPerStep = static_cast<int32_t>(perStep);
    head = static_cast<int32_t>(h);
    tail = static_cast<int32_t>(tl);
    for (int i = 0; i < n; i++) {
        joints[i] = readJoints[i];
        currentPoints[i] = readCurrent[i];
        lastPoints[i] = readLast[i];
    }
    Allocate(capacity, n);
    for (int32_t i = tail; i != head; i = (i + 1) % capacity) {
        lengths[i] = in.F32();
        for (int j = 0; j < n; j++)
            points[i * n + j] = in.Vec3();
    }
    return in.Ok();
}

bool Trail::SaveEntity(Stream& stream)
{
    RecordWriter out(stream);
    out.U32(ENTITY_TRAIL);
    out.Str(trailType->name);
    out.Str(name);
    out.F32(scale);
    out.U8(0);
    if (!out.U16(kSaveToken))
        return false;
    if (!Entity::SaveEntity(stream))
        return false;
    return WriteBody(stream);
}

bool Trail::LoadEntity(Stream& stream)
{
    if (!CheckToken(stream, kSaveToken, kTokenFailTrail))
        return false;
    if (!Entity::LoadEntity(stream))
        return false;
    return ReadBody(stream);
}

bool Trail::SaveSpawnParams(Stream& stream)
{
    return Entity::SaveSpawnParams(stream) && WriteBody(stream);
}

bool Trail::LoadSpawnParams(Stream& stream)
{
    return Entity::LoadSpawnParams(stream) && ReadBody(stream);
}

bool Trail::SaveState(Stream& stream)
{
    // The Entity record (at most 60 bytes) goes through a scratch buffer so
    // that its size field can carry this record's size.
    uint8_t record[64] = {};
    MemFile scratch;
    scratch.Attach(record, 0, false, sizeof(record));
    if (!Entity::SaveState(scratch))
        return false;
    const int length = scratch.Tell();
    const int32_t size = parent ? 60 : 54;
    RecordWriter sizeField(scratch);
    scratch.Seek(0, SEEK_SET);
    sizeField.I32(size);
    RecordWriter out(stream);
    out.Bytes(record, length);
    out.U32(static_cast<uint32_t>(pointsPerStep));
    return out.Ok();
}

bool Trail::LoadState(Stream& stream)
{
    if (!Entity::LoadState(stream))
        return false;
    RecordReader in(stream);
    const uint32_t perStep = in.U32();
    if (!in.Ok() || perStep > kMaxPoints)
        return false;
    const int32_t oldWidth = StepWidth();
    pointsPerStep = static_cast<int32_t>(perStep);
    // The ring's steps are as wide as the old count; a new width starts the
    // ring again, empty, rather than reading steps past its end.
    if (points && StepWidth() != oldWidth) {
        Allocate(capacity, StepWidth());
        head = tail = 0;
    }
    return true;
}
