#pragma once

#include "math/Vector3.h"
#include "world/Ray.h"

class WorldMesh;

#include <cmath>

// Length of a - b. Inline: the searches call it for every step they weigh.
inline float Distance(const Vector3& a, const Vector3& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

// Ray against one triangle, either face. On a hit t is the ray parameter in
// units of the direction's length; t is not limited (hits behind the origin
// and past any segment end are reported; callers test the range). The
// parallel test compares the unnormalised determinant with 0.0001, so very
// small triangles are missed. Edges and corners count as hits.
bool IntersectSegmentTriangle(const Ray& ray, const Vector3& p0, const Vector3& p1, const Vector3& p2, float& t);

// Whether the ray meets one of the mesh's triangles strictly between 0 and
// length along it (length in units of the direction's length). Triangles
// naming a vertex past the mesh's vertices are skipped.
bool MeshBlocksSegment(const WorldMesh& mesh, const Ray& ray, float length);
