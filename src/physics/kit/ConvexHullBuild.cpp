/*
 * Turns point sets into convex hulls, described by outward planes, vertices and enclosed volume,
 * and can also give the mass properties of the solid hull. BuildHull does the work through
 * KitHull. BuildWeldedHull first merges near-duplicate points, and falls back to the raw points
 * when the welded set is too small or flat. TakeCachedHull rescales a cached entry's planes and
 * vertices, and rebuilds from them only to recover volume and mass properties.
 */
#include "physics/kit/ConvexHullBuild.h"

#include "physics/kit/KitHull.h"

#include <cmath>

namespace {

// The points with those closer than tolerance to an earlier one left out.
std::vector<Vector3> Weld(const std::vector<Vector3>& points, float tolerance)
{
    // Each point is tested against every point already kept, so the first point of a close cluster
    // survives. With tolerance 0.0001 the squared limit is 1e-8.
    std::vector<Vector3> out;
    const float tolSq = tolerance * tolerance;
    for (const Vector3& p : points) {
        bool close = false;
        for (const Vector3& q : out)
            if ((p - q).LengthSquared() <= tolSq) {
                close = true;
                break;
            }
        if (!close)
            out.push_back(p);
    }
    return out;
}

// True when the points span no volume (all on one plane, within tolerance).
bool IsFlat(const std::vector<Vector3>& points, float tolerance)
{
    // At least four points are needed to enclose any volume.
    if (points.size() < 4)
        return true;
    const Vector3& a = points[0];
    // The plane comes from point 0 and the first later pair whose cross product has squared length
    // above tolerance. If every pair is (near) collinear with point 0, the set counts as flat.
    for (size_t i = 1; i < points.size(); ++i)
        for (size_t j = i + 1; j < points.size(); ++j) {
            Vector3 n = (points[i] - a).Cross(points[j] - a);
            if (n.LengthSquared() <= tolerance)
                continue;
            n.Normalize();
            for (const Vector3& p : points)
                if (std::fabs(n.Dot(p - a)) > tolerance)
                    return false;
            return true;
        }
    return true;
}

} // namespace

// Hull planes (outward normal, distance) and vertices of a point set, and its volume.
bool BuildHull(const std::vector<Vector3>& points, std::vector<Vector4>& planes, std::vector<Vector3>& vertices,
               float& volume, KitMassProperties* solid)
{
    KitHull hull;
    if (!hull.Compute(points.data(), static_cast<int>(points.size())))
        return false;
    planes.clear();
    vertices = hull.GetVertices();
    if (solid) {
        // Hull faces are polygons, so each is fanned from its first vertex into triangles for the
        // mass computation: a quad 0,1,2,3 gives 0,1,2 and 0,2,3.
        std::vector<uint32_t> triangles;
        for (const std::vector<int>& face : hull.GetFaces())
            for (size_t k = 2; k < face.size(); ++k)
                triangles.insert(triangles.end(), {static_cast<uint32_t>(face[0]), static_cast<uint32_t>(face[k - 1]),
                                                   static_cast<uint32_t>(face[k])});
        *solid = KitMassProperties();
        KitMassProperties::ComputeSolid(vertices, triangles, true, 1.0f, *solid);
    }
    // The vertex average lies inside a convex hull. It serves as the apex of the tetrahedra summed
    // for volume and as the reference for orienting the planes.
    Vector3 inside(0.0f, 0.0f, 0.0f);
    for (const Vector3& v : vertices)
        inside += v;
    if (!vertices.empty())
        inside *= 1.0f / static_cast<float>(vertices.size());
    volume = 0.0f;
    for (const std::vector<int>& face : hull.GetFaces()) {
        Vector3 a = vertices[face[0]];
        Vector3 b = vertices[face[1]];
        Vector3 normal(0.0f, 0.0f, 0.0f);
        for (size_t k = 2; k < face.size(); ++k) {
            Vector3 c = vertices[face[k]];
            Vector3 n = (b - a).Cross(c - a);
            normal += n;
            // Each fan triangle forms a tetrahedron with the inside point, of volume |det|/6. With
            // inside at the origin and a, b, c the unit axes, this adds 1/6.
            volume += std::fabs((a - inside).Dot((b - inside).Cross(c - inside))) / 6.0f;
            b = c;
        }
        // The fan normals are summed, weighted by area, to give the face normal. A face of zero
        // area yields no plane.
        if (normal.Normalize() == 0.0f)
            continue;
        // Example of the flip below: normal (0,0,-1) through a=(0,0,1) gives d=-1. The inside
        // point (0,0,0) has dot 0 > -1, so the plane becomes (0,0,1) with d=1.
        float d = normal.Dot(a);
        // Outward: the hull's inside lies behind every plane.
        if (normal.Dot(inside) > d) {
            normal = normal.Negated();
            d = -d;
        }
        planes.emplace_back(normal.x, normal.y, normal.z, d);
    }
    return true;
}

void TakeCachedHull(const ConvexHullCache::Entry& entry, float scale, std::vector<Vector4>& planes,
                    std::vector<Vector3>& vertices, float& volume, KitMassProperties* solid)
{
    planes = entry.planes;
    vertices = entry.vertices;
    // Uniform scaling keeps the normals and multiplies plane distances and vertices by k. An entry
    // built at 2 and used at 3 gives k=1.5. A zero entry scale is skipped so it is never divided
    // by.
    if (planes.size() >= 4 && entry.scale != scale && entry.scale != 0.0f) {
        const float k = scale / entry.scale;
        for (Vector4& pl : planes)
            pl.w *= k;
        for (Vector3& v : vertices)
            v *= k;
    }
    std::vector<Vector4> unused;
    std::vector<Vector3> hullVertices;
    volume = 0.0f;
    // This rebuild only recomputes volume and, if asked, mass properties from the scaled vertices;
    // its planes are discarded. If the hull computer refuses the points, volume stays 0.
    BuildHull(vertices, unused, hullVertices, volume, solid);
}

bool BuildWeldedHull(const std::vector<Vector3>& points, std::vector<Vector4>& planes, std::vector<Vector3>& vertices,
                     float& volume, KitMassProperties* solid)
{
    const std::vector<Vector3> welded = Weld(points, 0.0001f);
    // Welding is kept only when it leaves at least four points that are not coplanar. Otherwise
    // the raw points go to the hull computer unchanged.
    const std::vector<Vector3>& use = (welded.size() > 3 && !IsFlat(welded, 1e-11f)) ? welded : points;
    return BuildHull(use, planes, vertices, volume, solid);
}
