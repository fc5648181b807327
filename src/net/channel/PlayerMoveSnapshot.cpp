/*
 * Encodes a player's movement-controller state in three forms: full, an own-player delta, and a
 * shorter remote-player delta, each read back against the same base. Both deltas reserve a flags
 * byte, write changed fields in a fixed order and patch the byte afterwards. They share the
 * position helpers under bits 16, 32 and 64, so those bits must stay clear of each form's other
 * flags. Capture and the Apply variants pass the state to and from an entity through
 * gNetObjectHooks, and the variants differ in which fields they set.
 */
#include "net/channel/PlayerMoveSnapshot.h"

#include "net/channel/NetMessage.h"
#include "net/channel/NetObjectHooks.h"

namespace {

// Both deltas carry the position's floats under bits 16, 32 and 64.
enum : uint8_t {
    kPositionX = 16,
    kPositionY = 32,
    kPositionZ = 64,
};

enum : uint8_t {
    kOwnUnchanged = 1,
    kOwnVelocityY = 2,
    kOwnVelocityXZ = 4,
    kOwnStepHeight = 8,
    kOwnSpeed = 128,
};

enum : uint8_t {
    kRemoteVelocityX = 1,
    kRemoteVelocityY = 2,
    kRemoteVelocityZ = 4,
    kRemoteMPByte = 128,
};

// Marks in bit 7 of the flags 2 byte that the MP byte follows. The reader strips that bit, so only
// seven bits of flags 2 survive an own delta.
const uint8_t kMPByteFollows = 128;

// Exact: a NaN always differs.
bool Differs(float a, float b)
{
    // -0.0 and 0.0 compare equal here, so a zero that only changes sign is not resent.
    return !(a == b);
}

void ReadFloatUnder(NetMessage& msg, uint8_t flags, uint8_t bit, float& out, float base)
{
    out = (flags & bit) ? msg.ReadFloat() : base;
}

uint8_t WritePositionDelta(NetMessage& msg, const Vector3& position, const Vector3& base)
{
    uint8_t bits = 0;
    const float now[3] = {position.x, position.y, position.z};
    const float was[3] = {base.x, base.y, base.z};
    for (int i = 0; i < 3; ++i) {
        if (Differs(now[i], was[i])) {
            // Shifting kPositionX by the axis index yields 16, 32 and 64 for x, y and z. The
            // floats go out in that same order, which ReadPositionDelta relies on.
            bits |= static_cast<uint8_t>(kPositionX << i);
            msg.WriteFloat(now[i]);
        }
    }
    return bits;
}

Vector3 ReadPositionDelta(NetMessage& msg, uint8_t bits, const Vector3& base)
{
    Vector3 p;
    ReadFloatUnder(msg, bits, kPositionX, p.x, base.x);
    ReadFloatUnder(msg, bits, kPositionY, p.y, base.y);
    ReadFloatUnder(msg, bits, kPositionZ, p.z, base.z);
    return p;
}

void ReadI16Under(NetMessage& msg, uint8_t flags, uint8_t bit, int16_t& out, int16_t base)
{
    out = (flags & bit) ? msg.ReadI16() : base;
}

} // namespace

bool PlayerMoveSnapshot::operator==(const PlayerMoveSnapshot& o) const
{
    return velocity[0] == o.velocity[0] && velocity[1] == o.velocity[1] && velocity[2] == o.velocity[2] &&
           lastStepHeight == o.lastStepHeight && !Differs(position.x, o.position.x) &&
           !Differs(position.y, o.position.y) && !Differs(position.z, o.position.z) && speed == o.speed &&
           msSinceLanded == o.msSinceLanded && msSinceJumped == o.msSinceJumped &&
           msSinceExplosion == o.msSinceExplosion && flags1 == o.flags1 && flags2 == o.flags2 && mpByte == o.mpByte;
}

