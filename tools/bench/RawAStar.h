#pragma once

// The raw reference for the navigation searches: a plain A* with
// std::priority_queue (lazy deletion instead of decrease-key) over a graph
// copied into flat arrays, with the same estimate as the engine's searches
// (1.1 times the straight distance to the goal) and the same rule that a
// closed node is opened again when a shorter way to it turns up.

#include <cmath>
#include <cstdint>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

struct RawGraph {
    std::vector<float> x, y, z;    // node positions
    std::vector<int32_t> first;    // node i's edges: first[i] .. first[i + 1] - 1
    std::vector<int32_t> target;
    std::vector<float> cost;

    int NodeCount() const { return static_cast<int>(x.size()); }
    float Distance(int a, int b) const
    {
        const float dx = x[a] - x[b], dy = y[a] - y[b], dz = z[a] - z[b];
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
};

// Builds a RawGraph from positions and a neighbour walk: each (i) calls
// visit (t, cost) for every edge from i.
template <class Position, class Edges>
RawGraph MakeRawGraph(int n, Position position, Edges edges)
{
    RawGraph g;
    for (int i = 0; i < n; i++) {
        const auto p = position(i);
        g.x.push_back(p.x);
        g.y.push_back(p.y);
        g.z.push_back(p.z);
        g.first.push_back(static_cast<int32_t>(g.target.size()));
        edges(i, [&](int t, float c) {
            g.target.push_back(t);
            g.cost.push_back(c);
        });
    }
    g.first.push_back(static_cast<int32_t>(g.target.size()));
    return g;
}

// Length of the way found from start to goal; -1 for none. expanded counts
// the nodes taken from the queue.
inline float RawAStar(const RawGraph& g, int start, int goal, int& expanded)
{
    const int n = g.NodeCount();
    std::vector<float> best(static_cast<size_t>(n), INFINITY);
    std::vector<int32_t> parent(static_cast<size_t>(n), -1);
    using Entry = std::pair<float, int>; // (g + h, node)
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    best[static_cast<size_t>(start)] = 0.0f;
    open.push({1.1f * g.Distance(start, goal), start});
    expanded = 0;
    while (!open.empty()) {
        const auto [key, i] = open.top();
        open.pop();
        const float gi = best[static_cast<size_t>(i)];
        if (key > gi + 1.1f * g.Distance(i, goal))
            continue; // a stale entry
        expanded++;
        if (i == goal)
            return gi;
        for (int k = g.first[static_cast<size_t>(i)]; k < g.first[static_cast<size_t>(i) + 1]; k++) {
            const int t = g.target[static_cast<size_t>(k)];
            const float next = gi + g.cost[static_cast<size_t>(k)];
            if (next < best[static_cast<size_t>(t)]) {
                best[static_cast<size_t>(t)] = next;
                parent[static_cast<size_t>(t)] = i;
                open.push({next + 1.1f * g.Distance(t, goal), t});
            }
        }
    }
    return -1.0f;
}
