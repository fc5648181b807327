/*
 * Builds compound library shapes from kit shapes: a list puts every child at the identity, and a
 * transform puts one child at a placement made orthonormal. Every input is checked before anything
 * is allocated, so a null result leaves the children untouched. Each child of a new shape gains
 * one reference, and the shape records the child in its children list.
 */
#include "physics/kit/KitCompoundShapes.h"

#include "physics/kit/KitConvert.h"
#include "physics/kit/KitMoppCode.h" // the shape's members need it whole
#include "physics/kit/KitShape.h"

#include <btBulletCollisionCommon.h>

#include <cmath>

namespace {

// Any NaN or infinity among the nine rotation entries or the translation rejects the placement.
bool Finite(const float rotation[3][3], const Vector3& t)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!std::isfinite(rotation[i][j]))
                return false;
    return std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z);
}

bool Usable(const KitShape* s)
{
    return s && s->IsUsable();
}

// The library keeps a child's placement as a rigid transform.
btTransform ToRigid(const float r[3][3], const Vector3& translation)
{
    // Column j of r is where axis j goes, so x and y are read from the first two columns; the
    // third column is used only for its orientation. For example, columns (2,0,0) and (1,1,0)
    // become x = (1,0,0) and y = (0,1,0).
    btVector3 x(r[0][0], r[1][0], r[2][0]), y(r[0][1], r[1][1], r[2][1]);
    const btVector3 given(r[0][2], r[1][2], r[2][2]);
    // A zero first column falls back to the world x axis, so normalize never divides by zero.
    if (x.fuzzyZero())
        x = btVector3(1, 0, 0);
    x.normalize();
    // Removes the part of y that lies along x, which leaves y perpendicular to x.
    y -= x * x.dot(y);
    btVector3 z;
    // When y was parallel to x nothing is left, so btPlaneSpace1 picks some y perpendicular to x;
    // its z output is overwritten below.
    if (y.fuzzyZero())
        btPlaneSpace1(x, y, z);
    y.normalize();
    z = x.cross(y);
    // Keep the handedness the columns gave.
    if (z.dot(given) < 0.0f)
        z = -z;
    // The arguments go row by row, so x, y and z become the matrix columns. If the given third
    // column pointed against x cross y, z was flipped above, so a mirrored input such as a third
    // column of (0,0,-1) stays mirrored.
    btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    return btTransform(basis, ToKit(translation));
}

} // namespace

KitShape* KitCompoundShapes::CreateList(KitShape* const* children, int count)
{
    if (!children || count < 1)
        return nullptr;
    // All children are checked before the compound is allocated, so one bad child rejects the
    // whole list with nothing leaked.
    for (int i = 0; i < count; ++i)
        if (!Usable(children[i]))
            return nullptr;
    // The first argument turns on the library's dynamic bounding-box tree for the children; the
    // second reserves room for count of them.
    auto* compound = new btCompoundShape(true, count);
    KitShape* s = new KitShape();
    s->kind = KIT_SHAPE_LIST;
    for (int i = 0; i < count; ++i) {
        // Every child sits at the identity, so all children share the parent frame.
        compound->addChildShape(btTransform::getIdentity(), children[i]->GetNative());
        children[i]->AddReference();
        s->children.push_back(children[i]);
    }
    s->shape = compound;
    return s;
}

KitShape* KitCompoundShapes::CreateTransform(KitShape* child, const float rotation[3][3], const Vector3& translation)
{
    if (!Usable(child) || !Finite(rotation, translation))
        return nullptr;
    auto* compound = new btCompoundShape(true, 1);
    // The single child is held at the rigid placement, so the shape moves that child within the
    // parent frame.
    compound->addChildShape(ToRigid(rotation, translation), child->GetNative());
    KitShape* s = new KitShape();
    s->kind = KIT_SHAPE_TRANSFORM;
    child->AddReference();
    s->children.push_back(child);
    s->shape = compound;
    return s;
}
