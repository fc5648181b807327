#pragma once

#include "math/Vector3.h"

class KitShape;

// Shapes made of other shapes. Each holds one reference on every child it
// is given (the caller keeps its own, and gives it up with RemoveReference).
// Null without a usable child or with a non-finite placement.
class KitCompoundShapes {
public:
    // The children side by side in one frame.
    static KitShape* CreateList(KitShape* const* children, int count);
    // The child moved by a placement in the parent frame: a 3x3 rotation
    // (rows, applied to column vectors; made orthonormal), then a translation.
    static KitShape* CreateTransform(KitShape* child, const float rotation[3][3], const Vector3& translation);
};
