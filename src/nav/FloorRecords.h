#pragma once

#include "nav/FloorList.h"
#include "nav/FloorLoop.h"
#include "nav/FloorShape.h"

#include <cstdint>
#include <cstdio>

// The records that both floor files (.fls and the zone records of .flm)
// hold for a floor set, a floor and a contour; layout in FloorRecords.cpp.
// Every position is multiplied by the caller's scale when read, and a scaled
// copy is written. Reads and writes go through stdio and stop at the first
// short read or failed write.

bool ReadFloorI32(FILE* file, int32_t& value);
bool WriteFloorI32(FILE* file, int32_t value);
bool ReadFloorPosition(FILE* file, float scale, Vector3& p);
bool WriteFloorPosition(FILE* file, float scale, const Vector3& p);

// A contour record; a loop without points fails (the crossing test reads the
// first point).
bool ReadLoopRecord(FILE* file, float scale, FloorLoop& loop);
bool WriteLoopRecord(FILE* file, float scale, const FloorLoop& loop);

// The corners of a floor record; a count that is not a multiple of 3 fails
// (the floor tests step through whole triangles).
bool ReadCornerList(FILE* file, float scale, Array<Vector3>& vertices);
bool WriteCornerList(FILE* file, float scale, const Array<Vector3>& vertices);

// A floor record: Clear, then its corners and contours. A contour that fails
// is not kept.
template <class ContourT>
bool ReadFloorRecord(FILE* file, float scale, FloorShape<ContourT>& floor)
{
    floor.Clear();
    if (!ReadCornerList(file, scale, floor.vertices))
        return false;
    int32_t contourCount;
    if (!ReadFloorI32(file, contourCount))
        return false;
    for (int32_t i = 0; i < contourCount; i++) {
        ContourT* contour = new ContourT;
        if (!ReadLoopRecord(file, scale, *contour)) {
            delete contour;
            return false;
        }
        floor.AddContour(contour);
    }
    return true;
}

template <class ContourT>
bool WriteFloorRecord(FILE* file, float scale, const FloorShape<ContourT>& floor)
{
    if (!WriteCornerList(file, scale, floor.vertices) || !WriteFloorI32(file, floor.contours.Count()))
        return false;
    for (const ContourT* contour : floor.contours)
        if (!WriteLoopRecord(file, scale, *contour))
            return false;
    return true;
}

// A floor-set record: Clear (the selection stays), then its floors. The
// floor that fails is not kept; those before it are. A negative count holds
// no floors.
template <class FloorT>
bool ReadFloorSetRecord(FILE* file, float scale, FloorList<FloorT>& set)
{
    set.Clear();
    int32_t count;
    if (!ReadFloorI32(file, count))
        return false;
    for (int32_t i = 0; i < count; i++) {
        FloorT* floor = new FloorT;
        if (!ReadFloorRecord(file, scale, *floor)) {
            delete floor;
            return false;
        }
        set.AddFloor(floor);
    }
    return true;
}

template <class FloorT>
bool WriteFloorSetRecord(FILE* file, float scale, const FloorList<FloorT>& set)
{
    if (!WriteFloorI32(file, set.floors.Count()))
        return false;
    for (const FloorT* floor : set.floors)
        if (!WriteFloorRecord(file, scale, *floor))
            return false;
    return true;
}
