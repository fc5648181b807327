/*
 * Tests a ray against a box by choosing, per axis, the face the origin lies beyond and checking
 * the latest of those face hits.
 */
#include "world/Ray.h"

bool Ray::IntersectsAABB(const AABB& box) const {
    // Candidate planes: for each axis the box face the origin lies beyond.
    bool inside = true;
    float candidate[3] = {0.0f, 0.0f, 0.0f};
    bool within[3];
    for (int i = 0; i < 3; i++) {
        within[i] = false;
        if (origin[i] < box.min[i]) {
            candidate[i] = box.min[i];
            inside = false;
        } else if (origin[i] > box.max[i]) {
            candidate[i] = box.max[i];
            inside = false;
        } else {
            within[i] = true;
        }
    }
    if (inside) {
        return true;
    }
    float t[3];
    for (int i = 0; i < 3; i++) {
        // An axis already within, or a zero direction, gives -1, so it never wins over a real hit.
        t[i] = !within[i] && direction[i] != 0.0f ? (candidate[i] - origin[i]) / direction[i] : -1.0f;
    }
    // The largest t is the entry point. Example: origin (-2,0,0), direction (1,0,0), box [-1,1]
    // per axis gives t = (1,-1,-1), w = 0, and the point (-1,0,0) lies on the box.
    int w = 0;
    for (int i = 1; i < 3; i++) {
        if (t[i] > t[w]) {
            w = i;
        }
    }
    if (t[w] < 0.0f) {
        return false;
    }
    for (int i = 0; i < 3; i++) {
        if (i == w) {
            continue;
        }
        float p = origin[i] + t[w] * direction[i];
        if (p < box.min[i] || p > box.max[i]) {
            return false;
        }
    }
    return true;
}
