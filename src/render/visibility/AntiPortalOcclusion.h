#pragma once

#include "core/Array.h"
#include "math/ConvexPolygon.h"
#include "math/ConvexVolume.h"
#include "math/Plane.h"
#include "math/Vector3.h"

class AntiPortal;

// An occluder is the plane set that bounds the space an anti-portal hides
// from the eye (planes face outwards: inside is hidden). The portal walk keeps
// a stack of those that partly cover the path it is walking.
using OccluderList = Array<const Array<Plane*>*>;

// Empties out, then fills it with the occluder planes of the anti-portal seen
// from the eye: every hull plane that faces the eye and one plane through the
// eye and each silhouette edge. Writes the anti-portal's facing bytes. With
// the eye inside the hull nothing faces it and the list stays empty.
void BuildOccluderPlanes(AntiPortal& antiPortal, const Vector3& eye, Array<Plane*>& out);

// The anti-portal's cached occluder planes, built for this eye when it has
// none. The cache holds until ReleaseOccluderPlanes (the eye moved).
const Array<Plane*>& CachedOccluderPlanes(AntiPortal& antiPortal, const Vector3& eye);

// Drops the cached occluder planes of every anti-portal of the list.
void ReleaseOccluderPlanes(const Array<AntiPortal*>& antiPortals);

// The anti-portals in view of the volume, nearest first, as their occluder
// planes (appended to out), leaving out every one hidden wholly behind a
// nearer one. Disabled anti-portals and those outside the volume are skipped;
// with a stack (the portal walk), so are those already on it or hidden
// wholly by one of its occluders.
void SelectAntiPortals(const Array<AntiPortal*>& antiPortals, const ConvexVolume& volume, const Vector3& eye,
                       const OccluderList* stack, OccluderList& out);

// True when some occluder of the list hides the box (centre, half size) wholly.
bool AnyOccluderHidesBox(const OccluderList& occluders, const Vector3& centre, const Vector3& halfSize);

// True when some part of the polygon lies outside every occluder of the list
// (an empty list hides nothing). Uses static scratch: not re-entrant. More
// fragments than its pool holds count as visible.
bool IsPolygonVisible(const ConvexPolygon& polygon, const OccluderList& occluders);
