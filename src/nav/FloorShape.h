#pragma once

#include "core/Array.h"
#include "math/Vector3.h"
#include "nav/FloorGeometry.h"

#include <cfloat>
#include <cmath>

// What the floors of both families share: one connected piece of walkable
// ground as a soup of triangles (three corners each, with their true
// heights) and the loops (ContourT, owned) that bound it from above.
template <class ContourT>
class FloorShape {
public:
    FloorShape() = default;
    FloorShape(const FloorShape&) = delete;
    FloorShape& operator=(const FloorShape&) = delete;
    ~FloorShape() { Clear(); }

    // Every contour accepts p; a floor without contours contains every point.
    bool ContainsPoint(const Vector3& p) const
    {
        for (const ContourT* contour : contours)
            if (!contour->ContainsPoint(p))
                return false;
        return true;
    }

    // The first triangle, in list order, under p in x/z sets p.y; false and p
    // unchanged when none lies under it.
    bool ProjectPoint(Vector3& p) const
    {
        const int triangles = GetTriangleCount();
        for (int k = 0; k < triangles; k++)
            if (ProjectOntoTriangle(p, vertices[3 * k], vertices[3 * k + 1], vertices[3 * k + 2]))
                return true;
        return false;
    }

    // The true 3-D area of the triangles.
    float GetArea() const
    {
        float area = 0.0f;
        const int triangles = GetTriangleCount();
        for (int k = 0; k < triangles; k++) {
            const Vector3& a = vertices[3 * k];
            const Vector3 cross = Vector3::Cross(vertices[3 * k + 1] - a, vertices[3 * k + 2] - a);
            area += cross.Length() * 0.5f;
        }
        return area;
    }

    // Extremes of x and z over the corners; FLT_MAX and -FLT_MAX without any.
    void GetBounds(float& minX, float& minZ, float& maxX, float& maxZ) const
    {
        minX = minZ = FLT_MAX;
        maxX = maxZ = -FLT_MAX;
        for (const Vector3& v : vertices) {
            if (v.x < minX)
                minX = v.x;
            if (v.x > maxX)
                maxX = v.x;
            if (v.z < minZ)
                minZ = v.z;
            if (v.z > maxZ)
                maxZ = v.z;
        }
    }

    void Scale(float factor)
    {
        for (Vector3& v : vertices)
            v *= factor;
        for (ContourT* contour : contours)
            contour->Scale(factor);
    }

    void FlipZ()
    {
        for (Vector3& v : vertices)
            v.z = -v.z;
        for (ContourT* contour : contours)
            contour->FlipZ();
    }

    // Deletes every contour and empties both lists, releasing their storage.
    void Clear()
    {
        contours.DeleteAll();
        contours.Reset(0);
        vertices.Reset(0);
    }

    void AddTriangle(const Vector3& a, const Vector3& b, const Vector3& c)
    {
        vertices.Push(a);
        vertices.Push(b);
        vertices.Push(c);
    }
    // The floor takes ownership.
    void AddContour(ContourT* contour) { contours.Push(contour); }

    int GetTriangleCount() const { return vertices.Count() / 3; }
    const Vector3& GetVertex(int i) const { return vertices[i]; }
    int GetContourCount() const { return contours.Count(); }

    Array<ContourT*> contours;
    Array<Vector3> vertices;

protected:
    // Visits the grid of the given spacing over the corners' x/z bounds,
    // centred on them, row by row (z rising, x rising within a row), with
    // every point at y 0 and inside the contours. A floor without corners, a
    // spacing that is not above 0, or bounds too wide for an int count of
    // grid points visit nothing.
    template <class Visit>
    void WalkGrid(float step, Visit visit) const
    {
        // Grid points on each side of a floor's centre, at most.
        constexpr float kMaxGridHalf = 1073741824.0f;
        if (!(step > 0.0f) || vertices.Count() == 0)
            return;
        float minX, minZ, maxX, maxZ;
        GetBounds(minX, minZ, maxX, maxZ);
        const float cx = (minX + maxX) / 2.0f;
        const float cz = (minZ + maxZ) / 2.0f;
        const float halfX = std::floor((maxX - cx) / step);
        const float halfZ = std::floor((maxZ - cz) / step);
        if (!(halfX >= 0.0f && halfX < kMaxGridHalf && halfZ >= 0.0f && halfZ < kMaxGridHalf))
            return;
        const int nx = int(halfX);
        const int nz = int(halfZ);
        for (int j = -nz; j <= nz; j++) {
            for (int i = -nx; i <= nx; i++) {
                Vector3 q(cx + float(i) * step, 0.0f, cz + float(j) * step);
                if (ContainsPoint(q))
                    visit(q);
            }
        }
    }
};
