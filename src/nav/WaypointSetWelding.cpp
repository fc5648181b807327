/*
 * Merges waypoints that lie within a radius of one another, leaving one per cluster at the
 * cluster's centroid. When any waypoint is selected, only selected waypoints take part. A sweep
 * over x-sorted waypoints labels each cluster by a representative; centroids and majority sets are
 * then computed, indices are renumbered, and the edge arrays are rebuilt with lengths measured to
 * the moved ends. The new arrays are handed to ReplaceEdges, after which edges are made two-way,
 * sets validated, waypoints re-sorted and borders recalculated.
 */
#include "nav/WaypointSetGraph.h"

#include "nav/NavGeometry.h"

namespace {

// One cluster of welded waypoints, found through its representative (its
// lowest member).
struct Cluster {
    Vector3 centroid;
    uint16_t setId;
};

// The set held by most members, in the order met; among equal counts the
// set met first.
uint16_t MajoritySet(const Array<uint16_t>& memberSets)
{
    // Example: sets {4, 2, 4, 2, 7} count 4 and 2 twice each, and 4 wins because it was met first.
    Array<uint16_t> sets;
    Array<int> counts;
    for (uint16_t s : memberSets) {
        const int at = sets.Find(s);
        if (at >= 0) {
            counts[at]++;
        } else {
            sets.Push(s);
            counts.Push(1);
        }
    }
    int best = 0;
    for (int k = 1; k < sets.Count(); k++)
        if (counts[k] > counts[best])
            best = k;
    return sets[best];
}

} // namespace

