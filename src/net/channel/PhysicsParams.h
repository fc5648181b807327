#pragma once

#include <cstdint>

class NetMessage;

// The body parameters of one rigid body or missile.
struct PhysicsParams {
    // Every field but the id, floats compared exactly.
    bool operator==(const PhysicsParams& o) const;

    // 25 bytes.
    void Write(NetMessage& msg) const;
    void Read(NetMessage& msg);

    uint16_t flags = 0;
    uint8_t type = 0;
    float size = 0.0f;
    int8_t freedomOfRotation = 0;
    float mass = 0.0f;
    float friction = 0.0f;
    float restitution = 0.0f;
    float linearDamping = 0.0f;
    uint8_t collisionGroup = 0;
    uint8_t gravity = 0;
    uint8_t pinned = 0;
    uint16_t id = 0;
};
