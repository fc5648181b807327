/*
 * Encodes one tick of player input either in full or as a delta against a base input. ReadDelta
 * mirrors WriteDelta's flag byte and field order exactly, so the two must change together. Angles
 * and small action changes get one-byte forms.
 */
#include "net/channel/PlayerInput.h"

#include "net/channel/NetMessage.h"

namespace {

enum : uint8_t {
    kDeltaMs = 1,
    kDeltaActions = 2,
    kDeltaYaw = 4,
    kDeltaPitch = 8,
    kDeltaYawByte = 16,
    kDeltaPitchByte = 32,
    kDeltaActionsByte = 64,
};

// Writes an angle code as a small step or in full; returns the flag used.
uint8_t WriteAngle(NetMessage& msg, uint16_t value, uint16_t base, uint8_t fullFlag, uint8_t byteFlag)
{
    // An unchanged angle writes nothing and returns 0, so no flag is set for it.
    if (value == base)
        return 0;
    // The difference wraps modulo 65536, so a move from 65530 to 5 is a step of 11, sent as one
    // byte.
    int16_t d = static_cast<int16_t>(static_cast<uint16_t>(value - base));
    if (d >= -127 && d <= 127) {
        msg.WriteI8(static_cast<int8_t>(d));
        return byteFlag;
    }
    msg.WriteU16(value);
    return fullFlag;
}

uint16_t ReadAngle(NetMessage& msg, uint8_t flags, uint16_t base, uint8_t fullFlag, uint8_t byteFlag)
{
    if (flags & fullFlag)
        return msg.ReadU16();
    if (flags & byteFlag)
        return static_cast<uint16_t>(base + msg.ReadI8());
    return base;
}

} // namespace

void PlayerInput::WriteFull(NetMessage& msg) const
{
    msg.WriteU8(milliseconds);
    msg.WriteU32(actions);
    msg.WriteU16(yaw);
    msg.WriteU16(pitch);
}

void PlayerInput::ReadFull(NetMessage& msg)
{
    milliseconds = msg.ReadU8();
    actions = msg.ReadU32();
    yaw = msg.ReadU16();
    pitch = msg.ReadU16();
}

void PlayerInput::WriteDelta(NetMessage& msg, const PlayerInput& base) const
{
    int flagsAt = msg.GetPosition();
    // This zero placeholder reserves the flags byte. It is patched once the fields are known and
    // stays 0 when nothing differs, making a one-byte delta.
    msg.WriteU8(0);
    uint8_t flags = 0;
    if (milliseconds != base.milliseconds) {
        msg.WriteU8(milliseconds);
        flags |= kDeltaMs;
    }
    // When only the low eight action bits toggled, one byte of toggled bits is sent, and the
    // reader XORs it back onto the base. For example, base 0x100 and actions 0x103 give 0x03. A
    // change above bit 7 sends all 32 bits.
    uint32_t changed = actions ^ base.actions;
    if (changed > 255) {
        msg.WriteU32(actions);
        flags |= kDeltaActions;
    } else if (changed != 0) {
        msg.WriteU8(static_cast<uint8_t>(changed));
        flags |= kDeltaActionsByte;
    }
    flags |= WriteAngle(msg, yaw, base.yaw, kDeltaYaw, kDeltaYawByte);
    flags |= WriteAngle(msg, pitch, base.pitch, kDeltaPitch, kDeltaPitchByte);
    if (flags)
        msg.PatchU8(flagsAt, flags);
}

void PlayerInput::ReadDelta(NetMessage& msg, const PlayerInput& base)
{
    uint8_t flags = msg.ReadU8();
    milliseconds = (flags & kDeltaMs) ? msg.ReadU8() : base.milliseconds;
    if (flags & kDeltaActions)
        actions = msg.ReadU32();
    else if (flags & kDeltaActionsByte)
        actions = base.actions ^ msg.ReadU8();
    else
        actions = base.actions;
    yaw = ReadAngle(msg, flags, base.yaw, kDeltaYaw, kDeltaYawByte);
    pitch = ReadAngle(msg, flags, base.pitch, kDeltaPitch, kDeltaPitchByte);
}
