#pragma once

#include <cstdint>
#include <vector>

#include "math/Vector3.h"
#include "physics/kit/KitTransform.h"

// Mass properties of a solid of uniform density: its volume, mass, centre of
// mass and inertia tensor about that centre (rows). All zero for a shape
// that encloses no volume.
struct HkeMassElement {
    float volume = 0.0f;
    float mass = 0.0f;
    Vector3 center{0.0f, 0.0f, 0.0f};
    float inertia[3][3] = {};

    static HkeMassElement Sphere(float radius, float mass);
    static HkeMassElement Box(const Vector3& halfExtents, float mass);
    // A closed triangle mesh (three indices a triangle, outward winding
    // either way: the sign of the volume is taken care of).
    static HkeMassElement Mesh(const std::vector<Vector3>& vertices, const std::vector<int32_t>& indices, float mass);
    // The convex hull of the points.
    static HkeMassElement ConvexHull(const std::vector<Vector3>& points, float mass);
};

// Placed elements combined: total mass, common centre and the tensor about
// it (parallel-axis shift of each element's placed tensor).
HkeMassElement CombineMassElements(const std::vector<HkeMassElement>& elements,
                                   const std::vector<KitTransform>& placements);
