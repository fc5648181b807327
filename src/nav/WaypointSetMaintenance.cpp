/*
 * Keeps the edge arrays, set ids and border bits consistent after bulk changes. SortWaypoints
 * reorders waypoints by x and rewrites the edge slices and targets to the new indices.
 * ValidateSets splits each set into its connected groups through SplitSet, then renumbers sets so
 * ids run from 0 to setCount - 1 without holes. AddEdges and RemoveEdges rebuild the compact edge
 * arrays from batches of pairs sorted by source, and MakeEdgesTwoWay feeds AddEdges the reverse of
 * every edge.
 */
#include "nav/WaypointSetGraph.h"

#include "core/LogFile.h"
#include "nav/NavGeometry.h"

// A selection sort by x whose tie order follows the shuffled list of the
// waypoints still to place; the nearest-waypoint bisection and stored
// automatic structures depend on exactly this order. The scan starts from the
// first waypoint left, so any x (huge or NaN) is placed.
void WaypointSetGraph::SortWaypoints()
{
    if (sortedByX)
        return;
    const int n = waypoints.Count();
    if (n == 0) {
        sortedByX = 1;
        return;
    }
    // The undo list and the automatic structures hold waypoint indices that the reorder
    // invalidates.
    moveUndo.Reset(0);
    gLog.Printf("Sorting waypoints...");
    DropAutomatic();

    Array<int> remaining;
    for (int i = 0; i < n; i++)
        remaining.Push(i);
    Array<int> newIndex;
    newIndex.Add(n);
    Array<Waypoint> sorted;
    sorted.Reset(n);
    // For x = [5, 1, 3]: old 1 goes first (newIndex[1] = 0) and remaining becomes [0, 2]. Old 2
    // goes next (newIndex[2] = 1) and old 0 last (newIndex[0] = 2).
    for (int k = 0; k < n; k++) {
        int chosen = 0;
        for (int r = 1; r < remaining.Count(); r++)
            if (waypoints[remaining[r]].position.x < waypoints[remaining[chosen]].position.x)
                chosen = r;
        const int old = remaining[chosen];
        sorted.Push(waypoints[old]);
        newIndex[old] = k;
        remaining.RemoveAtSwap(chosen);
    }
    waypoints = std::move(sorted);

    // The slices are laid out again in the new waypoint order and each target is renamed through
    // newIndex; lengths are copied as they stand.
    if (edgeLengths != nullptr) {
        float* lengths = new float[edgeTotal];
        int32_t* targets = new int32_t[edgeTotal];
        int e = 0;
        for (Waypoint& w : waypoints) {
            const int first = w.firstEdge;
            w.firstEdge = e;
            for (int k = first; k < first + w.edgeCount; k++) {
                lengths[e] = edgeLengths[k];
                targets[e] = newIndex[edgeTargets[k]];
                e++;
            }
        }
        ReplaceEdges(lengths, targets, edgeTotal);
    }
    sortedByX = 1;
    gLog.Printf("sorted.\n");
}

