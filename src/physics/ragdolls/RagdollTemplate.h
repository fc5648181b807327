#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "math/Matrix4.h"
#include "math/Quaternion.h"
#include "math/Vector3.h"
#include "physics/kit/KitJoints.h"

#include <cstdint>

// Template body flags.
enum : uint32_t {
    RAGDOLL_TEMPLATE_FIXED = 1,    // fixed in the scene file, or "fixed" in its name
    RAGDOLL_TEMPLATE_GET_MASS = 2, // "getmass" in its name: the file's mass times scale cubed
    RAGDOLL_TEMPLATE_MASS_SET = 4, // the ini file's "Mass" replaced the file's mass
};

struct RagdollTemplateBody {
    String name;
    uint32_t flags = 0;
    float mass = 0.0f;
    float angularDamping = 0.05f;
    float linearDamping = 0.05f;
    float friction = 2.5f;
    float restitution = 0.4f;
    Vector3 position{0.0f, 0.0f, 0.0f};
    Matrix4 matrix = Matrix4::Identity();
    Array<Vector3> vertices; // the first primitive's geometry, in the body's space
};

// The 30 floats of a limited point-to-point: pivots, rotations (columns) and
// three angle pairs on limit axes 0, 1 and 2.
struct RagdollLimitedPointToPoint {
    Vector3 pivotA{0.0f, 0.0f, 0.0f};
    Vector3 pivotB{0.0f, 0.0f, 0.0f};
    Vector3 rotationA[3];
    Vector3 rotationB[3];
    float limits[3][2] = {{0, 0}, {0, 0}, {0, 0}};
};

struct RagdollTemplateConstraint {
    KitJointRecord* data = nullptr; // owned; null for the limited point-to-point
    uint8_t kind = 255;
    uint8_t breakable = 0;
    float threshold = 0.0f;
    int32_t bodyA = -1;
    int32_t bodyB = -1;
    RagdollLimitedPointToPoint* limited = nullptr; // owned; kind 3 only
};

struct RagdollTemplateAction {
    float strength = 0.0f;
    float damping = 0.0f;
    Vector3 pivotA{0.0f, 0.0f, 0.0f};
    Vector3 pivotB{0.0f, 0.0f, 0.0f};
    Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float restLength = 0.0f;
    uint8_t onCompression = 0;
    uint8_t onExtension = 0;
    uint8_t kind = 255;
    int32_t bodyA = -1;
    int32_t bodyB = -1;
    String name;
};

// What ragdolls of one model file and scene file are built from; owned by
// the HavokWorld's template list for the life of the level.
class RagdollTemplate {
public:
    RagdollTemplate(const String& key, const String& path);
    ~RagdollTemplate();
    RagdollTemplate(const RagdollTemplate&) = delete;
    RagdollTemplate& operator=(const RagdollTemplate&) = delete;

    String key;  // the model's file name
    String path; // the scene file
    Array<RagdollTemplateBody> bodies;
    Array<RagdollTemplateConstraint> constraints;
    Array<RagdollTemplateAction> actions;
};