void PlayerMoveSnapshot::WriteFull(NetMessage& msg) const
{
    for (int16_t v : velocity)
        msg.WriteI16(v);
    msg.WriteU8(lastStepHeight);
    msg.WriteFloat(position.x);
    msg.WriteFloat(position.y);
    msg.WriteFloat(position.z);
    msg.WriteU16(speed);
    msg.WriteU8(msSinceLanded);
    msg.WriteU8(msSinceJumped);
    msg.WriteU16(msSinceExplosion);
    msg.WriteU8(flags1);
    msg.WriteU8(flags2);
    msg.WriteU8(mpByte);
}

void PlayerMoveSnapshot::ReadFull(NetMessage& msg)
{
    for (int16_t& v : velocity)
        v = msg.ReadI16();
    lastStepHeight = msg.ReadU8();
    position.x = msg.ReadFloat();
    position.y = msg.ReadFloat();
    position.z = msg.ReadFloat();
    speed = msg.ReadU16();
    msSinceLanded = msg.ReadU8();
    msSinceJumped = msg.ReadU8();
    msSinceExplosion = msg.ReadU16();
    flags1 = msg.ReadU8();
    flags2 = msg.ReadU8();
    mpByte = msg.ReadU8();
}

void PlayerMoveSnapshot::WriteOwnDelta(NetMessage& msg, const PlayerMoveSnapshot& base, bool skipAllowed)
{
    // The bit is cleared on this snapshot itself, so the stored flags 2 matches what the reader
    // will decode.
    flags2 &= 0x7F;
    uint8_t bits = 0;
    // Without skipAllowed, bit 0 is still set and the whole delta follows. Both ends must pass the
    // same skipAllowed, or a reader allowing skips would stop after the flags byte and leave the
    // rest unread.
    if (influenceCount == base.influenceCount) {
        if (skipAllowed) {
            msg.WriteU8(kOwnUnchanged);
            return;
        }
        bits = kOwnUnchanged;
    }
    // Unlike PlayerInput's flags byte, this placeholder is patched even when the bits are zero.
    int at = msg.GetPosition();
    msg.WriteU8(0);
    // Velocity y has its own bit, but x and z travel together, so a change in either resends both
    // (4 bytes).
    if (velocity[1] != base.velocity[1]) {
        bits |= kOwnVelocityY;
        msg.WriteI16(velocity[1]);
    }
    if (velocity[0] != base.velocity[0] || velocity[2] != base.velocity[2]) {
        bits |= kOwnVelocityXZ;
        msg.WriteI16(velocity[0]);
        msg.WriteI16(velocity[2]);
    }
    if (lastStepHeight != base.lastStepHeight) {
        bits |= kOwnStepHeight;
        msg.WriteU8(lastStepHeight);
    }
    bits |= WritePositionDelta(msg, position, base.position);
    if (speed != base.speed) {
        bits |= kOwnSpeed;
        msg.WriteU16(speed);
    }
    // These fields are written unconditionally, so a delta that is not a skip is at least 7 bytes:
    // flags, landed, jumped, two explosion bytes, flags 1 and flags 2.
    msg.WriteU8(msSinceLanded);
    msg.WriteU8(msSinceJumped);
    msg.WriteU16(msSinceExplosion);
    msg.WriteU8(flags1);
    if (mpByte != base.mpByte) {
        msg.WriteU8(flags2 | kMPByteFollows);
        msg.WriteU8(mpByte);
    } else {
        msg.WriteU8(flags2);
    }
    msg.PatchU8(at, bits);
}

