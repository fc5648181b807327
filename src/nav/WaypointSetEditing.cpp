/*
 * Editing operations on the selected waypoints: selecting, moving, scaling, duplicating, deleting,
 * reconnecting and refreshing edge lengths. Each operation that changes positions or edges ends up
 * calling DropAutomatic, directly or through AddWaypoint, RefreshEdgesOf or DeleteWaypoint, so the
 * derived set structures must be rebuilt afterwards. MoveSelected records a move-undo entry per
 * waypoint, while SelectAll and ScaleSelected empty that undo list.
 */
#include "nav/WaypointSetGraph.h"

#include "nav/NavGeometry.h"

// Deselecting reaches every waypoint, but selecting skips waypoints whose set is disabled.
void WaypointSetGraph::SelectAll(bool select)
{
    for (Waypoint& w : waypoints) {
        if (!select)
            w.selected = 0;
        else if (IsSetEnabled(w.setId))
            w.selected = 1;
    }
    moveUndo.Reset(0);
}

// Without edge arrays every waypoint counts as unconnected, so all enabled ones are selected.
// Otherwise only waypoints with no outgoing edges are added to the selection, and nothing is
// deselected.
void WaypointSetGraph::SelectUnconnected()
{
    if (!edgeLengths) {
        SelectAll(true);
        return;
    }
    for (int i = 0; i < waypoints.Count(); i++)
        if (waypoints[i].edgeCount == 0)
            SetSelected(i, true);
}

// Edge lengths are not updated here; RecalculateSelected does that. DropAutomatic runs once per
// moved waypoint.
void WaypointSetGraph::MoveSelected(const Vector3& offset)
{
    for (int i = 0; i < waypoints.Count(); i++) {
        if (!waypoints[i].selected)
            continue;
        RecordMoveUndo(i, waypoints[i].position);
        waypoints[i].position += offset;
        sortedByX = 0;
        DropAutomatic();
    }
}

// RefreshEdgesOf updates both the edges leaving each selected waypoint and the edges arriving at
// it.
void WaypointSetGraph::RecalculateSelected()
{
    for (int i = 0; i < waypoints.Count(); i++)
        if (waypoints[i].selected)
            RefreshEdgesOf(i);
}

void WaypointSetGraph::DeleteSelected()
{
    // The walk runs from the end, because deleting i shifts only later indices, and those have
    // already been visited.
    for (int i = waypoints.Count() - 1; i >= 0; i--)
        if (waypoints[i].selected)
            DeleteWaypoint(i);
}

void WaypointSetGraph::DuplicateSelected(const Vector3& offset)
{
    Array<int> copies;
    // Copies appended during the walk are visited too; they are never selected.
    for (int i = 0; i < waypoints.Count(); i++) {
        if (!waypoints[i].selected)
            continue;
        Waypoint copy;
        copy.position = waypoints[i].position + offset;
        // Each copy takes the set NewSet returns, which adds an enabled set when currentSet equals
        // the set count.
        copy.setId = uint16_t(NewSet());
        copy.blocked = 0;
        copy.selected = 0;
        copy.restricted = 0;
        copy.border = 0;
        // AddWaypoint gives each copy an empty edge slice at the end of the edge arrays, so copies
        // start unconnected.
        copies.Push(AddWaypoint(copy));
    }
    // After this only the copies are selected.
    SelectAll(false);
    for (int k : copies)
        SetSelected(k, true);
}

// Moves each selected waypoint along its offset from centre, scaled by factor; with factor 2, a
// waypoint 3 units from centre ends 6 units away. Edge lengths are left unchanged.
void WaypointSetGraph::ScaleSelected(const Vector3& centre, float factor)
{
    for (Waypoint& w : waypoints) {
        if (!w.selected)
            continue;
        w.position = centre + (w.position - centre) * factor;
        DropAutomatic();
    }
    moveUndo.Reset(0);
}

// Rebuilds the edge arrays in one pass; every decision reads the edges as
// they were before the call. A selected waypoint keeps an edge to an
// unselected one exactly when that one has an edge back; between selected
// waypoints within the distance range, connectNew makes the edges where the
// other had none and keepLinked keeps those where it had one.
void WaypointSetGraph::ConnectSelected(float minDist, float maxDist, bool connectNew, bool keepLinked)
{
    const int count = waypoints.Count();
    if (count == 0)
        return;
    Array<float> lengths;
    Array<int32_t> targets;
    Array<int32_t> firsts;
    // firsts records where each waypoint's slice starts in the new arrays. Unselected waypoints
    // copy their old edges unchanged.
    for (int i = 0; i < count; i++) {
        const Waypoint& w = waypoints[i];
        firsts.Push(lengths.Count());
        if (!w.selected) {
            for (int e = 0; e < w.edgeCount; e++) {
                lengths.Push(edgeLengths[w.firstEdge + e]);
                targets.Push(edgeTargets[w.firstEdge + e]);
            }
            continue;
        }
        for (int j = 0; j < count; j++) {
            const float d = Distance(w.position, waypoints[j].position);
            // linked reads the reverse edge j to i in the old arrays, which stay in place until
            // ReplaceEdges. For example, with connectNew false and keepLinked true, only selected
            // pairs already linked back and within range are kept.
            const bool linked = HasEdge(j, i);
            const bool add = waypoints[j].selected
                ? (connectNew || linked) && (keepLinked || !linked) && minDist <= d && d <= maxDist
                : linked;
            if (add) {
                lengths.Push(d);
                targets.Push(j);
            }
        }
    }
    const int total = lengths.Count();
    float* newLengths = nullptr;
    int32_t* newTargets = nullptr;
    if (total > 0) {
        newLengths = new float[total];
        newTargets = new int32_t[total];
        for (int e = 0; e < total; e++) {
            newLengths[e] = lengths[e];
            newTargets[e] = targets[e];
        }
    }
    ReplaceEdges(newLengths, newTargets, total);
    for (int i = 0; i < count; i++) {
        waypoints[i].firstEdge = firsts[i];
        // Counts come from consecutive starts, and the last waypoint runs to total. Example:
        // firsts {0, 2, 2} with total 5 gives counts 2, 0 and 3.
        waypoints[i].edgeCount = (i + 1 < count ? firsts[i + 1] : total) - firsts[i];
    }
    DropAutomatic();
    // Borders depend on edges, so they must be recomputed.
    bordersValid = 0;
}
