#pragma once

#include "nav/WaypointSetGraph.h"

#include <vector>

// The indices of the selected waypoints, ascending.
inline std::vector<int> Selected(const WaypointSetGraph& graph)
{
    std::vector<int> out;
    for (int i = 0; i < graph.waypoints.Count(); i++)
        if (graph.waypoints[i].selected)
            out.push_back(i);
    return out;
}

// Opens set 1 and disables it.
inline void AddDisabledSet(WaypointSetGraph& graph)
{
    graph.currentSet = graph.setCount;
    graph.NewSet();
    graph.setEnabled[1] = 0;
}
