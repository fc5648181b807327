/*
 * Contour and floor methods built on their bases: the inside test and the orientation use the
 * loop's crossing count and turn sum, and file records go to FloorRecords.
 */
#include "nav/Floor.h"

#include "nav/FloorRecords.h"

bool FloorContour::ContainsPoint(const Vector3& p) const
{
    const bool odd = (CountCrossings(p) & 1) != 0;
    return odd == (outer != 0);
}

void FloorContour::ComputeOuter()
{
    if (points.Count() < 3)
        return;
    // A positive sum marks an outer boundary; zero or negative marks a hole.
    outer = TurnSum() > 0.0f ? 1 : 0;
}

bool FloorContour::Read(FILE* file, float scale)
{
    return ReadLoopRecord(file, scale, *this);
}

bool FloorContour::Write(FILE* file, float scale) const
{
    return WriteLoopRecord(file, scale, *this);
}

void Floor::SamplePoints(float step, Array<Vector3>& out) const
{
    WalkGrid(step, [&](Vector3 q) {
        if (ProjectPoint(q))
            out.Push(q);
    });
}

bool Floor::Read(FILE* file, float scale)
{
    return ReadFloorRecord(file, scale, *this);
}

bool Floor::Write(FILE* file, float scale) const
{
    return WriteFloorRecord(file, scale, *this);
}
