#pragma once

#include "math/Vector3.h"

class KitShape;

// A placement in a parent frame: a rotation given by its three columns,
// then a translation.
struct KitTransform {
    Vector3 columns[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    Vector3 translation{0.0f, 0.0f, 0.0f};
};

// Shapes made of other shapes. Each holds one reference on every child it
// is given (the caller keeps its own). Null without a usable child or with a
// non-finite placement.
class KitCompoundShapes {
public:
    // The children side by side in one frame.
    static KitShape* CreateList(KitShape* const* children, int count);
    // The child moved by the placement (its rotation made orthonormal).
    static KitShape* CreateTransform(KitShape* child, const KitTransform& placement);
};
