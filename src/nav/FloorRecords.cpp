// The floor records shared by the .fls and .flm files, through stdio.
// Layout (little-endian, no padding):
//   floor-set record:
//     i32  floor count F (a negative count holds no floors)
//     F x floor record:
//       i32        corner count N (three per triangle)
//       N x f32[3] triangle corners x, y, z
//       i32        contour count K
//       K x contour record:
//         i32        point count P
//         P x f32[3] points x, y, z, in walk order
//         u8         outer: 1 outer boundary, 0 hole (any value kept as read)
#include "nav/FloorRecords.h"

#include <cstring>

namespace {

float FloatFromBytes(const uint8_t* b)
{
    const uint32_t u = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    float f;
    memcpy(&f, &u, sizeof(f));
    return f;
}

void FloatToBytes(float f, uint8_t* b)
{
    uint32_t u;
    memcpy(&u, &f, sizeof(u));
    b[0] = uint8_t(u);
    b[1] = uint8_t(u >> 8);
    b[2] = uint8_t(u >> 16);
    b[3] = uint8_t(u >> 24);
}

} // namespace

bool ReadFloorI32(FILE* file, int32_t& value)
{
    uint8_t b[4];
    if (fread(b, sizeof(b), 1, file) != 1)
        return false;
    value = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    return true;
}

bool WriteFloorI32(FILE* file, int32_t value)
{
    const uint32_t u = uint32_t(value);
    const uint8_t b[4] = { uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24) };
    return fwrite(b, sizeof(b), 1, file) == 1;
}

bool ReadFloorPosition(FILE* file, float scale, Vector3& p)
{
    uint8_t b[12];
    if (fread(b, sizeof(b), 1, file) != 1)
        return false;
    p = Vector3(FloatFromBytes(b), FloatFromBytes(b + 4), FloatFromBytes(b + 8));
    p *= scale;
    return true;
}

bool WriteFloorPosition(FILE* file, float scale, const Vector3& p)
{
    Vector3 scaled = p;
    scaled *= scale;
    uint8_t b[12];
    FloatToBytes(scaled.x, b);
    FloatToBytes(scaled.y, b + 4);
    FloatToBytes(scaled.z, b + 8);
    return fwrite(b, sizeof(b), 1, file) == 1;
}

bool ReadLoopRecord(FILE* file, float scale, FloorLoop& loop)
{
    loop.points.Reset(0);
    int32_t count;
    if (!ReadFloorI32(file, count) || count <= 0)
        return false;
    for (int32_t i = 0; i < count; i++) {
        Vector3 p;
        if (!ReadFloorPosition(file, scale, p))
            return false;
        loop.points.Push(p);
    }
    return fread(&loop.outer, 1, 1, file) == 1;
}

bool WriteLoopRecord(FILE* file, float scale, const FloorLoop& loop)
{
    if (!WriteFloorI32(file, loop.points.Count()))
        return false;
    for (const Vector3& p : loop.points)
        if (!WriteFloorPosition(file, scale, p))
            return false;
    return fwrite(&loop.outer, 1, 1, file) == 1;
}

bool ReadCornerList(FILE* file, float scale, Array<Vector3>& vertices)
{
    int32_t corners;
    if (!ReadFloorI32(file, corners) || corners % 3 != 0)
        return false;
    for (int32_t i = 0; i < corners; i++) {
        Vector3 p;
        if (!ReadFloorPosition(file, scale, p))
            return false;
        vertices.Push(p);
    }
    return true;
}

bool WriteCornerList(FILE* file, float scale, const Array<Vector3>& vertices)
{
    if (!WriteFloorI32(file, vertices.Count()))
        return false;
    for (const Vector3& p : vertices)
        if (!WriteFloorPosition(file, scale, p))
            return false;
    return true;
}
