/*
 * Stores a zone's links in one of two layouts. The dense layout is an n by n matrix in linkCosts,
 * with -1 meaning no link. The sparse layout keeps linkTotal costs and targets, split into
 * per-waypoint slices by firstLink and linkCount, laid out in waypoint order without gaps.
 * MakeSparse and MakeDense convert between the layouts. AddLink and RemoveLink keep the slices
 * contiguous by shifting the firstLink of later waypoints. A null linkCosts means the zone has no
 * link storage at all.
 */
#include "nav/PathfinderZone.h"

#include "nav/NavGeometry.h"
#include "nav/PathfinderZoneStorage.h"

#include <cstdlib>
#include <cstring>

// Neighbours come back with targets ascending: start with cursor 0, and each call sets the cursor
// one past the target it returns. Example, dense row [-1, 2.5, -1, 4]: cursor 0 gives target 1 and
// cursor 2, then target 3 and cursor 4, then -1.
int PathfinderZone::NextNeighbourIndex(int i, int& cursor, float& value) const
{
    if (!linkCosts)
        return -1;
    if (IsSparse()) {
        for (int k = firstLink[i]; k < firstLink[i] + linkCount[i]; k++) {
            // Slices are kept with ascending targets (AddLink, MakeSparse), so the first target at
            // or past the cursor is the next one.
            if (linkTargets[k] >= cursor) {
                cursor = linkTargets[k] + 1;
                value = linkCosts[k];
                return linkTargets[k];
            }
        }
    } else {
        const int n = waypoints.Count();
        for (int c = cursor < 0 ? 0 : cursor; c < n; c++) {
            // Only entries above zero count here, so a zero-length link is not reported by this
            // walk.
            if (linkCosts[i * n + c] > 0.0f) {
                cursor = c + 1;
                value = linkCosts[i * n + c];
                return c;
            }
        }
    }
    // Exhaustion reports both a -1 index and a -1 value.
    value = -1.0f;
    return -1;
}

Vector3* PathfinderZone::NextNeighbour(int i, int& cursor, float& value)
{
    const int t = NextNeighbourIndex(i, cursor, value);
    return t < 0 ? nullptr : &waypoints[t];
}

const Vector3* PathfinderZone::NextNeighbour(int i, int& cursor, float& value) const
{
    const int t = NextNeighbourIndex(i, cursor, value);
    return t < 0 ? nullptr : &waypoints[t];
}

bool PathfinderZone::HasLink(int a, int b) const
{
    if (!linkCosts)
        return false;
    if (IsSparse()) {
        for (int k = firstLink[a]; k < firstLink[a] + linkCount[a]; k++)
            if (linkTargets[k] == b)
                return true;
        return false;
    }
    // In the dense layout, any entry other than -1 counts as a link.
    return linkCosts[a * waypoints.Count() + b] != -1.0f;
}

void PathfinderZone::AddLink(int a, int b)
{
    const int n = waypoints.Count();
    if (n == 0 || !linkCosts)
        return;
    // The cost is the current distance between the two positions; a and b must be waypoint
    // indices.
    const float d = LinkLength(a, b);
    if (!IsSparse()) {
        linkCosts[a * n + b] = d;
        return;
    }
    // Insert into a's list where its targets stay ascending.
    int at = firstLink[a];
    const int end = firstLink[a] + linkCount[a];
    while (at < end && linkTargets[at] < b)
        at++;
    if (at < end && linkTargets[at] == b)
        return;
    // The arrays grow by one: copy the entries before at, put the new link in, then copy the rest
    // one place later.
    float* values = AllocateZoneArray<float>(linkTotal + 1);
    int32_t* targets = AllocateZoneArray<int32_t>(linkTotal + 1);
    memcpy(values, linkCosts, sizeof(float) * static_cast<size_t>(at));
    memcpy(targets, linkTargets, sizeof(int32_t) * static_cast<size_t>(at));
    values[at] = d;
    targets[at] = b;
    memcpy(values + at + 1, linkCosts + at, sizeof(float) * static_cast<size_t>(linkTotal - at));
    memcpy(targets + at + 1, linkTargets + at, sizeof(int32_t) * static_cast<size_t>(linkTotal - at));
    free(linkCosts);
    free(linkTargets);
    linkCosts = values;
    linkTargets = targets;
    linkTotal++;
    linkCount[a]++;
    // Every later waypoint's slice moves one entry right; for example, firstLink [0, 3, 5] with a
    // = 0 becomes [0, 4, 6].
    for (int w = a + 1; w < n; w++)
        firstLink[w]++;
}

