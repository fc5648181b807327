/*
 * Builds inertia tensors and shifts them to another reference point by the parallel-axis rule.
 */
#include "physics/PhysicsObjectInertia.h"

#include "physics/KitBody.h"

InertiaTensor InertiaTensor::Diagonal(float a, float b, float c)
{
    InertiaTensor t;
    t.At(0, 0) = a;
    t.At(1, 1) = b;
    t.At(2, 2) = c;
    return t;
}

InertiaTensor InertiaTensor::Filled(float value)
{
    InertiaTensor t;
    // Sets every stored element, off-diagonals included.
    for (float& e : t.m)
        e = value;
    return t;
}

void InertiaTensor::ShiftByParallelAxis(const Vector3& c, float mass)
{
    const float lengthSq = c.LengthSquared();
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            At(r, k) += mass * ((r == k ? lengthSq : 0.0f) - c[r] * c[k]);
}

InertiaTensor GetLocalInertia(const KitBody* body)
{
    (void)body;
    return InertiaTensor();
}

void SetLocalInertia(KitBody* body, const InertiaTensor& inertia)
{
    (void)body, (void)inertia;
}

Vector3 GetLocalCenterOfMass(const KitBody* body)
{
    (void)body;
    return Vector3(0.0f, 0.0f, 0.0f);
}

void SetLocalCenterOfMass(KitBody* body, const Vector3& center)
{
    (void)body, (void)center;
}
