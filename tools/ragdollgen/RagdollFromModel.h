#pragma once

// A model's ragdoll description, derived from its skeleton and skin: one
// convex box body per skinned bone (named after the bone, standing at the
// bone's bind position, in the model's own frame and units), joined to the
// body of its nearest ancestor bone. Written out as the scene file the
// server builds ragdoll templates from and the ".rde" file of per-body
// parameters beside it.

#include "SceneBlocks.h"

#include <cstdint>
#include <string>
#include <vector>

class AnimatedMesh;

struct RagdollPart {
    std::string bone;
    int parent = -1;           // index of the parent part, -1 for the root part
    SceneVec position;         // the bone's bind position (model space)
    SceneVec min, max;         // the box around the position, in the body's frame
    float mass = 0.0f;
};

// The parts of every bone that skins vertices, in skeleton order. A child's
// box is trimmed so it does not reach into its parent's box (bodies joined
// by a constraint would otherwise start interpenetrating).
std::vector<RagdollPart> RagdollPartsFromMesh(AnimatedMesh& mesh);

// The scene file: the bodies, and one solver holding a joint per part with
// a parent: a Ragdoll joint for a part with children of its own (the back),
// a limited point-to-point for a leaf above its parent (the neck) and a
// limited hinge about x for a leaf below it (a leg).
std::vector<uint8_t> RagdollSceneBytes(const std::vector<RagdollPart>& parts);

// The ".rde" text: a section per body with its mass, damping, friction and
// restitution.
std::string RagdollIniText(const std::vector<RagdollPart>& parts);
