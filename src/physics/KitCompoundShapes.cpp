/*
 * Builds compound kit shapes: a list shape holding its children unmoved, or a transform shape
 * holding one child under a placement. Each new KitShape wraps a btCompoundShape, records its
 * children and takes one reference on each; input is validated before anything is allocated or
 * referenced.
 */
#include "physics/KitCompoundShapes.h"

#include "physics/KitConvert.h"
#include "physics/KitMoppCode.h" // the shape's members need it whole
#include "physics/KitShape.h"

#include <btBulletCollisionCommon.h>

#include <cmath>

namespace {

bool Finite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Usable(const KitShape* s)
{
    return s && s->IsUsable();
}

// The library keeps a child's placement as a rigid transform.
btTransform ToRigid(const KitTransform& t)
{
    // Gram-Schmidt on the first two columns; e.g. columns (2,0,0), (0,3,0), (0,0,4) give the
    // identity basis, so scale in a placement is dropped.
    btVector3 x = ToKit(t.columns[0]), y = ToKit(t.columns[1]);
    if (x.fuzzyZero())
        x = btVector3(1, 0, 0);
    x.normalize();
    y -= x * x.dot(y);
    btVector3 z;
    // A second column parallel to the first is replaced by a perpendicular that btPlaneSpace1
    // picks.
    if (y.fuzzyZero())
        btPlaneSpace1(x, y, z);
    y.normalize();
    z = x.cross(y);
    // Keep the handedness the columns gave.
    if (z.dot(ToKit(t.columns[2])) < 0.0f)
        z = -z;
    // The constructor takes rows, so x, y and z become the basis columns.
    btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    return btTransform(basis, ToKit(t.translation));
}

} // namespace

KitShape* KitCompoundShapes::CreateList(KitShape* const* children, int count)
{
    if (!children || count < 1)
        return nullptr;
    // Every child is checked first, so a null return takes no references.
    for (int i = 0; i < count; ++i)
        if (!Usable(children[i]))
            return nullptr;
    auto* compound = new btCompoundShape(true, count);
    KitShape* s = new KitShape();
    s->kind = KIT_SHAPE_LIST;
    for (int i = 0; i < count; ++i) {
        compound->addChildShape(btTransform::getIdentity(), children[i]->GetNative());
        children[i]->AddReference();
        s->children.push_back(children[i]);
    }
    s->shape = compound;
    return s;
}

KitShape* KitCompoundShapes::CreateTransform(KitShape* child, const KitTransform& placement)
{
    if (!Usable(child) || !Finite(placement.translation) || !Finite(placement.columns[0]) ||
        !Finite(placement.columns[1]) || !Finite(placement.columns[2]))
        return nullptr;
    auto* compound = new btCompoundShape(true, 1);
    compound->addChildShape(ToRigid(placement), child->GetNative());
    KitShape* s = new KitShape();
    s->kind = KIT_SHAPE_TRANSFORM;
    child->AddReference();
    s->children.push_back(child);
    s->shape = compound;
    return s;
}
