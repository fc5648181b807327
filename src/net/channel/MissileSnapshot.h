#pragma once

#include <cstdint>

#include "math/Vector3.h"

class Entity;
class NetMessage;

// The replicated state of a missile.
//
// Short form: i16 velocity x, y, z; u8 flags, bit 7 added when the compact
// angular velocity follows; u16 flight time only when flag 4 is set.
// Full form: f32 position x, y, z, then the short form.
struct MissileSnapshot {
    enum : uint8_t {
        kGravity = 1,
        kFlightTime = 4,
        kHeavyGravity = 32,
        kNoGravity = 64,
        kAngularFollows = 128,
    };

    void WriteShort(NetMessage& msg) const;
    void ReadShort(NetMessage& msg);
    void WriteFull(NetMessage& msg) const;
    void ReadFull(NetMessage& msg);

    // From and to the entity's missile (through gNetObjectHooks); Capture
    // is false when the entity flies none.
    bool Capture(Entity* entity);
    void Apply(Entity* entity) const;

    Vector3 position = Vector3(0.0f, 0.0f, 0.0f);
    int16_t velocity[3] = {0, 0, 0};
    uint8_t flags = 0;
    uint16_t flightTime = 0;
    Vector3 angularVelocity = Vector3(0.0f, 0.0f, 0.0f);
};
