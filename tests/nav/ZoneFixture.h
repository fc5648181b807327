#pragma once

#include "nav/PathfinderZone.h"

#include <initializer_list>
#include <vector>

// A zone with waypoints at the given positions and empty sparse link
// storage (linking nothing selected only creates the storage).
inline void FillZone(PathfinderZone& zone, std::initializer_list<Vector3> positions)
{
    for (const Vector3& p : positions)
        zone.AddWaypoint(p);
    zone.SelectAll(false);
    zone.LinkSelected(0.0f, 0.0f, false, false);
}

// Links both ways.
inline void Join(PathfinderZone& zone, int a, int b)
{
    zone.AddLink(a, b);
    zone.AddLink(b, a);
}

// The targets of waypoint i in NextNeighbour order.
inline std::vector<int> Neighbours(const PathfinderZone& zone, int i)
{
    std::vector<int> out;
    int cursor = 0;
    float value;
    for (int t = zone.NextNeighbourIndex(i, cursor, value); t >= 0; t = zone.NextNeighbourIndex(i, cursor, value))
        out.push_back(t);
    return out;
}

// The stored value of the link from -> to; -1.0 when there is none.
inline float LinkValue(const PathfinderZone& zone, int from, int to)
{
    int cursor = 0;
    float value;
    for (int t = zone.NextNeighbourIndex(from, cursor, value); t >= 0; t = zone.NextNeighbourIndex(from, cursor, value))
        if (t == to)
            return value;
    return -1.0f;
}

inline std::vector<int> SelectedWaypoints(const PathfinderZone& zone)
{
    std::vector<int> out;
    for (int i = 0; i < zone.GetWaypointCount(); i++)
        if (zone.IsSelected(i))
            out.push_back(i);
    return out;
}
