/*
 * Edits which set each waypoint belongs to and which waypoints are selected, working on the
 * graph's waypoint array, its edge arrays, setCount and the per-set setEnabled flags. The methods
 * that reassign sets call DropAutomatic and clear bordersValid so derived data is rebuilt; the
 * grow and shrink steps also call ValidateSets.
 */
#include "nav/WaypointSetGraph.h"

#include "core/LogFile.h"

#include <cstdlib>

namespace {

constexpr float kMaxDrawRange = 1500.0f;
constexpr float kMinDrawRange = 10.0f;

} // namespace

// Each point sampled on the selected floors becomes a selected, unblocked waypoint, with NewSet()
// called once per point for its set.
void WaypointSetGraph::PopulateSelectedFloors(float spacing)
{
    Array<Vector3> points;
    floors.SampleSelected(spacing, points);
    for (const Vector3& p : points) {
        Waypoint w;
        w.position = p;
        w.setId = uint16_t(NewSet());
        w.blocked = 0;
        w.selected = 1;
        w.restricted = 0;
        w.border = 0;
        AddWaypoint(w);
    }
    // Clearing the move-undo list leaves UndoMoves nothing to restore from before this step.
    moveUndo.Reset(0);
}

void WaypointSetGraph::SelectInSelectedFloors(bool select)
{
    int cursor = 0;
    // A waypoint inside several selected floors is set once per floor, with the same result each
    // time.
    while (const WaypointFloor* floor = floors.NextSelected(cursor))
        for (int i = 0; i < waypoints.Count(); i++)
            if (floor->ContainsPoint(waypoints[i].position))
                SetSelected(i, select);
}

void WaypointSetGraph::MoveSelectedToCurrentSet()
{
    // NewSet() is called again for every selected waypoint, not once for the whole loop.
    for (Waypoint& w : waypoints)
        if (w.selected)
            w.setId = uint16_t(NewSet());
    DropAutomatic();
    bordersValid = 0;
}

void WaypointSetGraph::MoveSelectedToNewSet()
{
    // The new set takes the id setCount had before the increment, and its enable byte is pushed so
    // setEnabled stays indexed by set id. Example: setCount 5 gives set 5 and leaves setCount at
    // 6.
    const uint16_t id = setCount;
    setCount++;
    setEnabled.Push(1);
    for (Waypoint& w : waypoints)
        if (w.selected)
            w.setId = id;
    DropAutomatic();
    bordersValid = 0;
}

void WaypointSetGraph::MergeSelectedSets()
{
    // Distinct sets of the selected waypoints, in the order met, so ids[0] is the set of the first
    // selected waypoint.
    Array<int> ids;
    for (const Waypoint& w : waypoints)
        if (w.selected)
            ids.PushUnique(w.setId);
    if (ids.Count() < 2)
        return;
    // Every waypoint in any collected set, selected or not, moves to ids[0], so whole sets merge.
    // Example: selections in sets 3, 7, 3, 9 give ids {3, 7, 9}, and all of sets 7 and 9 become 3.
    for (Waypoint& w : waypoints) {
        const int at = ids.Find(w.setId);
        if (at >= 1)
            w.setId = uint16_t(ids[0]);
    }
    DropAutomatic();
    bordersValid = 0;
}

void WaypointSetGraph::GrowCurrentSet()
{
    Array<int> grown;
    for (const Waypoint& w : waypoints) {
        if (w.setId != currentSet)
            continue;
        for (int k = w.firstEdge; k < w.firstEdge + w.edgeCount; k++)
            if (waypoints[edgeTargets[k]].setId != currentSet)
                grown.PushUnique(edgeTargets[k]);
    }
    // Assigning only after the scan adds exactly one ring of neighbours per call.
    for (int i : grown)
        waypoints[i].setId = currentSet;
    DropAutomatic();
    bordersValid = 0;
    ValidateSets();
}

void WaypointSetGraph::ShrinkCurrentSet()
{
    Array<int> moved;
    Array<uint16_t> movedTo;
    for (int i = 0; i < waypoints.Count(); i++) {
        const Waypoint& w = waypoints[i];
        if (w.setId != currentSet)
            continue;
        for (int k = w.firstEdge; k < w.firstEdge + w.edgeCount; k++) {
            const uint16_t other = waypoints[edgeTargets[k]].setId;
            if (other != currentSet) {
                moved.Push(i);
                movedTo.Push(other);
                break;
            }
        }
    }
    // Moves are applied after the scan, so a waypoint leaving the set does not expose its inner
    // neighbours in the same call.
    for (int m = 0; m < moved.Count(); m++)
        waypoints[moved[m]].setId = movedTo[m];
    DropAutomatic();
    bordersValid = 0;
    ValidateSets();
}

void WaypointSetGraph::RandomizeSets()
{
    gLog.Printf("Randomizing sets...");
    DropAutomatic();
    int largest = -1;
    for (const Waypoint& w : waypoints)
        if (w.setId > largest)
            largest = w.setId;
    // An empty graph gives largest -1 and so setCount 0.
    setCount = uint16_t(largest + 1);
    if (setCount < 2)
        return;
    // Every set keeps an enable byte, also those no waypoint names.
    while (setEnabled.Count() < setCount)
        setEnabled.Push(1);
    Array<int> left;
    for (int s = 0; s < setCount; s++)
        left.Push(s);
    Array<int> perm;
    // perm[old] = new is a random permutation drawn from the remaining ids with swap-removal.
    for (int k = 0; k < setCount; k++) {
        const int r = rand() % left.Count();
        perm.Push(left[r]);
        left.RemoveAtSwap(r);
    }
    for (Waypoint& w : waypoints)
        w.setId = uint16_t(perm[w.setId]);
    // A current set that no set holds yet keeps its number.
    if (currentSet < setCount)
        currentSet = uint16_t(perm[currentSet]);
    Array<uint8_t> enabled;
    enabled.Add(setCount);
    // Enable flags follow their sets. Example: with perm {2, 0, 1}, set 0's flag lands in slot 2.
    for (int s = 0; s < setCount; s++)
        enabled[perm[s]] = setEnabled[s];
    for (int s = 0; s < setCount; s++)
        setEnabled[s] = enabled[s];
    gLog.Printf("randomized.\n");
}

// Example: 1400 grown gives 1540, which is clamped to 1500.
void WaypointSetGraph::ScaleDrawRange(bool grow)
{
    if (grow) {
        drawRange *= 1.1f;
        if (drawRange > kMaxDrawRange)
            drawRange = kMaxDrawRange;
    } else {
        drawRange *= 0.9f;
        if (drawRange < kMinDrawRange)
            drawRange = kMinDrawRange;
    }
}
