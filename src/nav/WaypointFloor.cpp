#include "nav/FloorGeometry.h"
#include "nav/WaypointFloor.h"

#include <cfloat>
#include <cmath>

namespace {

// Grid points on each side of a floor's centre, at most.
constexpr float kMaxGridHalf = 1073741824.0f;

} // namespace

bool WaypointFloor::ContainsPoint(const Vector3& p) const
{
    for (const WaypointFloorContour* contour : contours)
        if (!contour->ContainsPoint(p))
            return false;
    return true;
}

bool WaypointFloor::ProjectPoint(Vector3& p) const
{
    const int triangles = GetTriangleCount();
    for (int k = 0; k < triangles; k++)
        if (ProjectOntoTriangle(p, vertices[3 * k], vertices[3 * k + 1], vertices[3 * k + 2]))
            return true;
    return false;
}

float WaypointFloor::GetArea() const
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

void WaypointFloor::SamplePoints(float step, Array<Vector3>& out) const
{
    if (!(step > 0.0f) || vertices.Count() == 0)
        return;
    float minX = FLT_MAX, minZ = FLT_MAX, maxX = -FLT_MAX, maxZ = -FLT_MAX;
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
    const float cx = (minX + maxX) / 2.0f;
    const float cz = (minZ + maxZ) / 2.0f;
    const float halfX = std::floor((maxX - cx) / step);
    const float halfZ = std::floor((maxZ - cz) / step);
    // Corners at the ends of the float range (or no finite x or z at all)
    // leave no grid that an int can count: such a floor adds nothing.
    if (!(halfX >= 0.0f && halfX < kMaxGridHalf && halfZ >= 0.0f && halfZ < kMaxGridHalf))
        return;
    const int nx = int(halfX);
    const int nz = int(halfZ);
    for (int j = -nz; j <= nz; j++) {
        for (int i = -nx; i <= nx; i++) {
            Vector3 q(cx + float(i) * step, 0.0f, cz + float(j) * step);
            if (!ContainsPoint(q))
                continue;
            if (!ProjectPoint(q)) {
                // Inside the contours but off the triangles: the nearest
                // corner's height (the first of equally near corners).
                int nearest = 0;
                float best = FLT_MAX;
                for (int k = 0; k < vertices.Count(); k++) {
                    const float dx = vertices[k].x - q.x;
                    const float dz = vertices[k].z - q.z;
                    const float d = dx * dx + dz * dz;
                    if (k == 0 || d < best) {
                        best = d;
                        nearest = k;
                    }
                }
                q.y = vertices[nearest].y;
            }
            out.Push(q);
        }
    }
}

void WaypointFloor::Scale(float factor)
{
    for (Vector3& v : vertices)
        v *= factor;
    for (WaypointFloorContour* contour : contours)
        contour->Scale(factor);
}

void WaypointFloor::FlipZ()
{
    for (Vector3& v : vertices)
        v.z = -v.z;
    for (WaypointFloorContour* contour : contours)
        contour->FlipZ();
}

void WaypointFloor::Clear()
{
    contours.DeleteAll();
    contours.Reset(0);
    vertices.Reset(0);
}

void WaypointFloor::AddTriangle(const Vector3& a, const Vector3& b, const Vector3& c)
{
    vertices.Push(a);
    vertices.Push(b);
    vertices.Push(c);
}
