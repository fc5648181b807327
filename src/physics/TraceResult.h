#pragma once

#include "math/Vector3.h"

class KitBody;
class Entity;

// A line-trace hit; written only on a hit.
struct TraceResult {
    float distance;
    Vector3 point;
    Vector3 normal;
    KitBody* body;
    Entity* owner;
};
