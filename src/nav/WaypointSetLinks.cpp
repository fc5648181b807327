/*
 * Builds and drops the set-level structures that a route search plans with. GenerateAutomatic
 * first brings the graph into x order with current lengths, two-way edges and validated sets. It
 * then lists each set's waypoints and turns each group of edges between two sets into a SetLink,
 * whose border strip BuildLinkBorder grows with the flood and prune helpers. Last, it fills one
 * link-to-link cost matrix per set. DropAutomatic undoes all of this and empties bound paths.
 */
#include "nav/WaypointSetGraph.h"

#include "core/LogFile.h"
#include "nav/NavGeometry.h"

#include <cfloat>

namespace {

bool HasEdgeIntoSet(const WaypointSetGraph& graph, int w, int set)
{
    const Waypoint& rec = graph.waypoints[w];
    for (int k = rec.firstEdge; k < rec.firstEdge + rec.edgeCount; k++)
        if (graph.waypoints[graph.edgeTargets[k]].setId == set)
            return true;
    return false;
}

bool HasEdgeIntoList(const WaypointSetGraph& graph, int w, const Array<int>& list)
{
    const Waypoint& rec = graph.waypoints[w];
    for (int k = rec.firstEdge; k < rec.firstEdge + rec.edgeCount; k++)
        if (list.Find(graph.edgeTargets[k]) >= 0)
            return true;
    return false;
}

// One side of a border strip: a flood from the seed over waypoints of its own
// set that have an edge into the other set.
void FloodSide(const WaypointSetGraph& graph, int seed, int ownSet, int otherSet, Array<int>& found,
               const Array<int>& excluded)
{
    // The seed is taken without checking excluded. A waypoint with no edge into otherSet is
    // dropped from the work list without being recorded or expanded, so the strip stops one step
    // away from the border.
    Array<int> work;
    work.Push(seed);
    while (work.Count() > 0) {
        const int w = work[0];
        if (HasEdgeIntoSet(graph, w, otherSet)) {
            const Waypoint& rec = graph.waypoints[w];
            for (int k = rec.firstEdge; k < rec.firstEdge + rec.edgeCount; k++) {
                const int t = graph.edgeTargets[k];
                if (graph.waypoints[t].setId != ownSet || found.Find(t) >= 0 || excluded.Find(t) >= 0)
                    continue;
                work.PushUnique(t);
            }
            found.Push(w);
        }
        work.RemoveAtSwap(0);
    }
}

// Members of side without an edge to the other side go to excluded.
bool Prune(const WaypointSetGraph& graph, const Array<int>& side, const Array<int>& other, Array<int>& excluded)
{
    bool changed = false;
    for (int w : side) {
        if (HasEdgeIntoList(graph, w, other))
            continue;
        excluded.PushUnique(w);
        changed = true;
    }
    return changed;
}

} // namespace

void WaypointSetGraph::DropAutomatic()
{
    // Paths hold pointers to the links and into the waypoint array, which
    // the edits that land here may free or move.
    EmptyLivePaths();
    if (!automaticPresent)
        return;
    automaticPresent = 0;
    setInfos.Reset(0);
    setLinks.DeleteAll();
    setLinks.Reset(0);
}

void WaypointSetGraph::BuildLinkBorder(int wpA, int wpB, SetLink* link)
{
    const int setA = waypoints[wpA].setId;
    const int setB = waypoints[wpB].setId;
    Array<int> va;
    Array<int> vb;
    Array<int> xa;
    Array<int> xb;
    // Floods both sides, then excludes waypoints whose cross edges all miss the other side's
    // strip, and repeats until a round prunes nothing. Both sides are reflooded each round because
    // excluded waypoints are never expanded, which can cut off waypoints reached only through
    // them.
    for (;;) {
        va.Reset(0);
        vb.Reset(0);
        FloodSide(*this, wpA, setA, setB, va, xa);
        FloodSide(*this, wpB, setB, setA, vb, xb);
        bool changed = Prune(*this, va, vb, xa);
        changed = Prune(*this, vb, va, xb) || changed;
        if (!changed)
            break;
    }
    // The border lists setA's strip first, then setB's.
    link->waypoints.Reset(0);
    for (int w : va)
        link->waypoints.Push(w);
    for (int w : vb)
        link->waypoints.Push(w);
}

