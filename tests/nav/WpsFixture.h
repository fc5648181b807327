#pragma once

// Test fixtures for the waypoint-set tests: a temporary directory, a byte
// builder for .wps files written from the file layout (never through the
// graph's own writer), and small graphs built edge by edge.

#include "fs/FsTestUtil.h"
#include "nav/WaypointSetGraph.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using NavTempDir = TempDir;

// Little-endian values appended one by one.
class WpsBytes {
public:
    WpsBytes& I32(int32_t v)
    {
        uint32_t u = uint32_t(v);
        for (int i = 0; i < 4; i++)
            bytes.push_back(char(uint8_t(u >> (8 * i))));
        return *this;
    }
    WpsBytes& F32(float f)
    {
        int32_t v;
        memcpy(&v, &f, 4);
        return I32(v);
    }
    WpsBytes& U16(uint16_t v)
    {
        bytes.push_back(char(uint8_t(v)));
        bytes.push_back(char(uint8_t(v >> 8)));
        return *this;
    }
    WpsBytes& U8(uint8_t v)
    {
        bytes.push_back(char(v));
        return *this;
    }
    // One 23-byte waypoint record.
    WpsBytes& Record(float x, float y, float z, uint16_t setBits, uint8_t flag, int32_t firstEdge, int32_t edgeCount)
    {
        return F32(x).F32(y).F32(z).U16(setBits).U8(flag).I32(firstEdge).I32(edgeCount);
    }
    WpsBytes& List(const std::vector<int>& values)
    {
        I32(int32_t(values.size()));
        for (int v : values)
            I32(v);
        return *this;
    }
    void WriteTo(const std::string& path) const
    {
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }

    std::string bytes;
};

// Adds a waypoint; a set id not in use yet is opened (enabled).
inline int AddPoint(WaypointSetGraph& graph, float x, float y, float z, int set = 0)
{
    Waypoint w{};
    w.position = Vector3(x, y, z);
    w.setId = uint16_t(set);
    if (graph.setCount < set + 1)
        graph.setCount = uint16_t(set + 1);
    while (graph.setEnabled.Count() < graph.setCount)
        graph.setEnabled.Push(1);
    return graph.AddWaypoint(w);
}

inline void Join(WaypointSetGraph& graph, int a, int b)
{
    graph.AddEdge(a, b);
    graph.AddEdge(b, a);
}

// Waypoints at x = 0 .. count-1 on a line, waypoint i in set i / perSet.
inline void AddLine(WaypointSetGraph& graph, int count, int perSet)
{
    for (int i = 0; i < count; i++)
        AddPoint(graph, float(i), 0, 0, i / perSet);
}

// AddLine with neighbours joined both ways.
inline void MakeLine(WaypointSetGraph& graph, int count, int perSet)
{
    AddLine(graph, count, perSet);
    for (int i = 0; i + 1 < count; i++)
        Join(graph, i, i + 1);
}

// Edge targets of waypoint i in slice order.
inline std::vector<int> TargetsOf(const WaypointSetGraph& graph, int i)
{
    std::vector<int> out;
    const Waypoint& w = graph.waypoints[i];
    for (int k = w.firstEdge; k < w.firstEdge + w.edgeCount; k++)
        out.push_back(graph.edgeTargets[k]);
    return out;
}