void WaypointSetGraph::WeldWaypoints(float radius)
{
    const int n = waypoints.Count();
    // A radius that is zero, negative or NaN does nothing.
    if (n == 0 || !(radius > 0.0f))
        return;
    DropAutomatic();
    // The sweep below relies on ascending x.
    SortWaypoints();
    const float r2 = radius * radius;
    bool anySelected = false;
    for (const Waypoint& w : waypoints)
        anySelected = anySelected || w.selected;
    auto takesPart = [&](int i) { return !anySelected || waypoints[i].selected; };

    // Sweep along x: rep[i] is the representative of i's cluster, -1 when i
    // is untouched and i itself when it represents one.
    Array<int> rep;
    for (int i = 0; i < n; i++)
        rep.Push(-1);
    int end = 0;
    Array<int> joined;
    for (int i = 0; i < n; i++) {
        const Vector3& pi = waypoints[i].position;
        // end only moves forward, so the window from i + 1 to end holds every waypoint less than
        // radius ahead in x.
        while (end < n && waypoints[end].position.x - pi.x < radius)
            end++;
        if (!takesPart(i))
            continue;
        // i keeps an existing representative when it is lower than i.
        int r = rep[i] != -1 && rep[i] < i ? rep[i] : i;
        joined.Reset(0);
        for (int k = i + 1; k < end; k++) {
            if (!takesPart(k))
                continue;
            const Vector3 d = waypoints[k].position - pi;
            if (d.Dot(d) >= r2)
                continue;
            // The cluster takes the smallest representative found among the neighbours.
            if (rep[k] != -1 && rep[k] < r)
                r = rep[k];
            joined.Push(k);
        }
        for (int k : joined)
            rep[k] = r;
        if (joined.Count() > 0)
            rep[i] = r;
    }

    // Centroid and set of every cluster, found from its highest member down.
    Array<Cluster> clusters;
    clusters.Add(n);
    Array<uint8_t> seen;
    for (int i = 0; i < n; i++)
        seen.Push(0);
    // Scanning downward finds each cluster at its highest member i, and all members lie between r
    // and i.
    for (int i = n - 1; i >= 0; i--) {
        const int r = rep[i];
        if (r == -1 || seen[r])
            continue;
        seen[r] = 1;
        Vector3 sum(0.0f, 0.0f, 0.0f);
        int members = 0;
        Array<uint16_t> memberSets;
        for (int k = i; k >= r; k--) {
            if (rep[k] != r)
                continue;
            sum += waypoints[k].position;
            members++;
            memberSets.Push(waypoints[k].setId);
        }
        // members is at least 1, because i itself belongs to r.
        sum *= 1.0f / float(members);
        clusters[r] = Cluster{ sum, MajoritySet(memberSets) };
    }

    Array<int> newIndex;
    newIndex.Add(n);
    int next = 0;
    // Untouched waypoints and representatives get consecutive new indices; members reuse their
    // representative's index, which is already assigned because it is lower. Example: rep {-1, 1,
    // 1, -1} gives {0, 1, 1, 2}.
    for (int i = 0; i < n; i++)
        newIndex[i] = rep[i] == -1 || rep[i] == i ? next++ : newIndex[rep[i]];

    // Where an edge to t now ends: t's position, or its cluster's centroid.
    auto endOf = [&](int t) { return rep[t] == -1 ? waypoints[t].position : clusters[rep[t]].centroid; };
    Array<Waypoint> welded;
    Array<float> lengths;
    Array<int32_t> targets;
    for (int i = 0; i < n; i++) {
        const Waypoint& w = waypoints[i];
        if (rep[i] == -1) {
            Waypoint copy = w;
            copy.selected = 0;
            copy.firstEdge = targets.Count();
            for (int k = w.firstEdge; k < w.firstEdge + w.edgeCount; k++) {
                const int t = edgeTargets[k];
                targets.Push(newIndex[t]);
                // A stored length is kept unless the target was welded, in which case the length
                // is remeasured to the centroid.
                lengths.Push(rep[t] == -1 ? edgeLengths[k] : Distance(w.position, endOf(t)));
            }
            copy.edgeCount = targets.Count() - copy.firstEdge;
            welded.Push(copy);
        } else if (rep[i] == i) {
            const Cluster& cluster = clusters[i];
            Waypoint merged = w;
            merged.position = cluster.centroid;
            merged.setId = cluster.setId;
            merged.selected = 1;
            merged.firstEdge = targets.Count();
            // The representative's own edges out of the cluster, then those
            // of the other members that reach a waypoint not reached yet.
            for (int k = w.firstEdge; k < w.firstEdge + w.edgeCount; k++) {
                const int t = edgeTargets[k];
                // Edges inside the cluster are dropped.
                if (rep[t] == i)
                    continue;
                targets.Push(newIndex[t]);
                lengths.Push(Distance(cluster.centroid, endOf(t)));
            }
            for (int m = i + 1; m < n; m++) {
                if (rep[m] != i)
                    continue;
                const Waypoint& member = waypoints[m];
                for (int k = member.firstEdge; k < member.firstEdge + member.edgeCount; k++) {
                    const int t = edgeTargets[k];
                    if (rep[t] == i)
                        continue;
                    bool known = false;
                    // Members' edges are checked against all targets already pushed for this
                    // merged waypoint; the representative's own edges are not checked against each
                    // other.
                    for (int e = merged.firstEdge; e < targets.Count() && !known; e++)
                        known = targets[e] == newIndex[t];
                    if (known)
                        continue;
                    targets.Push(newIndex[t]);
                    lengths.Push(Distance(cluster.centroid, endOf(t)));
                }
            }
            merged.edgeCount = targets.Count() - merged.firstEdge;
            welded.Push(merged);
        }
    }

    const int total = targets.Count();
    float* newLengths = nullptr;
    int32_t* newTargets = nullptr;
    // When no edges remain, null arrays with a count of 0 are passed on.
    if (total > 0) {
        newLengths = new float[total];
        newTargets = new int32_t[total];
        for (int e = 0; e < total; e++) {
            newLengths[e] = lengths[e];
            newTargets[e] = targets[e];
        }
    }
    waypoints = std::move(welded);
    ReplaceEdges(newLengths, newTargets, total);
    MakeEdgesTwoWay();
    ValidateSets();
    // sortedByX is cleared before SortWaypoints because the centroids can break the x order.
    sortedByX = 0;
    bordersValid = 0;
    SortWaypoints();
    RecalculateBorders();
}
