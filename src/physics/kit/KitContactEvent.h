#pragma once

#include "math/Vector3.h"

class KitBody;

// One contact point: position, normal pointing from the other body towards
// the listening body, and the distance (negative when penetrating).
struct KitContactPoint {
    Vector3 position;
    Vector3 normal;
    float distance;
};

// The contacts of one pair of bodies after a step, seen from `body`.
struct KitContactEvent {
    static constexpr int kMaxPoints = 4;
    KitBody* body;
    KitBody* other;
    int pointCount;
    KitContactPoint points[kMaxPoints];
};
