/*
 * Scales and mirrors each floor in place, draws each one in its ColourOf state colour only while
 * the debug line buffer exists, and reads or writes the whole set as one floor-set record.
 */
#include "nav/FloorSet.h"

#include "nav/FloorRecords.h"
#include "nav/NavLineBuffer.h"

void FloorSet::Scale(float factor)
{
    for (Floor* floor : floors)
        floor->Scale(factor);
}

void FloorSet::FlipZ()
{
    for (Floor* floor : floors)
        floor->FlipZ();
}

void FloorSet::DebugDraw() const
{
    if (!gNavLineBuffer)
        return;
    for (int i = 0; i < floors.Count(); i++)
        gNavLineBuffer->DrawFloor(*floors[i], ColourOf(i));
}

bool FloorSet::Read(FILE* file, float scale)
{
    return ReadFloorSetRecord(file, scale, *this);
}

bool FloorSet::Write(FILE* file, float scale) const
{
    return WriteFloorSetRecord(file, scale, *this);
}
