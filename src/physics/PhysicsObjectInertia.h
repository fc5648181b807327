#pragma once

#include "math/Vector3.h"

class KitBody;

// A 3 x 3 inertia tensor in a body's local axes, element (row, column) at
// m[row * 3 + column].
struct InertiaTensor {
    float m[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};

    float& At(int row, int column) { return m[row * 3 + column]; }
    float At(int row, int column) const { return m[row * 3 + column]; }
    static InertiaTensor Diagonal(float a, float b, float c);
    static InertiaTensor Filled(float value);
    // Adds mass x (|c|^2 E - c c^T): carries the tensor from the centre of
    // mass c to the origin (a negative mass carries it back).
    void ShiftByParallelAxis(const Vector3& c, float mass);
};

// The body's local inertia tensor and centre of mass through the kit layer.
InertiaTensor GetLocalInertia(const KitBody* body);
void SetLocalInertia(KitBody* body, const InertiaTensor& inertia);
Vector3 GetLocalCenterOfMass(const KitBody* body);
void SetLocalCenterOfMass(KitBody* body, const Vector3& center);
