/*
 * Maps a point through all sixteen elements of a Matrix4 and divides by w, using one reciprocal
 * for the three components.
 */
#include "math/TransformCoord.h"

Vector3 TransformCoord(const Matrix4& m, const Vector3& p)
{
    const float* e = m.Data();
    const float w = p.x * e[3] + p.y * e[7] + p.z * e[11] + e[15];
    const float r = 1.0f / w;
    return Vector3((p.x * e[0] + p.y * e[4] + p.z * e[8] + e[12]) * r,
                   (p.x * e[1] + p.y * e[5] + p.z * e[9] + e[13]) * r,
                   (p.x * e[2] + p.y * e[6] + p.z * e[10] + e[14]) * r);
}
