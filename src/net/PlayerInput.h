#pragma once

#include <cstdint>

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

    uint8_t milliseconds = 0;
    uint32_t actions = 0;
    uint16_t yaw = 0;
    uint16_t pitch = 0;
};
