#pragma once

#include "core/Array.h"
#include "math/ConvexPolygon.h"
#include "math/Plane.h"

class Portal;
class World;

// Precomputed zone-to-zone visibility: every zone's visible-zone list gains
// the zones some line of sight through a chain of portals reaches from it.
// Lists are appended to, never cleared.

// Runs BuildZoneVisibilityFrom for every zone of the World in index order.
void BuildZoneVisibility(World& world);

// Fills the visible-zone list of zone z: itself, its neighbours and what the
// anti-penumbra of each portal pair lets through further away.
void BuildZoneVisibilityFrom(World& world, int z);

// Appends to out, per edge of the target polygon, the plane through that
// edge and the vertex of the source portal's outline that separates the two
// (the anti-penumbra of the pair).
void BuildAntiPenumbra(const Portal& source, const ConvexPolygon& target, Array<Plane*>& out);

// Adds zone cur to zone z's list and follows every portal of cur (but the one
// it was entered through and those in that portal's plane) that the
// anti-penumbra still lets through. depth counts the portals followed so far:
// a chain never runs longer than the World has portals.
void ExtendZoneVisibility(World& world, int z, const Portal& source, const Array<Plane*>& antiPenumbra, int cur,
                          const Portal& entered, int depth);