void PlayerMoveSnapshot::ReadOwnDelta(NetMessage& msg, const PlayerMoveSnapshot& base, bool skipAllowed)
{
    uint8_t bits = msg.ReadU8();
    // A skip leaves every other field as this snapshot already held it, not as the base holds it.
    if (skipAllowed && (bits & kOwnUnchanged)) {
        influenceCount = 0;
        return;
    }
    ReadI16Under(msg, bits, kOwnVelocityY, velocity[1], base.velocity[1]);
    if (bits & kOwnVelocityXZ) {
        velocity[0] = msg.ReadI16();
        velocity[2] = msg.ReadI16();
    } else {
        velocity[0] = base.velocity[0];
        velocity[2] = base.velocity[2];
    }
    lastStepHeight = (bits & kOwnStepHeight) ? msg.ReadU8() : base.lastStepHeight;
    position = ReadPositionDelta(msg, bits, base.position);
    speed = (bits & kOwnSpeed) ? msg.ReadU16() : base.speed;
    msSinceLanded = msg.ReadU8();
    msSinceJumped = msg.ReadU8();
    msSinceExplosion = msg.ReadU16();
    flags1 = msg.ReadU8();
    // Bit 7 here is the marker, not part of flags 2. For example, 0x83 gives flags 2 = 3 followed
    // by an MP byte.
    uint8_t f = msg.ReadU8();
    if (f & kMPByteFollows) {
        flags2 = f & 0x7F;
        mpByte = msg.ReadU8();
    } else {
        flags2 = f;
        mpByte = base.mpByte;
    }
    influenceCount = (bits & kOwnUnchanged) ? 0 : 1;
}

void PlayerMoveSnapshot::WriteRemoteDelta(NetMessage& msg, const PlayerMoveSnapshot& base) const
{
    // The remote delta carries no timers, flags or influence check, so an unchanged remote state
    // costs a single zero byte.
    int at = msg.GetPosition();
    msg.WriteU8(0);
    uint8_t bits = 0;
    // Each velocity axis has its own bit (1, 2, 4), so a change in x alone costs 2 bytes, unlike
    // the own delta's paired x and z.
    const uint8_t velocityBits[3] = {kRemoteVelocityX, kRemoteVelocityY, kRemoteVelocityZ};
    for (int i = 0; i < 3; ++i) {
        if (velocity[i] != base.velocity[i]) {
            bits |= velocityBits[i];
            msg.WriteI16(velocity[i]);
        }
    }
    bits |= WritePositionDelta(msg, position, base.position);
    if (mpByte != base.mpByte) {
        bits |= kRemoteMPByte;
        msg.WriteU8(mpByte);
    }
    msg.PatchU8(at, bits);
}

void PlayerMoveSnapshot::ReadRemoteDelta(NetMessage& msg, const PlayerMoveSnapshot& base)
{
    uint8_t bits = msg.ReadU8();
    ReadI16Under(msg, bits, kRemoteVelocityX, velocity[0], base.velocity[0]);
    ReadI16Under(msg, bits, kRemoteVelocityY, velocity[1], base.velocity[1]);
    ReadI16Under(msg, bits, kRemoteVelocityZ, velocity[2], base.velocity[2]);
    position = ReadPositionDelta(msg, bits, base.position);
    mpByte = (bits & kRemoteMPByte) ? msg.ReadU8() : base.mpByte;
}

bool PlayerMoveSnapshot::Capture(Entity* entity)
{
    // A null entity yields false without calling the hook.
    return entity && gNetObjectHooks->GetPlayerMove(entity, *this);
}

void PlayerMoveSnapshot::Apply(Entity* entity) const
{
    // The Apply variants differ only in the PlayerMoveFields selector passed to the hook, and each
    // ignores a null entity.
    if (entity)
        gNetObjectHooks->SetPlayerMove(entity, *this, PlayerMoveFields::All);
}

void PlayerMoveSnapshot::ApplyRemote(Entity* entity) const
{
    if (entity)
        gNetObjectHooks->SetPlayerMove(entity, *this, PlayerMoveFields::Remote);
}

void PlayerMoveSnapshot::ApplyMPByte(Entity* entity) const
{
    if (entity)
        gNetObjectHooks->SetPlayerMove(entity, *this, PlayerMoveFields::MPByte);
}
