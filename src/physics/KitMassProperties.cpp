/*
 * Small 3x3 matrix helpers and mass properties: a solid sphere's properties, uniform scaling, and
 * the parallel-axis shift of an inertia tensor.
 */
#include "physics/KitMassProperties.h"

KitMatrix3 KitMatrix3::Diagonal(const Vector3& a)
{
    KitMatrix3 r;
    r.m[0][0] = a.x;
    r.m[1][1] = a.y;
    r.m[2][2] = a.z;
    return r;
}

KitMatrix3 KitMatrix3::Filled(float value)
{
    KitMatrix3 r;
    for (auto& row : r.m)
        for (float& e : row)
            e = value;
    return r;
}

KitMatrix3 KitMatrix3::FromRows(const Vector3& a, const Vector3& b, const Vector3& c)
{
    KitMatrix3 r;
    const Vector3* rows[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = (*rows[i])[j];
    return r;
}

KitMatrix3 KitMatrix3::Scaled(float s) const
{
    KitMatrix3 r = *this;
    for (auto& row : r.m)
        for (float& e : row)
            e *= s;
    return r;
}

bool KitMatrix3::operator==(const KitMatrix3& o) const
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (m[i][j] != o.m[i][j])
                return false;
    return true;
}

bool KitMassProperties::ComputeSphere(float radius, float mass, KitMassProperties& out)
{
    // Zero, negative or NaN input returns false and leaves out untouched.
    if (!(radius > 0.0f) || !(mass > 0.0f))
        return false;
    out.volume = 4.0f / 3.0f * 3.1415927f * radius * radius * radius;
    out.mass = mass;
    out.centerOfMass = Vector3(0.0f, 0.0f, 0.0f);
    // Solid sphere, 2/5 m r²; e.g. radius 1, mass 5 gives 2 on each axis.
    float i = 0.4f * mass * radius * radius;
    out.inertiaTensor = KitMatrix3::Diagonal(Vector3(i, i, i));
    return true;
}

void KitMassProperties::Scale(float k)
{
    // Volume stays; mass and tensor scale together.
    mass *= k;
    inertiaTensor = inertiaTensor.Scaled(k);
}

KitMatrix3 KitShiftInertia(const KitMatrix3& tensor, float mass, const Vector3& c)
{
    KitMatrix3 r = tensor;
    float squared = c.LengthSquared();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] += mass * ((i == j ? squared : 0.0f) - c[i] * c[j]);
    return r;
}
