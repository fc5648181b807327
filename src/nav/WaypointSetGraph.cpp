/*
 * Core storage of the waypoint-set graph. Waypoints live in an array, and edges live in two
 * parallel arrays of lengths and targets, where each waypoint owns the slice from firstEdge for
 * edgeCount entries, laid out in waypoint order. Adding or removing edges allocates fresh arrays,
 * hands them to ReplaceEdges, and shifts later waypoints' firstEdge to keep the slices contiguous.
 * Edits call DropAutomatic and clear sortedByX or bordersValid. The graph also tracks bound paths,
 * and it empties and unbinds them because they hold pointers into its data.
 */
#include "nav/WaypointSetGraph.h"

#include "nav/NavGeometry.h"
#include "nav/WaypointGPath2.h"

#include <cstring>

WaypointSetGraph::WaypointSetGraph()
{
    // A fresh graph starts with one enabled set, set 0.
    setEnabled.Push(1);
    selectedColour.SetPacked(0x00FF00);
    chosenSetColour.SetPacked(0xFF0000);
    disabledColour.SetPacked(0x404040);
    borderColour.SetPacked(0xFFFF00);
    const uint32_t defaults[6] = { 0xFFFFFF, 0x0000FF, 0x00FFFF, 0xFF00FF, 0xFFFFFF, 0x0000FF };
    for (int i = 0; i < 6; i++)
        setColours[i].SetPacked(defaults[i]);
    ReadColours();
}

WaypointSetGraph::~WaypointSetGraph()
{
    // The script path table is the graph's own and goes with it; other
    // paths outlive the graph (their owners delete them): leave them empty
    // and unbound.
    paths.DeleteAll();
    EmptyLivePaths();
    // SetGraph(nullptr) calls UnbindPath, which removes the entry, so this loop shrinks the list
    // until it is empty; a range-for over it would be invalidated.
    while (livePaths.Count() > 0)
        livePaths[livePaths.Count() - 1]->SetGraph(nullptr);
    setLinks.DeleteAll();
    FreeEdges();
}

void WaypointSetGraph::BindPath(WaypointGPath2* path)
{
    // PushUnique keeps a path listed once, however often it binds.
    livePaths.PushUnique(path);
}

void WaypointSetGraph::UnbindPath(WaypointGPath2* path)
{
    // A path that is not bound is ignored.
    const int i = livePaths.Find(path);
    if (i >= 0)
        livePaths.RemoveAtSwap(i);
}

void WaypointSetGraph::EmptyLivePaths()
{
    for (WaypointGPath2* path : livePaths)
        path->Clear();
}

void WaypointSetGraph::FreeEdges()
{
    delete[] edgeLengths;
    delete[] edgeTargets;
    edgeLengths = nullptr;
    edgeTargets = nullptr;
}

// Takes ownership of both arrays and frees the old ones. Callers allocate with new[] because
// FreeEdges uses delete[].
void WaypointSetGraph::ReplaceEdges(float* lengths, int32_t* targets, int total)
{
    FreeEdges();
    edgeLengths = lengths;
    edgeTargets = targets;
    edgeTotal = total;
}

int WaypointSetGraph::AddWaypoint(Waypoint& w)
{
    // The new waypoint is appended last, so an empty slice at the current end of the edge arrays
    // keeps the layout contiguous.
    w.firstEdge = edgeTotal;
    w.edgeCount = 0;
    const int i = waypoints.Push(w);
    sortedByX = 0;
    DropAutomatic();
    return i;
}

void WaypointSetGraph::SetPos(int i, const Vector3& p, bool refresh)
{
    waypoints[i].position = p;
    if (refresh)
        RefreshEdgesOf(i);
    sortedByX = 0;
    DropAutomatic();
}

// Updates the edges leaving i, then scans every other waypoint's slice to update the edges
// arriving at i.
void WaypointSetGraph::RefreshEdgesOf(int i)
{
    if (edgeLengths == nullptr)
        return;
    const Waypoint& w = waypoints[i];
    for (int k = w.firstEdge; k < w.firstEdge + w.edgeCount; k++)
        edgeLengths[k] = Distance(w.position, waypoints[edgeTargets[k]].position);
    for (int j = 0; j < waypoints.Count(); j++) {
        if (j == i)
            continue;
        const Waypoint& o = waypoints[j];
        for (int k = o.firstEdge; k < o.firstEdge + o.edgeCount; k++)
            if (edgeTargets[k] == i)
                edgeLengths[k] = Distance(o.position, w.position);
    }
    DropAutomatic();
}

