/*
 * Serializes a missile's state in a short form and a full form, and moves it to and from the
 * entity through gNetObjectHooks. The full form is the position followed by the short form, so the
 * reader must use the same form as the writer.
 */
#include "net/channel/MissileSnapshot.h"

#include "net/channel/NetCodecs.h"
#include "net/channel/NetMessage.h"
#include "net/channel/NetObjectHooks.h"

void MissileSnapshot::WriteShort(NetMessage& msg) const
{
    for (int16_t v : velocity)
        msg.WriteI16(v);
    // The angular bit is derived on write and stripped on read, so the stored flags never hold it.
    bool spinning = angularVelocity.LengthSquared() > 0.0f;
    msg.WriteU8(spinning ? static_cast<uint8_t>(flags | kAngularFollows) : flags);
    if (spinning)
        WriteCompactVector(msg, angularVelocity);
    if (flags & kFlightTime)
        msg.WriteU16(flightTime);
}

void MissileSnapshot::ReadShort(NetMessage& msg)
{
    for (int16_t& v : velocity)
        v = msg.ReadI16();
    flags = msg.ReadU8();
    bool spinning = (flags & kAngularFollows) != 0;
    flags &= static_cast<uint8_t>(~kAngularFollows);
    // With no angular part, the value is reset to zero rather than keeping an earlier reading.
    angularVelocity = spinning ? ReadCompactVector(msg) : Vector3(0.0f, 0.0f, 0.0f);
    if (flags & kFlightTime)
        flightTime = msg.ReadU16();
}

void MissileSnapshot::WriteFull(NetMessage& msg) const
{
    msg.WriteVector3(position);
    WriteShort(msg);
}

void MissileSnapshot::ReadFull(NetMessage& msg)
{
    position = msg.ReadVector3();
    ReadShort(msg);
}

bool MissileSnapshot::Capture(Entity* entity)
{
    NetMissileState state;
    if (!entity || !gNetObjectHooks->GetMissile(entity, state))
        return false;
    position = state.position;
    for (int i = 0; i < 3; ++i)
        velocity[i] = state.velocity[i];
    flags = state.flags;
    // Flight time is kept only when flagged, so it is written and read under the same condition.
    flightTime = (flags & kFlightTime) ? state.flightTime : 0;
    angularVelocity = state.angularVelocity;
    return true;
}

void MissileSnapshot::Apply(Entity* entity) const
{
    NetMissileState state;
    // The entity's current state is read first, so fields not carried here keep their values.
    if (!entity || !gNetObjectHooks->GetMissile(entity, state))
        return;
    state.position = position;
    for (int i = 0; i < 3; ++i)
        state.velocity[i] = velocity[i];
    state.flags = flags;
    if (flags & kFlightTime)
        state.flightTime = flightTime;
    if (flags & kHeavyGravity)
        state.gravityFactor = 1.5f;
    // This is checked after kHeavyGravity, so with both flags set the factor ends at 0.
    if (flags & kNoGravity)
        state.gravityFactor = 0.0f;
    // A zero angular velocity leaves the entity's own spin as it is.
    if (angularVelocity.LengthSquared() > 0.0f)
        state.angularVelocity = angularVelocity;
    gNetObjectHooks->SetMissileState(entity, state);
}
