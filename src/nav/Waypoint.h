#pragma once

#include "core/Array.h"
#include "math/Vector3.h"

#include <cstdint>

class Stream;

// One waypoint of a waypoint-set graph. Its edges are the entries
// firstEdge .. firstEdge + edgeCount - 1 of the graph's edge arrays.
struct Waypoint {
    Vector3 position;
    uint16_t setId : 12;
    uint16_t blocked : 1;    // never entered by a search
    uint16_t selected : 1;   // editor selection
    uint16_t restricted : 1; // the only flag a file stores
    uint16_t border : 1;     // has an edge into another set
    int32_t firstEdge;
    int32_t edgeCount;

    // One 23-byte file record (layout in WaypointSetFile.cpp). Read leaves the
    // position unscaled and clears blocked, selected and border.
    bool Read(Stream& stream);
    bool Write(Stream& stream, float scale) const;
};

struct MoveUndoEntry {
    int32_t waypoint;
    Vector3 oldPosition;
};

// Per-set part of the automatic structures.
struct SetInfo {
    SetInfo() = default;
    SetInfo(const SetInfo&) = delete;
    SetInfo& operator=(const SetInfo&) = delete;
    ~SetInfo() { delete[] linkCosts; }

    Array<int> waypoints; // the set's waypoints, ascending
    Array<int> links;     // indices into the graph's setLinks
    // links.Count() squared costs, row a = from link a; FLT_MAX where a link
    // cannot reach another inside the set (and on the diagonal).
    float* linkCosts = nullptr;
    uint8_t flags = 0;
};

// A crossing between two sets: the border waypoints on both sides.
struct SetLink {
    Array<int> waypoints; // A side first, then B side
    int32_t setA;
    int32_t setB;
    Vector3 center; // midpoint of endA and endB
    float width;    // distance of endA and endB
    int32_t endA;   // the two border waypoints farthest apart
    int32_t endB;
};