void WaypointSetGraph::RefreshAllEdgeLengths()
{
    if (edgeLengths == nullptr)
        return;
    for (const Waypoint& w : waypoints)
        for (int k = w.firstEdge; k < w.firstEdge + w.edgeCount; k++)
            edgeLengths[k] = Distance(w.position, waypoints[edgeTargets[k]].position);
    DropAutomatic();
}

bool WaypointSetGraph::HasEdge(int from, int to) const
{
    if (edgeLengths == nullptr)
        return false;
    const Waypoint& w = waypoints[from];
    for (int k = w.firstEdge; k < w.firstEdge + w.edgeCount; k++)
        if (edgeTargets[k] == to)
            return true;
    return false;
}

// Inserts the edge at the end of from's slice, copies everything else shifted by one, and raises
// every later waypoint's firstEdge by one. Example: with slices 0..2 and 2..3, an edge added to
// waypoint 0 lands at index 2, and waypoint 1 then starts at 3. Out-of-range indices and an
// existing edge are ignored.
void WaypointSetGraph::AddEdge(int from, int to)
{
    const int n = waypoints.Count();
    if (from < 0 || to < 0 || from >= n || to >= n || HasEdge(from, to))
        return;
    Waypoint& f = waypoints[from];
    const int at = f.firstEdge + f.edgeCount;
    float* lengths = new float[edgeTotal + 1];
    int32_t* targets = new int32_t[edgeTotal + 1];
    for (int k = 0; k < at; k++) {
        lengths[k] = edgeLengths[k];
        targets[k] = edgeTargets[k];
    }
    lengths[at] = Distance(f.position, waypoints[to].position);
    targets[at] = to;
    for (int k = at; k < edgeTotal; k++) {
        lengths[k + 1] = edgeLengths[k];
        targets[k + 1] = edgeTargets[k];
    }
    ReplaceEdges(lengths, targets, edgeTotal + 1);
    f.edgeCount++;
    for (int j = from + 1; j < n; j++)
        waypoints[j].firstEdge++;
    UpdateBorderFlag(from);
    UpdateBorderFlag(to);
    DropAutomatic();
}

// Does nothing when from has no edge to to; otherwise only the first matching edge is removed.
void WaypointSetGraph::RemoveEdge(int from, int to)
{
    if (waypoints.Count() == 0 || edgeLengths == nullptr)
        return;
    Waypoint& f = waypoints[from];
    int at = -1;
    for (int k = f.firstEdge; k < f.firstEdge + f.edgeCount; k++) {
        if (edgeTargets[k] == to) {
            at = k;
            break;
        }
    }
    if (at < 0)
        return;
    float* lengths = new float[edgeTotal - 1];
    int32_t* targets = new int32_t[edgeTotal - 1];
    for (int k = 0, o = 0; k < edgeTotal; k++) {
        if (k == at)
            continue;
        lengths[o] = edgeLengths[k];
        targets[o] = edgeTargets[k];
        o++;
    }
    ReplaceEdges(lengths, targets, edgeTotal - 1);
    f.edgeCount--;
    // Every later slice starts one entry earlier once the edge is gone.
    for (int j = from + 1; j < waypoints.Count(); j++)
        waypoints[j].firstEdge--;
    DropAutomatic();
    UpdateBorderFlag(from);
    UpdateBorderFlag(to);
}

void WaypointSetGraph::RemoveRecord(int i)
{
    waypoints.RemoveAt(i);
}

