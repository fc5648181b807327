#pragma once

#include "core/Array.h"
#include "math/Vector3.h"

#include <cstdint>

class PhysicsObject;
class WorldMesh;
class KitBody;

enum : uint8_t {
    MESH_GROUP_DISABLED = 0x1,
    MESH_GROUP_NO_RECURRENT_ACTIVATION = 0x2,
};

// A destructible part of the level: a "statdest" mesh with its debris, or a
// "pinned" mesh held by a fixed body until it is activated.
struct ActiveMeshGroup {
    int32_t Index = 0;
    PhysicsObject* DynamicObject = nullptr;
    WorldMesh* Mesh = nullptr;
    KitBody* StaticBody = nullptr;
    Vector3 Center{0.0f, 0.0f, 0.0f};
    float Radius = 0.0f;
    float DeleteTime = -1.0f;
    uint8_t Flags = 0;
    // A "pinned" group (its object may not exist yet); false for "statdest".
    bool Pinned = false;
    Array<WorldMesh*> Debris;
};

// Activation parameters of one group number.
struct ActiveMeshGroupParams {
    uint8_t Notify = 0;
    float ListenerThreshold1 = 0.6f;
    float ListenerThreshold2 = 8.0f;
    float MinMass = 150.0f;
    float MaxMass = 5000.0f;
    float ListenerChance = 10.0f;
    float DeleteTime = 10.0f;
    float DeleteTimeSpread = 10.0f;
};
