// Save-stream section of the graph's script path slots, little-endian:
//   u32 slot count n
//   n x { u8 present (1 a path follows, 0 a free slot),
//         when present: the path's own section (WaypointGPath2.cpp) }
// Loading rebuilds the free-slot list from the free slots, in slot order.
#include "nav/WaypointSetGraph.h"

#include "core/StreamValue.h"
#include "nav/WaypointGPath2.h"

bool WaypointSetGraph::SavePaths(Stream& stream)
{
    WriteValue(stream, uint32_t(paths.Count()));
    for (WaypointGPath2* path : paths) {
        WriteValue(stream, uint8_t(path ? 1 : 0));
        if (path && !path->Save(stream))
            return false;
    }
    return true;
}

bool WaypointSetGraph::LoadPaths(Stream& stream)
{
    // The table is replaced whole; the paths it held go with it.
    paths.DeleteAll();
    paths.Reset(0);
    freePathSlots.Reset(0);
    uint32_t count;
    if (!ReadU32(stream, count))
        return false;
    for (uint32_t k = 0; k < count; k++) {
        uint8_t present;
        if (stream.Read(&present, 1) != 1)
            return false;
        if (!present) {
            paths.Push(nullptr);
            freePathSlots.Push(int(k));
            continue;
        }
        WaypointGPath2* path = new WaypointGPath2;
        path->SetGraph(this);
        if (!path->Load(stream)) {
            delete path;
            return false;
        }
        paths.Push(path);
    }
    return true;
}
