#pragma once

#include <cstdint>
#include <string>

class Entity;
class NetMessage;

// One player's input for one client tick.
struct PlayerInput {
    bool operator==(const PlayerInput& o) const
    {
        return milliseconds == o.milliseconds && actions == o.actions && yaw == o.yaw && pitch == o.pitch;
    }

    // 9 bytes: u8 milliseconds, u32 actions, u16 yaw, u16 pitch.
    void WriteFull(NetMessage& msg) const;
    void ReadFull(NetMessage& msg);
    // A flags byte, then only the fields that differ from the base.
    void WriteDelta(NetMessage& msg, const PlayerInput& base) const;
    void ReadDelta(NetMessage& msg, const PlayerInput& base);
    // The player block's forms: u32 actions, i16 yaw, i16 pitch (8 bytes),
    // and the view alone (4 bytes).
    void WriteActionsAndView(NetMessage& msg) const;
    void ReadActionsAndView(NetMessage& msg);
    void WriteView(NetMessage& msg) const;
    void ReadView(NetMessage& msg);
    // The entity's player controller's current input; zero without one.
    static PlayerInput Capture(Entity* entity);
    // Sets the controller's input and the object's action bits.
    void Apply(Entity* entity) const;

    // Diagnostics for the log (PlayerMoveDiagnostics.cpp). TestDelta writes
    // the delta against the base and reads it back; a mismatch is logged
    // and answered false.
    bool TestDelta(const PlayerInput& base) const;
    void Dump() const;
    std::string DumpText() const;

    uint8_t milliseconds = 0;
    uint32_t actions = 0;
    uint16_t yaw = 0;
    uint16_t pitch = 0;
};
