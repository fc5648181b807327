// The floors file (.fls) of a waypoint-set level, read and written through
// stdio on the disk path as given (never from a pack). Layout (little-endian,
// no header, padding or trailer; bytes after the last floor are not read):
//   i32  floor count F (a negative count holds no floors)
//   F x floor record:
//     i32        corner count N (three per triangle)
//     N x f32[3] triangle corners x, y, z
//     i32        contour count K
//     K x contour record:
//       i32        point count P
//       P x f32[3] points x, y, z, in walk order
//       u8         outer: 1 outer boundary, 0 hole (any value kept as read)
// Every position is multiplied by the caller's scale when read, and a scaled
// copy is written. A corner count that is not a multiple of 3 or a contour
// without points fails the read: the floor tests step through whole
// triangles and read a loop's first point.
#include "nav/WaypointFloor.h"
#include "nav/WaypointFloorSet.h"

#include <cstring>

namespace {

bool ReadI32(FILE* file, int32_t& value)
{
    uint8_t b[4];
    if (fread(b, sizeof(b), 1, file) != 1)
        return false;
    value = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    return true;
}

bool WriteI32(FILE* file, int32_t value)
{
    const uint32_t u = uint32_t(value);
    const uint8_t b[4] = { uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24) };
    return fwrite(b, sizeof(b), 1, file) == 1;
}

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

bool ReadPosition(FILE* file, float scale, Vector3& p)
{
    uint8_t b[12];
    if (fread(b, sizeof(b), 1, file) != 1)
        return false;
    p = Vector3(FloatFromBytes(b), FloatFromBytes(b + 4), FloatFromBytes(b + 8));
    p *= scale;
    return true;
}

bool WritePosition(FILE* file, float scale, const Vector3& p)
{
    Vector3 scaled = p;
    scaled *= scale;
    uint8_t b[12];
    FloatToBytes(scaled.x, b);
    FloatToBytes(scaled.y, b + 4);
    FloatToBytes(scaled.z, b + 8);
    return fwrite(b, sizeof(b), 1, file) == 1;
}

} // namespace

bool WaypointFloorContour::Read(FILE* file, float scale)
{
    points.Reset(0);
    int32_t count;
    if (!ReadI32(file, count) || count <= 0)
        return false;
    for (int32_t i = 0; i < count; i++) {
        Vector3 p;
        if (!ReadPosition(file, scale, p))
            return false;
        points.Push(p);
    }
    return fread(&outer, 1, 1, file) == 1;
}

bool WaypointFloorContour::Write(FILE* file, float scale) const
{
    if (!WriteI32(file, points.Count()))
        return false;
    for (const Vector3& p : points)
        if (!WritePosition(file, scale, p))
            return false;
    return fwrite(&outer, 1, 1, file) == 1;
}

bool WaypointFloor::Read(FILE* file, float scale)
{
    Clear();
    int32_t corners;
    if (!ReadI32(file, corners) || corners % 3 != 0)
        return false;
    for (int32_t i = 0; i < corners; i++) {
        Vector3 p;
        if (!ReadPosition(file, scale, p))
            return false;
        vertices.Push(p);
    }
    int32_t contourCount;
    if (!ReadI32(file, contourCount))
        return false;
    for (int32_t i = 0; i < contourCount; i++) {
        WaypointFloorContour* contour = new WaypointFloorContour;
        if (!contour->Read(file, scale)) {
            delete contour;
            return false;
        }
        AddContour(contour);
    }
    return true;
}

bool WaypointFloor::Write(FILE* file, float scale) const
{
    if (!WriteI32(file, vertices.Count()))
        return false;
    for (const Vector3& p : vertices)
        if (!WritePosition(file, scale, p))
            return false;
    if (!WriteI32(file, contours.Count()))
        return false;
    for (const WaypointFloorContour* contour : contours)
        if (!contour->Write(file, scale))
            return false;
    return true;
}

bool WaypointFloorSet::Read(FILE* file, float scale)
{
    Clear();
    int32_t count;
    if (!ReadI32(file, count))
        return false;
    for (int32_t i = 0; i < count; i++) {
        WaypointFloor* floor = new WaypointFloor;
        floors.Push(floor);
        if (!floor->Read(file, scale)) {
            delete floor;
            floors.PopBack();
            return false;
        }
    }
    return true;
}

bool WaypointFloorSet::Write(FILE* file, float scale) const
{
    if (!WriteI32(file, floors.Count()))
        return false;
    for (const WaypointFloor* floor : floors)
        if (!floor->Write(file, scale))
            return false;
    return true;
}
