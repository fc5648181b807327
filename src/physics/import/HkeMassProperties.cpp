/*
 * Computes uniform-density mass properties for spheres, boxes, closed triangle meshes and convex
 * hulls, and merges placed elements into one. Each factory returns an all-zero HkeMassElement when
 * the shape encloses no positive volume, so a caller can test the result instead of the input.
 * ConvexHull builds a hull with KitHull, fans its faces into triangles and passes them to Mesh,
 * which integrates in double precision before storing floats. CombineMassElements rotates each
 * element's tensor by its placement and shifts it to the common centre of mass.
 */
#include "physics/import/HkeMassProperties.h"

#include "physics/kit/KitHull.h"

#include <cmath>

namespace {

void SetDiagonal(HkeMassElement& e, float x, float y, float z)
{
    e.inertia[0][0] = x;
    e.inertia[1][1] = y;
    e.inertia[2][2] = z;
}

} // namespace

HkeMassElement HkeMassElement::Sphere(float radius, float mass)
{
    HkeMassElement e;
    e.volume = 4.0f / 3.0f * 3.14159265f * radius * radius * radius;
    if (!(e.volume > 0.0f))
        return HkeMassElement();
    e.mass = mass;
    float i = 0.4f * mass * radius * radius;
    SetDiagonal(e, i, i, i);
    return e;
}

// Takes half extents, so a full edge is 2h and m/3 (hy² + hz²) equals m/12 (ly² + lz²) for full
// lengths. For h = (1, 1, 1) and mass 3: volume 8, k = 1, every diagonal entry 2.
HkeMassElement HkeMassElement::Box(const Vector3& h, float mass)
{
    HkeMassElement e;
    e.volume = 8.0f * h.x * h.y * h.z;
    if (!(e.volume > 0.0f))
        return HkeMassElement();
    e.mass = mass;
    float k = mass / 3.0f;
    SetDiagonal(e, k * (h.y * h.y + h.z * h.z), k * (h.x * h.x + h.z * h.z), k * (h.x * h.x + h.y * h.y));
    return e;
}

HkeMassElement HkeMassElement::Mesh(const std::vector<Vector3>& v, const std::vector<int32_t>& idx, float mass)
{
    // Sum over the tetrahedra from the origin to each triangle: volume,
    // first moment and second moments (covariance).
    double volume = 0.0;
    double first[3] = {0, 0, 0};
    double cov[3][3] = {};
    // Triangles are read three indices at a time; one or two trailing indices are ignored. Every
    // index must lie within v.
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        const Vector3& a = v[idx[t]];
        const Vector3& b = v[idx[t + 1]];
        const Vector3& c = v[idx[t + 2]];
        // det is six times the signed volume of the tetrahedron (origin, a, b, c). For a =
        // (1,0,0), b = (0,1,0), c = (0,0,1) it is 1, giving volume 1/6 and first moment (1/24,
        // 1/24, 1/24), so the centre below is (1/4, 1/4, 1/4).
        double det = a.Dot(b.Cross(c));
        volume += det / 6.0;
        Vector3 s = a + b + c;
        for (int i = 0; i < 3; ++i)
            first[i] += det / 24.0 * s[i];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                cov[i][j] += det / 120.0 * (double(a[i]) * a[j] + double(b[i]) * b[j] + double(c[i]) * c[j] +
                                            double(s[i]) * s[j]);
    }
    // An empty or flat mesh, or one with NaN or infinite coordinates, yields the all-zero element.
    if (std::fabs(volume) < 1e-12 || !std::isfinite(volume))
        return HkeMassElement();
    HkeMassElement e;
    double density = mass / volume; // the sign of the volume cancels out
    e.volume = static_cast<float>(std::fabs(volume));
    e.mass = mass;
    double center[3];
    for (int i = 0; i < 3; ++i)
        center[i] = first[i] / volume;
    e.center.Set(static_cast<float>(center[0]), static_cast<float>(center[1]), static_cast<float>(center[2]));
    // c is the mass-weighted covariance about the centre of mass: the density-scaled second moment
    // minus m·center·centerᵀ.
    double c[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c[i][j] = cov[i][j] * density - mass * center[i] * center[j];
    // Inertia = trace(c)·Identity − c, so each diagonal entry sums the spreads along the other two
    // axes.
    double trace = c[0][0] + c[1][1] + c[2][2];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            e.inertia[i][j] = static_cast<float>((i == j ? trace : 0.0) - c[i][j]);
    return e;
}

HkeMassElement HkeMassElement::ConvexHull(const std::vector<Vector3>& points, float mass)
{
    KitHull hull;
    if (!hull.Compute(points.data(), static_cast<int>(points.size())))
        return HkeMassElement();
    std::vector<int32_t> indices;
    // Each face is a polygon of hull vertex indices, fanned from its first vertex: n vertices give
    // n − 2 triangles, and a face under three vertices adds none.
    for (const std::vector<int>& face : hull.GetFaces())
        for (size_t k = 1; k + 1 < face.size(); ++k) {
            indices.push_back(face[0]);
            indices.push_back(face[k]);
            indices.push_back(face[k + 1]);
        }
    return Mesh(hull.GetVertices(), indices, mass);
}

HkeMassElement CombineMassElements(const std::vector<HkeMassElement>& elements,
                                   const std::vector<KitTransform>& placements)
{
    // With no elements the result is all zero. placements must hold at least as many entries as
    // elements; entry k places element k.
    HkeMassElement total;
    Vector3 weighted(0.0f, 0.0f, 0.0f);
    std::vector<Vector3> centers;
    for (size_t k = 0; k < elements.size(); ++k) {
        centers.push_back(placements[k].Apply(elements[k].center));
        total.mass += elements[k].mass;
        total.volume += elements[k].volume;
        weighted += centers.back() * elements[k].mass;
    }
    // A zero total mass leaves the centre at the origin.
    if (total.mass > 0.0f)
        total.center = weighted * (1.0f / total.mass);
    for (size_t k = 0; k < elements.size(); ++k) {
        const HkeMassElement& e = elements[k];
        const KitTransform& p = placements[k];
        // R I R^T, then the shift from the element's centre to the common one.
        float ri[3][3] = {};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int m = 0; m < 3; ++m)
                    ri[i][j] += p.r[i][m] * e.inertia[m][j];
        // Parallel-axis shift m(|d|²·Identity − d·dᵀ). Two elements of mass 1 at x = ±1 give
        // centre 0, d = (±1, 0, 0), and each adds (0, 1, 1) to the diagonal.
        Vector3 d = centers[k] - total.center;
        float dd = d.Dot(d);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                float rotated = 0.0f;
                for (int m = 0; m < 3; ++m)
                    rotated += ri[i][m] * p.r[j][m];
                total.inertia[i][j] += rotated + e.mass * ((i == j ? dd : 0.0f) - d[i] * d[j]);
            }
    }
    return total;
}
