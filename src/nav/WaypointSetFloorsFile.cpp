// The graph's floors file: a .fls opened with stdio on the disk path exactly
// as given (not lower-cased, never from a pack); its records are in
// WaypointFloorFile.cpp.
#include "nav/WaypointSetGraph.h"

#include <cstdio>

bool WaypointSetGraph::LoadFloors(const char* path, float scale)
{
    if (!path || !path[0])
        return false;
    FILE* file = fopen(path, "rb");
    if (!file)
        return false;
    // A damaged file leaves no floors rather than a part of them.
    const bool ok = floors.Read(file, scale);
    if (!ok)
        floors.Clear();
    fclose(file);
    return ok;
}

bool WaypointSetGraph::SaveFloors(const char* path, float scale) const
{
    if (!path || !path[0])
        return false;
    FILE* file = fopen(path, "wb");
    if (!file)
        return false;
    const bool written = floors.Write(file, scale);
    const bool closed = fclose(file) == 0;
    return written && closed;
}