void WaypointSetGraph::ValidateSets()
{
    gLog.Printf("Validating sets...");
    int largest = -1;
    for (const Waypoint& w : waypoints)
        if (w.setId > largest)
            largest = w.setId;
    // With no waypoints, largest stays -1 and setCount becomes 0.
    setCount = static_cast<uint16_t>(largest + 1);
    // Splitting reads and appends enable bytes: one for every id in use.
    while (setEnabled.Count() < setCount)
        setEnabled.Push(1);
    // setCount is read again on each pass, so sets that SplitSet appends are visited too.
    for (int s = 0; s < setCount; s++)
        SplitSet(static_cast<uint16_t>(s));
    if (setCount <= 1)
        return;
    Array<int> members;
    // Moves the highest used set into the lowest unused id until no id below setCount is unused.
    // For ids {0, 2, 3} with setCount 4, set 3 becomes 1 and setCount drops to 3; the next pass
    // finds no hole and stops with {0, 1, 2}.
    for (;;) {
        members.Reset(0);
        for (int s = 0; s < setCount; s++)
            members.Push(0);
        for (const Waypoint& w : waypoints)
            if (w.setId < setCount)
                members[w.setId]++;
        int h = -1;
        for (int s = setCount - 1; s >= 0; s--) {
            if (members[s] != 0) {
                h = s;
                break;
            }
        }
        // Trailing empty sets are cut first, so h is the last id and e, if found, lies below it.
        while (setEnabled.Count() > h + 1)
            setEnabled.PopBack();
        setCount = static_cast<uint16_t>(h + 1);
        if (currentSet > setCount)
            currentSet = setCount;
        int e = -1;
        for (int s = 0; s < setCount; s++) {
            if (members[s] == 0) {
                e = s;
                break;
            }
        }
        if (e < 0)
            break;
        for (Waypoint& w : waypoints)
            if (w.setId == h)
                w.setId = static_cast<uint16_t>(e);
        if (currentSet == h)
            currentSet = static_cast<uint16_t>(e);
        if (currentSet > setCount)
            currentSet = setCount;
        setEnabled[e] = setEnabled[h];
        setEnabled.PopBack();
        setCount--;
    }
    DropAutomatic();
    gLog.Printf("validated.\n");
}

void WaypointSetGraph::SplitSet(uint16_t s)
{
    Array<int> pending;
    for (int i = 0; i < waypoints.Count(); i++)
        if (waypoints[i].setId == s)
            pending.Push(i);
    bool first = true;
    bool changed = false;
    Array<int> work;
    Array<int> group;
    // Each round floods one group from the first pending waypoint, along outgoing edges that stay
    // in set s. The first group keeps id s; each later group gets a new id at the end, with its
    // own enabled byte.
    while (pending.Count() > 0) {
        if (!first)
            changed = true;
        work.Reset(0);
        group.Reset(0);
        work.Push(pending[0]);
        pending.RemoveAtSwap(0);
        while (work.Count() > 0) {
            const int w = work[0];
            const Waypoint& rec = waypoints[w];
            for (int k = rec.firstEdge; k < rec.firstEdge + rec.edgeCount; k++) {
                const int t = edgeTargets[k];
                if (waypoints[t].setId != s)
                    continue;
                const int at = pending.Find(t);
                if (at < 0)
                    continue;
                work.Push(t);
                pending.RemoveAtSwap(at);
            }
            group.Push(w);
            work.RemoveAtSwap(0);
        }
        if (!first) {
            for (int w : group)
                waypoints[w].setId = setCount;
            setCount++;
            setEnabled.Push(1);
        }
        first = false;
    }
    // New ids change which edges cross between sets, so the border bits and the automatic
    // structures are stale.
    if (changed) {
        DropAutomatic();
        bordersValid = 0;
    }
}

void WaypointSetGraph::RecalculateBorders()
{
    if (bordersValid)
        return;
    gLog.Printf("Recalculating borders...");
    for (int i = 0; i < waypoints.Count(); i++)
        UpdateBorderFlag(i);
    bordersValid = 1;
    gLog.Printf("recalculated.\n");
}

void WaypointSetGraph::UpdateBorderFlag(int i)
{
    Waypoint& w = waypoints[i];
    w.border = 0;
    if (edgeTargets == nullptr)
        return;
    for (int k = w.firstEdge; k < w.firstEdge + w.edgeCount; k++) {
        if (waypoints[edgeTargets[k]].setId != w.setId) {
            w.border = 1;
            return;
        }
    }
}

void WaypointSetGraph::MakeEdgesTwoWay()
{
    Array<int> sources;
    Array<int> targets;
    for (int i = 0; i < waypoints.Count(); i++) {
        const Waypoint& w = waypoints[i];
        for (int k = w.firstEdge; k < w.firstEdge + w.edgeCount; k++) {
            sources.Push(edgeTargets[k]);
            targets.Push(i);
        }
    }
    // Selection sort by source, first of equals taken: the pair order of
    // equal sources decides the order of the added edges.
    for (int p = 0; p < sources.Count(); p++) {
        int best = p;
        for (int q = p + 1; q < sources.Count(); q++)
            if (sources[q] < sources[best])
                best = q;
        std::swap(sources[p], sources[best]);
        std::swap(targets[p], targets[best]);
    }
    AddEdges(sources, targets);
}

