/*
 * Computes volume, mass, centre of mass and inertia tensor for a solid sphere or for a uniform
 * solid bounded by triangles, and shifts a tensor by the parallel-axis rule; KitMatrix3 carries
 * the tensors. ComputeSolid sums in double over tetrahedra and writes out only after every check
 * passes.
 */
#include "physics/kit/KitMassProperties.h"

#include <cmath>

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
    // Rows are read through Vector3's operator[].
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
    if (!(radius > 0.0f) || !(mass > 0.0f))
        return false;
    // For example, r = 2 and m = 5 give a volume of about 33.51 and 8 on each diagonal element.
    out.volume = 4.0f / 3.0f * 3.1415927f * radius * radius * radius;
    out.mass = mass;
    out.centerOfMass = Vector3(0.0f, 0.0f, 0.0f);
    float i = 0.4f * mass * radius * radius;
    out.inertiaTensor = KitMatrix3::Diagonal(Vector3(i, i, i));
    return true;
}

bool KitMassProperties::ComputeSolid(const std::vector<Vector3>& points, const std::vector<uint32_t>& triangles,
                                     bool convex, float mass, KitMassProperties& out)
{
    if (!(mass > 0.0f) || points.empty())
        return false;
    // Tetrahedra from a point inside (the mean of the points for a hull) to
    // every triangle; each adds its volume, its centre times its volume and
    // its second moment  V/20 (sum of p p^T over the corners + s s^T),
    // s the sum of the corners.
    double rx = 0.0, ry = 0.0, rz = 0.0;
    for (const Vector3& p : points)
        rx += p.x, ry += p.y, rz += p.z;
    // The mean of all points, including any no triangle uses, is the apex shared by every
    // tetrahedron.
    const double n = static_cast<double>(points.size());
    const double r[3] = {rx / n, ry / n, rz / n};
    double volume = 0.0;
    double moment[3] = {0.0, 0.0, 0.0};
    double second[3][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
    // Indices are taken in threes; one or two trailing indices are ignored, and any index out of
    // range fails the whole computation.
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        if (triangles[t] >= points.size() || triangles[t + 1] >= points.size() || triangles[t + 2] >= points.size())
            return false;
        double c[4][3];
        c[0][0] = r[0], c[0][1] = r[1], c[0][2] = r[2];
        for (int k = 0; k < 3; ++k) {
            const Vector3& p = points[triangles[t + k]];
            c[k + 1][0] = p.x, c[k + 1][1] = p.y, c[k + 1][2] = p.z;
        }
        double e[3][3];
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a)
                e[k][a] = c[k + 1][a] - c[0][a];
        // The determinant of the three edges from the apex, over 6, is the signed volume, its sign
        // set by the triangle's winding as seen from the apex.
        double v = (e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                    e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                    e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0])) /
                   6.0;
        // Taking the absolute value lets mixed windings add up; the apex is the mean of the hull's
        // points, so it lies inside.
        if (convex)
            v = std::fabs(v);
        double sum[3] = {0.0, 0.0, 0.0};
        for (int k = 0; k < 4; ++k)
            for (int a = 0; a < 3; ++a)
                sum[a] += c[k][a];
        volume += v;
        for (int a = 0; a < 3; ++a)
            moment[a] += v * sum[a] / 4.0;
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                double corners = 0.0;
                for (int k = 0; k < 4; ++k)
                    corners += c[k][a] * c[k][b];
                second[a][b] += v / 20.0 * (corners + sum[a] * sum[b]);
            }
    }
    // A surface wound the other way gives everything negated.
    if (volume < 0.0) {
        volume = -volume;
        for (int a = 0; a < 3; ++a) {
            moment[a] = -moment[a];
            for (int b = 0; b < 3; ++b)
                second[a][b] = -second[a][b];
        }
    }
    // This also fails for an empty triangle list, a flat surface or a NaN.
    if (!(volume > 1e-12) || !std::isfinite(volume))
        return false;
    const double centre[3] = {moment[0] / volume, moment[1] / volume, moment[2] / volume};
    // The second moment about the centre, then the inertia of the mass.
    double about[3][3];
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            about[a][b] = second[a][b] - volume * centre[a] * centre[b];
    const double density = static_cast<double>(mass) / volume;
    const double trace = about[0][0] + about[1][1] + about[2][2];
    KitMatrix3 tensor;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            tensor.m[a][b] = static_cast<float>(density * ((a == b ? trace : 0.0) - about[a][b]));
    out.volume = static_cast<float>(volume);
    out.mass = mass;
    out.centerOfMass =
        Vector3(static_cast<float>(centre[0]), static_cast<float>(centre[1]), static_cast<float>(centre[2]));
    out.inertiaTensor = tensor;
    return true;
}

void KitMassProperties::Scale(float k)
{
    // Volume and centre are untouched, so the density scales along with the mass.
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
