#pragma once

// Test fixtures for the zone/portal pathfinder: a World of box zones joined
// by portals, and a writer of .wpm bytes built from the file layout on its
// own (never through the Pathfinder's writer).

#include "WpsFixture.h"

#include "nav/Pathfinder.h"
#include "world/Portal.h"
#include "world/World.h"
#include "world/Zone.h"

#include <algorithm>
#include <cfloat>
#include <string>
#include <utility>
#include <vector>

// One zone record of a .wpm file: positions, sparse links in waypoint order
// with ascending targets, the zone's portals as file portal numbers and the
// k x k crossing costs.
struct WpmZone {
    std::vector<Vector3> positions;
    std::vector<std::pair<int, int>> links; // directed, any order
    std::vector<uint32_t> restrictedWords;
    std::vector<int> portals;
    std::vector<float> costs;          // k x k, FLT_MAX on the diagonal when empty
    std::vector<uint32_t> pairWords;   // written only with restricted words
    bool hasLinks = true;

    // Links both ways between consecutive waypoints a..b.
    WpmZone& Chain(int a, int b)
    {
        for (int i = a; i < b; i++) {
            links.push_back({i, i + 1});
            links.push_back({i + 1, i});
        }
        return *this;
    }
};

struct WpmPortal {
    std::vector<std::vector<int>> rows; // one row per slot
    uint8_t wide = 0;
};

inline void WriteWpmZone(WpsBytes& b, const WpmZone& z)
{
    const int n = int(z.positions.size());
    b.I32(n);
    for (const Vector3& p : z.positions)
        b.F32(p.x).F32(p.y).F32(p.z);
    b.I32(int32_t(z.restrictedWords.size()));
    for (uint32_t w : z.restrictedWords)
        b.I32(int32_t(w));
    b.U8(z.hasLinks ? 1 : 0);
    if (z.hasLinks) {
        std::vector<std::vector<int>> lists(static_cast<size_t>(n));
        for (auto [from, to] : z.links)
            lists[size_t(from)].push_back(to);
        std::vector<int> targets, first, count;
        for (auto& list : lists) {
            std::sort(list.begin(), list.end());
            first.push_back(int(targets.size()));
            count.push_back(int(list.size()));
            targets.insert(targets.end(), list.begin(), list.end());
        }
        b.I32(int32_t(targets.size()));
        for (size_t i = 0; i < targets.size(); i++)
            b.F32(1.0f); // values only mark links
        for (int t : targets)
            b.I32(t);
        for (int f : first)
            b.I32(f);
        for (int c : count)
            b.I32(c);
    }
    const int k = int(z.portals.size());
    b.U8(k != 0 ? 1 : 0);
    b.I32(k);
    for (int p : z.portals)
        b.I32(p);
    if (k != 0) {
        std::vector<float> costs = z.costs;
        if (costs.empty())
            costs.assign(size_t(k * k), FLT_MAX);
        for (float c : costs)
            b.F32(c);
        b.I32(int32_t(z.pairWords.size()));
        if (!z.restrictedWords.empty())
            for (uint32_t w : z.pairWords)
                b.I32(int32_t(w));
    }
}

inline void WriteWpmPortal(WpsBytes& b, const WpmPortal& p)
{
    const int points = p.rows.empty() ? 0 : int(p.rows[0].size());
    b.I32(points);
    for (const auto& row : p.rows)
        for (int w : row)
            b.I32(w);
    b.U8(p.wide);
}

inline void WriteWpmName(WpsBytes& b, const std::string& name)
{
    b.I32(int32_t(name.size() + 1));
    for (char c : name)
        b.U8(uint8_t(c));
    b.U8(0);
}

// The plain form: counts, then the records.
inline WpsBytes PlainWpm(const std::vector<WpmZone>& zones, const std::vector<WpmPortal>& portals)
{
    WpsBytes b;
    b.I32(int32_t(zones.size())).I32(int32_t(portals.size()));
    for (const WpmZone& z : zones)
        WriteWpmZone(b, z);
    for (const WpmPortal& p : portals)
        WriteWpmPortal(b, p);
    return b;
}

// The named form: the marker pair, counts, names, then the records.
inline WpsBytes NamedWpm(const std::vector<std::string>& zoneNames, const std::vector<WpmZone>& zones,
    const std::vector<std::string>& portalNames, const std::vector<WpmPortal>& portals)
{
    WpsBytes b;
    b.I32(-1).I32(-1).I32(int32_t(zones.size())).I32(int32_t(portals.size()));
    for (const std::string& name : zoneNames)
        WriteWpmName(b, name);
    for (const std::string& name : portalNames)
        WriteWpmName(b, name);
    for (const WpmZone& z : zones)
        WriteWpmZone(b, z);
    for (const WpmPortal& p : portals)
        WriteWpmPortal(b, p);
    return b;
}

// Box zones along x, [10 i, 10 (i + 1)] x [0, 10] x [0, 10], and a doorway
// portal on the face between each two neighbours (box x = 10 i, y 0..3,
// z 4..6), its zone list the two zones in ascending order.
class ZoneWorld {
public:
    explicit ZoneWorld(const std::vector<std::string>& names, int doors = -1)
    {
        for (size_t i = 0; i < names.size(); i++) {
            auto* zone = new Zone();
            zone->name = String(names[i].c_str());
            zone->box = AABB(Vector3(10.0f * float(i), 0, 0), Vector3(10.0f * float(i + 1), 10, 10));
            zone->index = world.zones.Push(zone);
        }
        const int count = doors < 0 ? int(names.size()) - 1 : doors;
        for (int i = 0; i < count; i++)
            AddDoor("door" + std::to_string(i), i, i + 1);
    }
    ~ZoneWorld() { world.Release(); }

    Portal* AddDoor(const std::string& name, int zoneA, int zoneB)
    {
        auto* portal = new Portal();
        portal->name = String(name.c_str());
        const float x = 10.0f * float(zoneB);
        portal->box = AABB(Vector3(x, 0, 4), Vector3(x, 3, 6));
        portal->zoneIndices.Push(zoneA);
        portal->zoneIndices.Push(zoneB);
        world.portals.Push(portal);
        return portal;
    }

    World world;
};

// A temporary .wpm file loaded into a Pathfinder of the World.
inline bool LoadWpm(Pathfinder& pathfinder, const WpsBytes& bytes, bool skipPortals = false, float scale = 1.0f)
{
    NavTempDir dir;
    const std::string path = dir / "level.wpm";
    bytes.WriteTo(path);
    return pathfinder.Load(path.c_str(), scale, skipPortals);
}

// Two zones "a" and "b" joined by door0: a0 (2,0,5) - a1 (6,0,5) - a2
// (10,0,5) in a, b0 (10,0,5) - b1 (14,0,5) - b2 (18,0,5) and an unlinked b3
// (18,0,9) in b; the door's point is a2 / b0.
inline std::vector<WpmZone> TwoZones()
{
    WpmZone a, b;
    a.positions = {Vector3(2, 0, 5), Vector3(6, 0, 5), Vector3(10, 0, 5)};
    a.Chain(0, 2);
    a.portals = {0};
    b.positions = {Vector3(10, 0, 5), Vector3(14, 0, 5), Vector3(18, 0, 5), Vector3(18, 0, 9)};
    b.Chain(0, 2);
    b.portals = {0};
    return {a, b};
}

inline WpmPortal Door(std::vector<std::vector<int>> rows, uint8_t wide = 0)
{
    WpmPortal p;
    p.rows = std::move(rows);
    p.wide = wide;
    return p;
}
