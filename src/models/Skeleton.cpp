/*
 * Works on the pre-order bone array. BuildParents turns the root and child counts into parent
 * indices. ComputeAbsolute and ComputeAbsoluteMatrices then compose local matrices parent-first in
 * one forward pass, so both need BuildParents to have run first.
 */
#include "models/Skeleton.h"

int Skeleton::FindBone(const String& name) const
{
    for (int i = 0; i < bones.Count(); i++)
        if (bones[i].name == name)
            return i;
    return -1;
}

bool Skeleton::BuildParents()
{
    const int n = bones.Count();
    // Without bones there is nothing a root count could run past.
    if (n == 0)
        return true;
    for (int i = 0; i < n; i++)
        bones[i].parent = -1;

    // An explicit stack: a hostile file could nest bones deeper than the call
    // stack allows.
    struct Open {
        int bone;
        int childrenLeft;
    };
    Array<Open> stack;
    int next = 0;
    bool overrun = false;
    for (int r = 0; r < rootCount && !overrun; r++) {
        if (next >= n) {
            overrun = true;
            break;
        }
        bones[next].parent = -1;
        // A negative childCount counts as no children.
        stack.Push(Open{next, bones[next].childCount > 0 ? bones[next].childCount : 0});
        next++;
        while (stack.Count() > 0) {
            Open& top = stack[stack.Count() - 1];
            if (top.childrenLeft == 0) {
                stack.PopBack();
                continue;
            }
            top.childrenLeft--;
            if (next >= n) {
                overrun = true;
                break;
            }
            const int parent = top.bone;
            bones[next].parent = parent;
            stack.Push(Open{next, bones[next].childCount > 0 ? bones[next].childCount : 0});
            next++;
        }
    }
    // Example: one root with childCount 2 and two childless children, against three bones, gives
    // parents -1, 0, 0 and true. With four bones, next stops at 3, the result is false and the
    // fourth bone stays a root.
    return !overrun && next == n;
}

void Skeleton::ComputeAbsolute(float scale)
{
    const int n = bones.Count();
    const Matrix4 s = Matrix4::MakeUniformScale(scale);
    // The chain of local matrices up to the root, composed parent-first so
    // that each bone costs one product.
    Array<Matrix4> chain;
    chain.Resize(n);
    for (int i = 0; i < n; i++) {
        const int p = bones[i].parent;
        // The p < i test ignores a parent that is not earlier in the array; such a bone is treated
        // as a root instead of reading an unfilled entry.
        chain[i] = (p >= 0 && p < i) ? bones[i].local * chain[p] : bones[i].local;
    }
    for (int i = 0; i < n; i++) {
        Matrix4 m = chain[i] * s;
        m.Orthonormalize();
        bones[i].absolute = m;
    }
    for (int i = 0; i < n; i++) {
        const int p = bones[i].parent;
        if (p >= 0 && p < n)
            bones[i].local = bones[i].absolute * bones[p].absolute.Inverse();
        else
            bones[i].local = bones[i].absolute;
    }
}

Array<Matrix4> Skeleton::ComputeAbsoluteMatrices(const Matrix4& root) const
{
    const int n = bones.Count();
    Array<Matrix4> out;
    out.Resize(n);
    for (int i = 0; i < n; i++) {
        const int p = bones[i].parent;
        out[i] = bones[i].local * ((p >= 0 && p < i) ? out[p] : root);
    }
    return out;
}
