#pragma once

#include "math/Vector3.h"
#include "math/Vector4.h"

#include <vector>

class PhysicsEngine;
class String;
struct RagdollTemplateBody;

// The convex hull of a template body at a scale, through the engine's hull
// cache under "model file:body name": a cached hull built at another scale
// is scaled to this one (the entry stays as it is); a new hull is cached at
// this scale. Fewer than 4 planes means no usable hull.
void GetRagdollHull(PhysicsEngine& engine, const String& modelFile, const RagdollTemplateBody& body, float scale,
                    std::vector<Vector4>& planes, std::vector<Vector3>& vertices, float& volume);
