#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "math/Matrix4.h"

#include <cstdint>

struct Bone {
    String name;
    Matrix4 local;             // relative to the parent (a root: to the model)
    int32_t parent = -1;
    int8_t childCount = 0;     // signed: a bone has 0..127 children
    Matrix4 absolute;          // model space at bind pose
};

// A bone hierarchy stored in depth-first pre-order: each bone is followed by
// its first child's subtree, then its next child's. Walks in array order
// therefore always meet a parent before its children.
class Skeleton {
public:
    uint16_t rootCount = 0;
    Array<Bone> bones;
    Array<Matrix4> inverseBind;

    int BoneCount() const { return bones.Count(); }
    // First bone of exactly that name, or -1.
    int FindBone(const String& name) const;

    // Sets every bone's parent from the root and child counts. Returns true
    // when the counts cover exactly the bone array; the walk never runs past
    // the last bone, and bones it does not reach stay roots.
    bool BuildParents();
    // Turns the local matrices into scaled, orthonormal ones and fills the
    // absolute bind matrices.
    void ComputeAbsolute(float scale);
    // Every bone's absolute matrix at bind pose with root applied to the roots.
    Array<Matrix4> ComputeAbsoluteMatrices(const Matrix4& root) const;
};
