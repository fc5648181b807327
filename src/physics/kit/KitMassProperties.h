#pragma once

#include "math/Vector3.h"

#include <cstdint>
#include <vector>

// A 3 x 3 matrix of the kit layer, element (row, column); used for local
// inertia tensors. A new one is all zero.
struct KitMatrix3 {
    float m[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

    float& operator()(int row, int column) { return m[row][column]; }
    float operator()(int row, int column) const { return m[row][column]; }

    static KitMatrix3 Zero() { return KitMatrix3(); }
    // Zero with (a.x, a.y, a.z) on the diagonal.
    static KitMatrix3 Diagonal(const Vector3& a);
    // Every element the same value.
    static KitMatrix3 Filled(float value);
    // The matrix whose rows are a, b and c.
    static KitMatrix3 FromRows(const Vector3& a, const Vector3& b, const Vector3& c);
    Vector3 Row(int r) const { return Vector3(m[r][0], m[r][1], m[r][2]); }
    Vector3 Column(int c) const { return Vector3(m[0][c], m[1][c], m[2][c]); }
    Vector3 GetDiagonal() const { return Vector3(m[0][0], m[1][1], m[2][2]); }
    // Every element times s.
    KitMatrix3 Scaled(float s) const;
    bool operator==(const KitMatrix3& o) const;
};

// Mass properties of a solid: a new record is all zero.
struct KitMassProperties {
    float volume = 0.0f;
    float mass = 0.0f;
    Vector3 centerOfMass{0.0f, 0.0f, 0.0f};
    KitMatrix3 inertiaTensor;

    // A solid sphere about its centre: inertia 0.4 m r^2 on the diagonal.
    // A radius or mass of 0 or less (or NaN) computes nothing: false and
    // the record is left as it was.
    static bool ComputeSphere(float radius, float mass, KitMassProperties& out);
    // A uniform solid bounded by triangles (three indices each), about its
    // own centre of volume. convex: the triangles bound a convex hull in any
    // winding; otherwise they close a surface wound one way throughout.
    // Nothing encloses volume, or mass is 0 or less (or NaN): false and the
    // record is left as it was.
    static bool ComputeSolid(const std::vector<Vector3>& points, const std::vector<uint32_t>& triangles, bool convex,
                             float mass, KitMassProperties& out);
    // Mass and every inertia element times k; the centre stays.
    void Scale(float k);
};

// The parallel-axis shift of a tensor between the centre of mass and a
// point at offset c from it: I + m (|c|^2 E - c c^T). A negative mass moves
// the tensor back towards the centre.
KitMatrix3 KitShiftInertia(const KitMatrix3& tensor, float mass, const Vector3& c);
