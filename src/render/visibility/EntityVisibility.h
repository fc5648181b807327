#pragma once

#include "core/Array.h"
#include "math/AABB.h"
#include "math/Plane.h"
#include "math/Vector3.h"

class Entity;
class Portal;
class World;

// Whether an entity can be seen from the eye through its World's zones and
// portals alone (no frustum, anti-portals or distance): true when the eye is
// in no zone or in one that holds the entity, else whether some chain of
// portals that cut the eye-to-box volume reaches a zone holding it. At each
// zone the first portal that passes decides.
bool IsEntityVisible(const Entity& entity, const Vector3& eye);

// Empties out, then fills it with the planes of the eye-to-box volume: the
// box's faces turned away from the eye, and a plane through the eye and each
// edge between a face turned toward it and one turned away. With the eye
// inside the box, the six faces.
void BuildEyeBoxPlanes(const AABB& box, const Vector3& eye, Array<Plane*>& out);

// Clips the portal's outline to the planes; false when it lies wholly
// outside one. Otherwise out gets a copy of the planes and, per edge of the
// clipped outline, the plane through the eye and that edge.
bool ClipPortalToPlanes(const World& world, const Vector3& eye, const Array<Plane*>& planes, const Portal& portal,
                        Array<Plane*>& out);

// Empties out (deleting its planes), then appends a copy of every plane of
// the source in order.
void CopyPlaneList(Array<Plane*>& out, const Array<Plane*>& source);
