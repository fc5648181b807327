#pragma once

#include "math/Vector3.h"
#include "math/Vector4.h"

#include "physics/kit/ConvexHullCache.h"
#include "physics/kit/KitMassProperties.h"

#include <vector>

// Hull planes (outward normal, distance) and vertices of a point set, and
// its volume; false when the hull computer refuses the points. With solid,
// also the mass properties of the solid hull for a mass of 1 (mass 0 when
// it encloses nothing).
bool BuildHull(const std::vector<Vector3>& points, std::vector<Vector4>& planes, std::vector<Vector3>& vertices,
               float& volume, KitMassProperties* solid = nullptr);
// A cached hull used at a scale: the entry's planes and vertices, brought
// from the entry's scale to this one when it has more than 3 planes (the
// entry itself stays), and the volume they enclose.
void TakeCachedHull(const ConvexHullCache::Entry& entry, float scale, std::vector<Vector4>& planes,
                    std::vector<Vector3>& vertices, float& volume, KitMassProperties* solid = nullptr);
// A new hull of the points, welded first unless welding leaves no solid.
bool BuildWeldedHull(const std::vector<Vector3>& points, std::vector<Vector4>& planes, std::vector<Vector3>& vertices,
                     float& volume, KitMassProperties* solid = nullptr);
