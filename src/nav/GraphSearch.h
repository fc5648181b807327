#pragma once

#include "core/Array.h"
#include "nav/BinaryHeap.h"
#include "nav/Bitset.h"

#include <cstdint>

// The A* core that both waypoint searches share. One node per waypoint,
// written only once reached: parent (-1 for the start), g (the best length
// so far) and h (the estimate, taken once when the node is first opened).
struct GraphSearchNode {
    int32_t parent;
    float g;
    float h;
};

// Searches from start until one of the goals is closed; returns that goal,
// or -1 when none is reached or a node taken has g beyond 1.2 x bound.
// estimate (i) gives node i's h; steps (i, visit) calls visit (t, cost) for
// every neighbour t that the search may enter from i. Closed nodes are
// reopened when a shorter way to them turns up. nodes holds one entry per
// waypoint; the path runs from the goal through the parents.
template <class Estimate, class Steps>
int RunGraphSearch(Array<GraphSearchNode>& nodes, int start, const int* goals, int goalCount, float bound,
                   Estimate estimate, Steps steps)
{
    constexpr float kBoundFactor = 1.2f;
    const int n = nodes.Count();
    Bitset closed;
    Bitset open;
    closed.Create(n);
    open.Create(n);
    BinaryHeap<GraphSearchNode> heap;

    GraphSearchNode* first = &nodes[start];
    first->parent = -1;
    first->g = 0.0f;
    first->h = estimate(start);
    heap.Push(first);
    open.Set(start);

    while (heap.Count() > 0) {
        GraphSearchNode* node = heap.RemoveAt(0);
        const int i = static_cast<int>(node - nodes.Data());
        open.Reset(i);
        closed.Set(i);
        bool found = false;
        for (int k = 0; k < goalCount; k++)
            if (goals[k] == i)
                found = true;
        if (found)
            return i;
        if (node->g > kBoundFactor * bound)
            return -1;
        steps(i, [&](int t, float cost) {
            GraphSearchNode* next = &nodes[t];
            const float g = node->g + cost;
            if (!closed.Test(t) && !open.Test(t)) {
                next->parent = i;
                next->g = g;
                next->h = estimate(t);
                heap.Push(next);
                open.Set(t);
            } else if (g < next->g) {
                next->parent = i;
                next->g = g;
                closed.Reset(t);
                if (!open.Test(t)) {
                    heap.Push(next);
                    open.Set(t);
                } else {
                    heap.Remove(next);
                    heap.Push(next);
                }
            }
        });
    }
    return -1;
}
