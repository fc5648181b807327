#include "render/visibility/AntiPortalOcclusion.h"

#include "render/visibility/PlaneList.h"
#include "world/AntiPortal.h"
#include "world/Zone.h"

namespace {

constexpr float kSplitEpsilon = 0.001f;
constexpr uint16_t kNoNeighbour = 65535;

// Fragments IsPolygonVisible keeps pending at most; past that it gives up
// and answers visible.
constexpr int kFragmentPool = 100;

}  // namespace

void BuildOccluderPlanes(AntiPortal& antiPortal, const Vector3& eye, Array<Plane*>& out)
{
    DeletePlanes(out);
    // A kept anti-portal has one plane, one representative, three neighbours
    // and one facing byte per hull triangle; the shortest of those bounds
    // what can be read.
    int triangles = antiPortal.hullIndices.Count() / 3;
    if (antiPortal.planes.Count() < triangles)
        triangles = antiPortal.planes.Count();
    if (antiPortal.trianglePlanes.Count() < triangles)
        triangles = antiPortal.trianglePlanes.Count();
    if (antiPortal.edgeNeighbours.Count() / 3 < triangles)
        triangles = antiPortal.edgeNeighbours.Count() / 3;
    Array<uint8_t>& facing = antiPortal.triangleFlags;
    if (facing.Count() < triangles)
        facing.Resize(triangles);

    // Triangles of one face share the plane of the first of them, so a face
    // adds its plane once and its triangles agree on facing the eye.
    for (int t = 0; t < triangles; t++) {
        const int representative = antiPortal.trianglePlanes[t];
        if (representative >= 0 && representative < t) {
            facing[t] = facing[representative];
            continue;
        }
        const Plane& plane = *antiPortal.planes[t];
        facing[t] = plane.Distance(eye) >= 0.0f ? 1 : 0;
        if (facing[t])
            out.Push(new Plane(plane));
    }

    // An edge between a facing triangle and one turned away is on the
    // silhouette: the plane through it and the eye bounds the shadow.
    const Array<Vector3>& vertices = antiPortal.hullVertices;
    const Array<uint16_t>& indices = antiPortal.hullIndices;
    for (int t = 0; t < triangles; t++) {
        if (!facing[t])
            continue;
        for (int e = 0; e < 3; e++) {
            const uint16_t neighbour = antiPortal.edgeNeighbours[3 * t + e];
            if (neighbour != kNoNeighbour && neighbour < triangles && facing[neighbour])
                continue;
            const Vector3& from = vertices[indices[3 * t + e]];
            const Vector3& to = vertices[indices[3 * t + (e + 1) % 3]];
            out.Push(new Plane(Plane::FromPoints(eye, to, from)));
        }
    }
}

const Array<Plane*>& CachedOccluderPlanes(AntiPortal& antiPortal, const Vector3& eye)
{
    if (!antiPortal.occluderPlanes) {
        antiPortal.occluderPlanes = new Array<Plane*>();
        BuildOccluderPlanes(antiPortal, eye, *antiPortal.occluderPlanes);
    }
    return *antiPortal.occluderPlanes;
}

void ReleaseOccluderPlanes(const Array<AntiPortal*>& antiPortals)
{
    for (AntiPortal* antiPortal : antiPortals)
        antiPortal->DeleteOccluderPlanes();
}

namespace {

struct Candidate {
    AntiPortal* antiPortal;
    Vector3 centre;
    Vector3 halfSize;
    float distance;
};

}  // namespace

bool AnyOccluderHidesBox(const OccluderList& occluders, const Vector3& centre, const Vector3& halfSize)
{
    for (const Array<Plane*>* occluder : occluders)
        if (ClassifyBoxInPlanes(*occluder, centre, halfSize) == ConvexVolume::BoxInside)
            return true;
    return false;
}

void SelectAntiPortals(const Array<AntiPortal*>& antiPortals, const ConvexVolume& volume, const Vector3& eye,
                       const OccluderList* stack, OccluderList& out)
{
    Array<Candidate> sorted;
    for (AntiPortal* antiPortal : antiPortals) {
        if (antiPortal->disabled)
            continue;
        Candidate c{antiPortal, antiPortal->box.GetCenter(), antiPortal->box.GetHalfSize(), 0.0f};
        if (volume.ClassifyBox(c.centre, c.halfSize) == ConvexVolume::BoxOutside)
            continue;
        if (stack) {
            if (antiPortal->occluderPlanes && stack->Find(antiPortal->occluderPlanes) >= 0)
                continue;
            if (AnyOccluderHidesBox(*stack, c.centre, c.halfSize))
                continue;
        }
        c.distance = (c.centre - eye).Length();
        // Nearest first; one as near as an earlier one goes after it.
        int at = sorted.Count();
        for (int i = 0; i < sorted.Count(); i++) {
            if (sorted[i].distance > c.distance) {
                at = i;
                break;
            }
        }
        sorted.Push(c);
        for (int i = sorted.Count() - 1; i > at; i--)
            sorted[i] = sorted[i - 1];
        sorted[at] = c;
    }

    for (int i = 0; i < sorted.Count(); i++) {
        const Array<Plane*>& planes = CachedOccluderPlanes(*sorted[i].antiPortal, eye);
        out.Push(&planes);
        for (int j = i + 1; j < sorted.Count();) {
            if (ClassifyBoxInPlanes(planes, sorted[j].centre, sorted[j].halfSize) == ConvexVolume::BoxInside)
                sorted.RemoveAt(j);
            else
                j++;
        }
    }
}

bool IsPolygonVisible(const ConvexPolygon& polygon, const OccluderList& occluders)
{
    // Fixed scratch, so the test allocates nothing: pending fragments with
    // the occluder each is to be tested against next.
    static ConvexPolygon fragments[kFragmentPool];
    static int nextOccluder[kFragmentPool];
    static ConvexPolygon current, front, back;

    int pending = 0;
    fragments[pending] = polygon;
    nextOccluder[pending++] = 0;
    while (pending > 0) {
        pending--;
        current = fragments[pending];
        int k = nextOccluder[pending];
        for (;;) {
            if (k >= occluders.Count())
                return true;
            // What of the fragment lies in front of each plane of the
            // occluder is outside it; those pieces go on to the next one.
            const int base = pending;
            bool outside = false;
            for (const Plane* plane : *occluders[k]) {
                const int result = current.Split(*plane, front, back, kSplitEpsilon);
                if (result == ConvexPolygon::SplitBack)
                    continue;
                if (result == ConvexPolygon::SplitFront) {
                    outside = true;
                    break;
                }
                if (pending >= kFragmentPool)
                    return true;
                fragments[pending] = front;
                nextOccluder[pending++] = k + 1;
            }
            if (!outside)
                break;
            pending = base;
            k++;
        }
    }
    return false;
}
