#pragma once

#include "math/Vector3.h"

// Floor tests of both floor families: they work in the horizontal x/z plane
// (y is up) and take heights from the triangles.

// Whether p lies over triangle a, b, c in x/z (edges and corners included);
// when it does, p.y becomes the triangle's height there. p.x and p.z never
// change, and p is left alone when the result is false.
bool ProjectOntoTriangle(Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c);

// Whether segments p0-p1 and q0-q1 cross in x/z, both ends of each included;
// parallel segments never cross.
bool SegmentsIntersectXZ(const Vector3& p0, const Vector3& p1, const Vector3& q0, const Vector3& q1);
