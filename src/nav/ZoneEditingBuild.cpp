#include "nav/PathfinderZone.h"

void PathfinderZone::MergeClose(float radius)
{
    MakeSparse();
    for (int i = 0; i < waypoints.Count(); i++) {
        int j = i + 1;
        while (j < waypoints.Count()) {
            if (!(LinkLength(i, j) < radius)) {
                j++;
                continue;
            }
            // i takes over j's links in both directions, then j goes; the
            // same j is examined again, as it now holds the next waypoint.
            for (int k = 0; k < waypoints.Count(); k++) {
                if (k == i || k == j)
                    continue;
                if (HasLink(k, j) && !HasLink(k, i))
                    AddLink(k, i);
                if (HasLink(j, k) && !HasLink(i, k))
                    AddLink(i, k);
            }
            RemoveWaypoint(j);
        }
    }
}

void PathfinderZone::RemoveIsolated()
{
    if (!linkCosts)
        return;
    MakeSparse();
    int i = 0;
    // A removal may take the last link with it, and the storage then.
    while (i < waypoints.Count() && IsSparse()) {
        if (linkCount[i] == 0)
            RemoveWaypoint(i);
        else
            i++;
    }
}

void PathfinderZone::Scale(float factor)
{
    for (Vector3& p : waypoints)
        p *= factor;
    if (!linkCosts)
        return;
    MakeSparse();
    for (int k = 0; k < linkTotal; k++)
        linkCosts[k] *= factor;
}

void PathfinderZone::FlipZ()
{
    for (Vector3& p : waypoints)
        p.z = -p.z;
}

void PathfinderZone::BuildTestGrid(int n)
{
    FreeLinks();
    waypoints.Reset(0);
    restrictedSet.ClearAll();
    AddWaypoint(Vector3(0.0f, 1.0f, 0.0f));
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            if (i != 0 || j != 0)
                AddWaypoint(Vector3(float(i), 1.0f, float(j)));
    SelectAll(true);
    LinkSelected(0.5f, 1.5f, true, true);
    SelectAll(false);
    MakeSparse();
}