void PathfinderZone::RemoveLink(int a, int b)
{
    const int n = waypoints.Count();
    if (n == 0 || !linkCosts)
        return;
    if (!IsSparse()) {
        // The dense layout marks a removed link with -1 in place.
        linkCosts[a * n + b] = -1.0f;
        return;
    }
    int at = -1;
    for (int k = firstLink[a]; k < firstLink[a] + linkCount[a]; k++)
        if (linkTargets[k] == b)
            at = k;
    if (at < 0)
        return;
    // The gap closes by shifting the tail left; the blocks keep their size, and only linkTotal
    // shrinks.
    memmove(linkCosts + at, linkCosts + at + 1, sizeof(float) * static_cast<size_t>(linkTotal - at - 1));
    memmove(linkTargets + at, linkTargets + at + 1, sizeof(int32_t) * static_cast<size_t>(linkTotal - at - 1));
    linkTotal--;
    linkCount[a]--;
    // Later slices move one entry left, the reverse of AddLink.
    for (int w = a + 1; w < n; w++)
        firstLink[w]--;
}

float PathfinderZone::LinkLength(int a, int b) const
{
    return Distance(waypoints[a], waypoints[b]);
}

// Refreshes links in both directions, because the distance is the same both ways.
void PathfinderZone::RecalculateLinks(int i)
{
    if (!linkCosts)
        return;
    const int n = waypoints.Count();
    if (IsSparse()) {
        // The sparse layout has no column to index, so every slice is scanned for links from i or
        // into i.
        for (int w = 0; w < n; w++)
            for (int k = firstLink[w]; k < firstLink[w] + linkCount[w]; k++)
                if (w == i || linkTargets[k] == i)
                    linkCosts[k] = LinkLength(w, linkTargets[k]);
        return;
    }
    for (int w = 0; w < n; w++) {
        const float d = LinkLength(i, w);
        // Only existing links are updated, so -1 entries stay absent.
        if (linkCosts[w * n + i] != -1.0f)
            linkCosts[w * n + i] = d;
        if (linkCosts[i * n + w] != -1.0f)
            linkCosts[i * n + w] = d;
    }
}

void PathfinderZone::FreeLinks()
{
    free(linkCosts);
    free(linkTargets);
    free(firstLink);
    free(linkCount);
    linkCosts = nullptr;
    linkTargets = nullptr;
    firstLink = nullptr;
    linkCount = nullptr;
    linkTotal = 0;
}

// Takes ownership of the four arrays and frees the current ones first. The arrays passed in must
// therefore not be the ones the zone already holds.
void PathfinderZone::ReplaceSparse(float* values, int32_t* targets, int32_t* first, int32_t* count, int total)
{
    FreeLinks();
    linkCosts = values;
    linkTargets = targets;
    firstLink = first;
    linkCount = count;
    linkTotal = total;
}

void PathfinderZone::CreateEmptySparse()
{
    const int n = waypoints.Count();
    int32_t* first = AllocateZoneArray<int32_t>(n);
    int32_t* count = AllocateZoneArray<int32_t>(n);
    for (int w = 0; w < n; w++)
        first[w] = count[w] = 0;
    // Zero links still get real blocks, so linkCosts is non-null and the zone counts as having
    // link storage.
    ReplaceSparse(AllocateZoneArray<float>(0), AllocateZoneArray<int32_t>(0), first, count, 0);
}

// Nothing happens without link storage, when already sparse, or with no waypoints. Matrix entries
// at zero or above are links. Example, n = 3 with rows [-1, 3, -1], [2, -1, -1], [-1, -1, -1]
// gives total 2, first [0, 1, 2] and count [1, 1, 0].
void PathfinderZone::MakeSparse()
{
    const int n = waypoints.Count();
    if (!linkCosts || IsSparse() || n == 0)
        return;
    int total = 0;
    for (int k = 0; k < n * n; k++)
        if (linkCosts[k] >= 0.0f)
            total++;
    float* values = AllocateZoneArray<float>(total);
    int32_t* targets = AllocateZoneArray<int32_t>(total);
    int32_t* first = AllocateZoneArray<int32_t>(n);
    int32_t* count = AllocateZoneArray<int32_t>(n);
    int at = 0;
    // The walk is row-major, so each slice lists its targets in ascending order.
    for (int r = 0; r < n; r++) {
        first[r] = at;
        count[r] = 0;
        for (int c = 0; c < n; c++) {
            if (linkCosts[r * n + c] >= 0.0f) {
                values[at] = linkCosts[r * n + c];
                targets[at] = c;
                at++;
                count[r]++;
            }
        }
    }
    ReplaceSparse(values, targets, first, count, total);
}

void PathfinderZone::MakeDense()
{
    const int n = waypoints.Count();
    if (!IsSparse() || n == 0)
        return;
    float* matrix = AllocateZoneArray<float>(n * n);
    // The matrix starts with every pair unlinked, and then each slice entry is copied into its
    // row.
    for (int k = 0; k < n * n; k++)
        matrix[k] = -1.0f;
    for (int r = 0; r < n; r++)
        for (int k = firstLink[r]; k < firstLink[r] + linkCount[r]; k++)
            matrix[r * n + linkTargets[k]] = linkCosts[k];
    FreeLinks();
    linkCosts = matrix;
}
