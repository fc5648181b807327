/*
 * Ray-triangle tests, and a scan of a world mesh's index triples that reports the first triangle
 * crossing a segment.
 */
#include "nav/NavGeometry.h"

#include "world/WorldMesh.h"

bool IntersectSegmentTriangle(const Ray& ray, const Vector3& p0, const Vector3& p1, const Vector3& p2, float& t)
{
    const Vector3 e1 = p1 - p0;
    const Vector3 e2 = p2 - p0;
    const Vector3 pvec = Vector3::Cross(ray.direction, e2);
    float det = e1.Dot(pvec);
    Vector3 tvec;
    // A negative determinant means the back face. Flipping both tvec and det lets one set of range
    // tests serve either face, and t keeps its sign because qvec flips with tvec.
    if (det > 0.0f) {
        tvec = ray.origin - p0;
    } else {
        tvec = p0 - ray.origin;
        det = -det;
    }
    if (det < 0.0001f)
        return false;
    const float u = tvec.Dot(pvec);
    if (u < 0.0f || u > det)
        return false;
    const Vector3 qvec = Vector3::Cross(tvec, e1);
    const float v = ray.direction.Dot(qvec);
    if (v < 0.0f || u + v > det)
        return false;
    // Example: triangle (0,0,0), (1,0,0), (0,1,0), origin (0.2,0.2,1), direction (0,0,-1) gives
    // det 1, u 0.2, v 0.2 and t 1.
    t = e2.Dot(qvec) * (1.0f / det);
    return true;
}

bool MeshBlocksSegment(const WorldMesh& mesh, const Ray& ray, float length)
{
    const int vertexCount = mesh.vertices.Count();
    for (int k = 0; k + 2 < mesh.indices.Count(); k += 3) {
        const int a = mesh.indices[k], b = mesh.indices[k + 1], c = mesh.indices[k + 2];
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
            continue;
        float t;
        if (IntersectSegmentTriangle(ray, mesh.VertexPosition(a), mesh.VertexPosition(b), mesh.VertexPosition(c), t)
            && t > 0.0f && t < length)
            return true;
    }
    return false;
}