void WaypointSetGraph::AddEdges(const Array<int>& sources, const Array<int>& targets)
{
    // Sources must ascend. The walk over waypoints passes through the pairs once, taking pair k
    // only while sources[k] equals the current index.
    const int pairs = sources.Count();
    if (pairs == 0)
        return;
    // Buffers are sized as if every pair were new; once duplicates are skipped, the used part of e
    // entries is copied into exact-size arrays.
    float* lengths = new float[edgeTotal + pairs];
    int32_t* newTargets = new int32_t[edgeTotal + pairs];
    int k = 0;
    int e = 0;
    for (int i = 0; i < waypoints.Count(); i++) {
        Waypoint& w = waypoints[i];
        const int first = w.firstEdge;
        const int count = w.edgeCount;
        w.firstEdge = e;
        for (int j = first; j < first + count; j++) {
            lengths[e] = edgeLengths[j];
            newTargets[e] = edgeTargets[j];
            e++;
        }
        // New edges go after the waypoint's existing ones. A pair whose target is already in the
        // old slice adds nothing, and each new length is the straight distance between the two
        // positions.
        while (k < pairs && sources[k] == i) {
            bool had = false;
            for (int j = first; j < first + count; j++)
                if (edgeTargets[j] == targets[k])
                    had = true;
            if (!had) {
                lengths[e] = Distance(w.position, waypoints[targets[k]].position);
                newTargets[e] = targets[k];
                e++;
            }
            k++;
        }
        w.edgeCount = e - w.firstEdge;
    }
    float* exactLengths = new float[e];
    int32_t* exactTargets = new int32_t[e];
    for (int j = 0; j < e; j++) {
        exactLengths[j] = lengths[j];
        exactTargets[j] = newTargets[j];
    }
    delete[] lengths;
    delete[] newTargets;
    ReplaceEdges(exactLengths, exactTargets, e);
    bordersValid = 0;
    RecalculateBorders();
    DropAutomatic();
}

void WaypointSetGraph::RemoveEdges(const Array<int>& sources, const Array<int>& targets)
{
    const int pairs = sources.Count();
    if (pairs == 0 || edgeLengths == nullptr)
        return;
    int k = 0;
    for (int i = 0; i < waypoints.Count(); i++) {
        Waypoint& w = waypoints[i];
        // Each pair removes at most one matching edge, by moving the slice's last edge into its
        // place, so the order inside the slice changes.
        while (k < pairs && sources[k] == i) {
            for (int j = w.firstEdge; j < w.firstEdge + w.edgeCount; j++) {
                if (edgeTargets[j] == targets[k]) {
                    const int last = w.firstEdge + w.edgeCount - 1;
                    edgeTargets[j] = edgeTargets[last];
                    edgeLengths[j] = edgeLengths[last];
                    w.edgeCount--;
                    break;
                }
            }
            k++;
        }
    }
    // Closes the gaps left by removed edges in place, sliding each slice down to follow the one
    // before it.
    int e = 0;
    for (Waypoint& w : waypoints) {
        const int first = w.firstEdge;
        w.firstEdge = e;
        for (int j = first; j < first + w.edgeCount; j++) {
            edgeTargets[e] = edgeTargets[j];
            edgeLengths[e] = edgeLengths[j];
            e++;
        }
    }
    // Nothing was removed, so the arrays, borders and automatic structures are left as they are.
    if (e == edgeTotal)
        return;
    float* lengths = new float[e];
    int32_t* kept = new int32_t[e];
    for (int j = 0; j < e; j++) {
        lengths[j] = edgeLengths[j];
        kept[j] = edgeTargets[j];
    }
    ReplaceEdges(lengths, kept, e);
    bordersValid = 0;
    RecalculateBorders();
    DropAutomatic();
}
