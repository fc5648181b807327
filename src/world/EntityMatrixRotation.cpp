#include "math/Matrix4.h"
#include "world/Entity.h"

Quaternion Entity::GetMatrixRotation() const
{
    // Unit rows: the scale goes, the turn stays.
    Matrix4 m = Matrix4::Identity();
    for (int r = 0; r < 3; ++r) {
        Vector3 row(matrix(r, 0), matrix(r, 1), matrix(r, 2));
        row.Normalize();
        m(r, 0) = row.x;
        m(r, 1) = row.y;
        m(r, 2) = row.z;
    }
    return Quaternion(m);
}
