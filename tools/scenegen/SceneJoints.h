#pragma once

// The constraint blocks of a scene file (inside a FastConstraintSolver
// action, between WriteSolverBegin and WriteSolverEnd), and the scenes built
// around them. Each block follows the writer's version as the format gates
// its fields: "TAU" first below 1320, "TWO_BODIED" above 1329 (always for
// Prismatic), world values below 1370 (Hinge, Ragdoll, Carwheel), the
// breakable tail and prismatic limits from 1370.

#include <cstdint>
#include <string>
#include <vector>

#include "SceneBlocks.h"

struct SceneJoint {
    // "PointToPoint", "FatPointToPoint", "StiffSpring", "Hinge", "Prismatic",
    // "Carwheel", "Ragdoll", "LimitedPointToPoint" (or any other word).
    std::string type = "PointToPoint";
    std::string name = "joint";
    bool twoBodied = true;
    // A and B; Prismatic and Ragdoll: reference (A) and attached (B);
    // Carwheel: chassis (A) and wheel (B). A single-bodied block leaves out
    // the optional one (B of the point joints and the hinge, A otherwise).
    std::string bodyA, bodyB;
    // Pivots in A's and B's frames (Carwheel: point in chassis and wheel).
    SceneVec pointA, pointB;
    // Hinge: axes and perpendiculars in A and B. Carwheel: axles in chassis
    // (dirA) and wheel (dirB), steering (perpA) and suspension (perpB).
    SceneVec dirA, dirB, perpA, perpB;
    // Older generations: a world point and up to two world directions.
    SceneVec worldPoint, worldDir, worldDir2;
    // LimitedPointToPoint frames; Prismatic: B_TO_A_ROTATION in rotA.
    SceneRotation rotA, rotB;
    SceneVec translation, slide; // Prismatic
    // Ragdoll joint frames in the reference and attached bodies.
    SceneVec refColumns[4], attColumns[4];
    float springLength = 1.0f;
    bool limited = false;
    float minimum = 0.0f, maximum = 0.0f, friction = 0.0f;
    // Ragdoll: twist, cone and plane pairs; LimitedPointToPoint: twist,
    // parallel and perpendicular pairs.
    float limits[6] = {0, 0, 0, 0, 0, 0};
    float suspensionMin = -0.1f, suspensionMax = 0.1f;
    bool breakable = false;
    float linearStrength = 0.0f, angularStrength = 0.0f;
};

void WriteJoint(SceneWriter& w, const SceneJoint& j);

// A scene of the bodies and one solver holding the joints.
std::vector<uint8_t> WriteJointScene(bool binary, int version, const std::vector<SceneGeometry>& geometries,
                                     const SceneCollection& collection, const std::vector<SceneJoint>& joints);

// One pair of boxes for every joint type, each a box "<type>_a" hanging
// below a fixed box "<type>_b", joined half-way between them; the
// LimitedPointToPoint pair and, from 1330, a single-bodied point joint.
std::vector<uint8_t> JointScene(bool binary, int version);

// A small ragdoll (Z up, in metres; the demo's own comes from ragdollgen):
// pelvis, spine, head, leg_l and leg_r as convex
// boxes, with a Ragdoll, a LimitedPointToPoint and two limited Hinges.
std::vector<uint8_t> PlayerScene(bool binary);
