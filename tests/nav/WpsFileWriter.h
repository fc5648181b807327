#pragma once

// Whole navigation files of small fixture levels, written byte by byte from
// their layouts (little-endian), for tests that load them through a level.
//
// Waypoint-set file (.wps):
//   i32 waypoint count N
//   N x { f32 x, y, z; u16 set id (bits 0-11); u8 flags; i32 first edge;
//         i32 edge count }
//   i32 edge count E; E x f32 edge length; E x i32 edge target
//   u8 automatic part present (0 here: the first search builds it)
// Floors file (.fls):
//   i32 floor count; per floor: i32 corner count, corners (3 x f32), i32
//   contour count; per contour: i32 point count, points (3 x f32), u8 outer

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

struct FixtureWaypoint {
    float x, y, z;
    uint16_t set;
};

class NavFileBytes {
public:
    NavFileBytes& U8(uint8_t v)
    {
        bytes.push_back(char(v));
        return *this;
    }
    NavFileBytes& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    NavFileBytes& I32(int32_t v)
    {
        const uint32_t u = uint32_t(v);
        return U8(uint8_t(u)).U8(uint8_t(u >> 8)).U8(uint8_t(u >> 16)).U8(uint8_t(u >> 24));
    }
    NavFileBytes& F32(float f)
    {
        int32_t v;
        memcpy(&v, &f, 4);
        return I32(v);
    }
    NavFileBytes& Point(float x, float y, float z) { return F32(x).F32(y).F32(z); }

    std::string bytes;
};

// The waypoints with the edges of each pair written both ways, each with its
// straight-line length, in waypoint order.
inline std::string WpsFileBytes(const std::vector<FixtureWaypoint>& points,
                                const std::vector<std::pair<int, int>>& pairs)
{
    std::vector<std::vector<int>> targets(points.size());
    for (auto [a, b] : pairs) {
        targets[size_t(a)].push_back(b);
        targets[size_t(b)].push_back(a);
    }
    NavFileBytes w;
    w.I32(int32_t(points.size()));
    int32_t first = 0;
    for (size_t i = 0; i < points.size(); i++) {
        w.Point(points[i].x, points[i].y, points[i].z).U16(points[i].set).U8(0);
        w.I32(first).I32(int32_t(targets[i].size()));
        first += int32_t(targets[i].size());
    }
    w.I32(first);
    for (size_t i = 0; i < points.size(); i++) {
        for (int t : targets[i]) {
            const FixtureWaypoint& a = points[i];
            const FixtureWaypoint& b = points[size_t(t)];
            const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
            w.F32(std::sqrt(dx * dx + dy * dy + dz * dz));
        }
    }
    for (const auto& list : targets) {
        for (int t : list)
            w.I32(t);
    }
    w.U8(0);
    return w.bytes;
}

// One floor of one triangle at height 0 with one outer contour of its corners.
inline std::string OneFloorFileBytes()
{
    NavFileBytes w;
    w.I32(1).I32(3).Point(0, 0, 0).Point(4, 0, 0).Point(0, 0, 4);
    w.I32(1).I32(3).Point(0, 0, 0).Point(4, 0, 0).Point(0, 0, 4).U8(1);
    return w.bytes;
}
