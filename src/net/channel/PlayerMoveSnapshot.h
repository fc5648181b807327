#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "math/Vector3.h"

class Entity;
class NetMessage;

// The replicated state of a player's movement controller.
//
// Full form, 28 bytes: i16 velocity x, y, z; u8 last step height; f32
// position x, y, z; u16 speed; u8 ms since landed; u8 ms since jumped; u16 ms
// since explosion; u8 flags 1; u8 flags 2; u8 MP byte.
//
// Own-player delta: a flags byte (1 influence count unchanged; 2 velocity y;
// 4 velocity x and z; 8 step height; 16/32/64 position x/y/z; 128 speed), the
// fields it names, then always u8 landed, u8 jumped, u16 explosion, u8 flags
// 1, and u8 flags 2, with bit 7 set when the u8 MP byte follows. With skips
// allowed an unchanged influence count is the single byte 01.
//
// Remote-player delta: a flags byte (1/2/4 velocity x/y/z, 16/32/64 position
// x/y/z, 128 MP byte) and the fields it names.
struct PlayerMoveSnapshot {
    // Every field but the influence count, floats exactly (NaN differs).
    bool operator==(const PlayerMoveSnapshot& o) const;
    bool operator!=(const PlayerMoveSnapshot& o) const { return !(*this == o); }

    void WriteFull(NetMessage& msg) const;
    void ReadFull(NetMessage& msg);
    // Clears the wire-only bit 7 of flags 2 first.
    void WriteOwnDelta(NetMessage& msg, const PlayerMoveSnapshot& base, bool skipAllowed);
    void ReadOwnDelta(NetMessage& msg, const PlayerMoveSnapshot& base, bool skipAllowed);
    void WriteRemoteDelta(NetMessage& msg, const PlayerMoveSnapshot& base) const;
    void ReadRemoteDelta(NetMessage& msg, const PlayerMoveSnapshot& base);

    // From and to the entity's player controller (through gNetObjectHooks).
    bool Capture(Entity* entity);
    void Apply(Entity* entity) const;
    void ApplyRemote(Entity* entity) const;
    void ApplyMPByte(Entity* entity) const;

    // Diagnostics for the log (PlayerMoveDiagnostics.cpp): every field, and
    // this snapshot as sent against one received, a line per field that
    // differs ("Velocity X sent: %d, received: %d" and its siblings).
    void Dump() const;
    std::string DumpText() const;
    void LogDifferences(const PlayerMoveSnapshot& received) const;
    std::vector<std::string> Differences(const PlayerMoveSnapshot& received) const;

    int16_t velocity[3] = {0, 0, 0};
    uint8_t lastStepHeight = 0;
    Vector3 position = Vector3(0.0f, 0.0f, 0.0f);
    uint16_t speed = 0;
    uint8_t msSinceLanded = 0;
    uint8_t msSinceJumped = 0;
    uint16_t msSinceExplosion = 0;
    uint8_t flags1 = 0;
    uint8_t flags2 = 0;
    uint8_t mpByte = 0;
    // Server: the controller's external-influence counter (never sent).
    // Client: 1 when an own-player block delivered the state with bit 0
    // clear, else 0.
    uint32_t influenceCount = 0;
};
