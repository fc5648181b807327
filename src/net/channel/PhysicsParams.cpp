/*
 * Serializes one physics parameter set in a fixed field order and compares two sets field by
 * field. Read must take the fields in exactly the order Write emits them, and the id field is
 * neither sent nor compared.
 */
#include "net/channel/PhysicsParams.h"

#include "net/channel/NetMessage.h"

bool PhysicsParams::operator==(const PhysicsParams& o) const
{
    return flags == o.flags && type == o.type && size == o.size && freedomOfRotation == o.freedomOfRotation &&
           mass == o.mass && friction == o.friction && restitution == o.restitution &&
           linearDamping == o.linearDamping && collisionGroup == o.collisionGroup && gravity == o.gravity &&
           pinned == o.pinned;
}

void PhysicsParams::Write(NetMessage& msg) const
{
    msg.WriteU16(flags);
    msg.WriteFloat(mass);
    msg.WriteFloat(friction);
    msg.WriteFloat(restitution);
    msg.WriteFloat(linearDamping);
    msg.WriteFloat(size);
    msg.WriteU8(type);
    msg.WriteI8(freedomOfRotation);
    // Packs three values into one byte: the low six bits of collisionGroup, pinned as bit 6 and
    // gravity as bit 7. For example, group 5 with pinned and gravity set gives 0xC5. A group above
    // 63 loses its high bits.
    msg.WriteU8(static_cast<uint8_t>((collisionGroup & 0x3F) | (pinned ? 0x40 : 0) | (gravity ? 0x80 : 0)));
}

void PhysicsParams::Read(NetMessage& msg)
{
    flags = msg.ReadU16();
    mass = msg.ReadFloat();
    friction = msg.ReadFloat();
    restitution = msg.ReadFloat();
    linearDamping = msg.ReadFloat();
    size = msg.ReadFloat();
    type = msg.ReadU8();
    freedomOfRotation = msg.ReadI8();
    uint8_t bits = msg.ReadU8();
    collisionGroup = bits & 0x3F;
    pinned = (bits >> 6) & 1;
    gravity = (bits >> 7) & 1;
}
