#pragma once

#include "math/Vector3.h"
#include "math/Vector4.h"

// A plane stored as a Vector4: the normal in x, y, z and the distance d in w.
// The signed distance of p is normal . p - d, positive on the side the normal
// points to.
class Plane : public Vector4 {
public:
    Plane() = default;
    constexpr Plane(float nx, float ny, float nz, float d) : Vector4(nx, ny, nz, d) {}
    constexpr Plane(const Vector4& v) : Vector4(v) {}

    // Normal = normalised (p2 - p1) x (p3 - p1), d = normal . p1.
    static Plane FromPoints(const Vector3& p1, const Vector3& p2, const Vector3& p3);
    // Normal as given, d = normal . point.
    static Plane FromNormalAndPoint(const Vector3& normal, const Vector3& point);

    Vector3 Normal() const { return Vector3(x, y, z); }
    float D() const { return w; }

    float Distance(const Vector3& p) const { return x * p.x + y * p.y + z * p.z - w; }
    // Divides all four components by the normal's length and returns that
    // length; a zero normal is the caller's concern.
    float Normalize();

    // Normal components within 0.0001 and distances within 0.01, both strict.
    static bool IsEqual(const Plane& a, const Plane& b);
};

// True when the point is on or behind every plane (an empty list holds every
// point).
bool PointInsidePlanes(const Plane* const* planes, int count, const Vector3& p);

// The same over any container of Plane pointers with Count() and At(i), such
// as the engine's Array.
template <class PlaneList>
bool PointInsidePlanes(const PlaneList& planes, const Vector3& p)
{
    for (int i = 0; i < planes.Count(); i++)
        if (planes.At(i)->Distance(p) > 0.0f)
            return false;
    return true;
}