void WaypointSetGraph::DeleteWaypoint(int i)
{
    // The move-undo entry and the selection are dropped while i still names the doomed waypoint.
    ForgetMoveUndo(i);
    SetSelected(i, false);
    const int n = waypoints.Count();
    if (edgeLengths != nullptr) {
        const Waypoint& dead = waypoints[i];
        // Counts the survivors first: every edge out of i and every edge into i goes. Example: 10
        // edges with 2 out of i and 3 into it leave 5.
        int remaining = edgeTotal - dead.edgeCount;
        for (int j = 0; j < n; j++) {
            if (j == i)
                continue;
            const Waypoint& o = waypoints[j];
            for (int k = o.firstEdge; k < o.firstEdge + o.edgeCount; k++)
                if (edgeTargets[k] == i)
                    remaining--;
        }
        if (remaining > 0) {
            float* lengths = new float[remaining];
            int32_t* targets = new int32_t[remaining];
            int copied = 0;
            for (int j = 0; j < n; j++) {
                if (j == i)
                    continue;
                Waypoint& o = waypoints[j];
                const int first = o.firstEdge;
                const int count = o.edgeCount;
                o.firstEdge = copied;
                for (int k = first; k < first + count; k++) {
                    if (edgeTargets[k] == i)
                        continue;
                    lengths[copied] = edgeLengths[k];
                    // Targets above i move down by one to follow the removed record.
                    targets[copied] = edgeTargets[k] > i ? edgeTargets[k] - 1 : edgeTargets[k];
                    copied++;
                }
                o.edgeCount = copied - o.firstEdge;
            }
            // The record is removed only after the loop, which reads waypoints by their old
            // numbering.
            RemoveRecord(i);
            ReplaceEdges(lengths, targets, remaining);
        } else {
            // When no edge survives, all edge storage is freed and every slice is reset to empty
            // at 0.
            edgeTotal = 0;
            FreeEdges();
            RemoveRecord(i);
            for (Waypoint& w : waypoints) {
                w.firstEdge = 0;
                w.edgeCount = 0;
            }
        }
    } else {
        RemoveRecord(i);
    }
    bordersValid = 0;
    sortedByX = 0;
    DropAutomatic();
}

void WaypointSetGraph::DeleteWaypointByAddress(Waypoint* w)
{
    DeleteWaypoint(IndexOf(w));
    sortedByX = 0;
    DropAutomatic();
}

int WaypointSetGraph::IndexOf(const Waypoint* w) const
{
    // Pointer arithmetic gives a meaningful index only for pointers into the current waypoint
    // array.
    return static_cast<int>(w - waypoints.Data());
}

// Returns the first waypoint at exactly this position, or -1 when there is none.
int WaypointSetGraph::FindWaypoint(const Vector3& p) const
{
    for (int i = 0; i < waypoints.Count(); i++)
        if (waypoints[i].position == p)
            return i;
    return -1;
}

// Positions and edge lengths scale together, so lengths stay equal to distances.
void WaypointSetGraph::Scale(float s)
{
    for (Waypoint& w : waypoints)
        w.position *= s;
    if (edgeLengths == nullptr)
        return;
    for (int k = 0; k < edgeTotal; k++)
        edgeLengths[k] *= s;
    if (edgeTotal > 0)
        DropAutomatic();
}

// Mirroring preserves distances, so edge lengths need no update.
void WaypointSetGraph::FlipZ()
{
    for (Waypoint& w : waypoints)
        w.position.z = -w.position.z;
}

int WaypointSetGraph::NewSet()
{
    // When currentSet equals the set count, a new enabled set is added before currentSet is
    // returned.
    if (currentSet == setCount) {
        setCount++;
        setEnabled.Push(1);
    }
    return static_cast<int16_t>(currentSet);
}

void WaypointSetGraph::Clear()
{
    if (edgeLengths != nullptr) {
        edgeTotal = 0;
        FreeEdges();
    }
    waypoints.Reset(0);
    // An empty array is trivially sorted.
    sortedByX = 1;
    DropAutomatic();
}

// Returns the n-th outgoing edge of waypoint i. Out-of-range indices or missing edge arrays leave
// target at -1 and length at 0.
void WaypointSetGraph::GetWaypointByPathNumber(int i, int n, int& target, float& length) const
{
    target = -1;
    length = 0.0f;
    if (i < 0 || i >= waypoints.Count() || edgeLengths == nullptr)
        return;
    const Waypoint& w = waypoints[i];
    if (n < 0 || n >= w.edgeCount)
        return;
    target = edgeTargets[w.firstEdge + n];
    length = edgeLengths[w.firstEdge + n];
}