void WaypointSetGraph::GenerateAutomatic()
{
    if (automaticPresent)
        return;
    SortWaypoints();
    RefreshAllEdgeLengths();
    MakeEdgesTwoWay();
    ValidateSets();
    gLog.Printf("Generating automatic structures...");

    setInfos.Resize(setCount);
    for (int i = 0; i < waypoints.Count(); i++)
        setInfos[waypoints[i].setId].waypoints.Push(i);

    Array<int> pairA;
    Array<int> pairB;
    for (int i = 0; i < setCount; i++) {
        for (int j = i + 1; j < setCount; j++) {
            pairA.Reset(0);
            pairB.Reset(0);
            for (int a : setInfos[i].waypoints) {
                const Waypoint& rec = waypoints[a];
                for (int k = rec.firstEdge; k < rec.firstEdge + rec.edgeCount; k++) {
                    if (waypoints[edgeTargets[k]].setId == j) {
                        pairA.Push(a);
                        pairB.Push(edgeTargets[k]);
                    }
                }
            }
            // Each iteration turns the first remaining cross edge into a new link. Pairs with both
            // ends in that link's border are then dropped, so separate stretches of border between
            // the same two sets become separate links.
            while (pairA.Count() > 0) {
                SetLink* link = new SetLink;
                link->setA = i;
                link->setB = j;
                BuildLinkBorder(pairA[0], pairB[0], link);
                const int index = setLinks.Push(link);

                // The two border waypoints farthest apart; when all lie at one
                // place, the first and the last.
                const Array<int>& list = link->waypoints;
                // Compares squared distances; because best starts at 0, only a strictly positive
                // separation replaces the default ends.
                float best = 0.0f;
                int endA = list[0];
                int endB = list[list.Count() - 1];
                for (int p = 0; p < list.Count(); p++) {
                    for (int q = p + 1; q < list.Count(); q++) {
                        const float d = (waypoints[list[p]].position - waypoints[list[q]].position).LengthSquared();
                        if (d > best) {
                            best = d;
                            endA = list[p];
                            endB = list[q];
                        }
                    }
                }
                link->endA = endA;
                link->endB = endB;
                link->width = Distance(waypoints[endA].position, waypoints[endB].position);
                link->center = (waypoints[endA].position + waypoints[endB].position) * 0.5f;

                // RemoveAtSwap moves the last pair into slot 0, so the next link's seed is the
                // last cross edge found rather than the second.
                pairA.RemoveAtSwap(0);
                pairB.RemoveAtSwap(0);
                for (int p = 0; p < pairA.Count();) {
                    if (list.Find(pairA[p]) >= 0 && list.Find(pairB[p]) >= 0) {
                        pairA.RemoveAtSwap(p);
                        pairB.RemoveAtSwap(p);
                    } else {
                        p++;
                    }
                }
                setInfos[i].links.Push(index);
                setInfos[j].links.Push(index);
            }
        }
    }

    for (int s = 0; s < setCount; s++) {
        SetInfo& info = setInfos[s];
        const int n = info.links.Count();
        if (n == 0)
            continue;
        // Row a, column b holds the cost from link a to link b; with n = 3, a = 1 and b = 2 the
        // entry is linkCosts[5]. Each row starts from the border waypoint nearest link a's centre.
        info.linkCosts = new float[n * n];
        for (int a = 0; a < n; a++) {
            const SetLink* linkA = setLinks[info.links[a]];
            int representative = -1;
            float nearest = 0.0f;
            for (int w : linkA->waypoints) {
                const float d = (waypoints[w].position - linkA->center).LengthSquared();
                if (representative < 0 || d < nearest) {
                    representative = w;
                    nearest = d;
                }
            }
            for (int b = 0; b < n; b++) {
                float& cost = info.linkCosts[a * n + b];
                const SetLink* linkB = setLinks[info.links[b]];
                // The diagonal and links with no border waypoints get FLT_MAX. Other costs come
                // from a search with setFilter s toward link b's border, which gives FLT_MAX when
                // that border is not reached.
                if (a == b || representative < 0 || linkB->waypoints.Count() == 0) {
                    cost = FLT_MAX;
                    continue;
                }
                cost = FindPathInSets(representative, linkB->waypoints.Data(), linkB->waypoints.Count(), nullptr,
                                      false, &linkB->center, FLT_MAX, s);
            }
        }
    }
    automaticPresent = 1;
    gLog.Printf("generated.\n");
}
