// The floors file (.fls) of a waypoint-set level, read and written through
// stdio on the disk path as given (never from a pack). Layout (little-endian,
// no header, padding or trailer; bytes after the last floor are not read):
// one floor-set record as FloorRecords.cpp lays it out:
//   i32  floor count F (a negative count holds no floors)
//   F x floor record:
//     i32        corner count N (three per triangle)
//     N x f32[3] triangle corners x, y, z
//     i32        contour count K
//     K x contour record:
//       i32        point count P
//       P x f32[3] points x, y, z, in walk order
//       u8         outer: 1 outer boundary, 0 hole (any value kept as read)
// A corner count that is not a multiple of 3 or a contour without points
// fails the read: the floor tests step through whole triangles and read a
// loop's first point.
#include "nav/FloorRecords.h"
#include "nav/WaypointFloor.h"
#include "nav/WaypointFloorSet.h"

bool WaypointFloorContour::Read(FILE* file, float scale)
{
    return ReadLoopRecord(file, scale, *this);
}

bool WaypointFloorContour::Write(FILE* file, float scale) const
{
    return WriteLoopRecord(file, scale, *this);
}

bool WaypointFloor::Read(FILE* file, float scale)
{
    return ReadFloorRecord(file, scale, *this);
}

bool WaypointFloor::Write(FILE* file, float scale) const
{
    return WriteFloorRecord(file, scale, *this);
}

bool WaypointFloorSet::Read(FILE* file, float scale)
{
    return ReadFloorSetRecord(file, scale, *this);
}

bool WaypointFloorSet::Write(FILE* file, float scale) const
{
    return WriteFloorSetRecord(file, scale, *this);
}
