/*
 * Writes and reads the physics blocks that entity records carry: the full or creation rigid-body
 * block, the rigid-body delta, the missile block and the player blocks. Writers take state from
 * the entity through the global object hooks, store it in the snapshot and encode it. Readers
 * decode into the snapshot and touch the entity only when one exists and the message has no error.
 * Most creation readers also stop when the entity is already bound. The snapshot keeps what was
 * sent or received, so the next delta is coded against it as its base. Physics parameters go
 * through the peer's parameter dictionary on both ends, so writer and reader must use the same
 * peer order.
 */
#include "net/channel/EntitySnapshot.h"
#include "net/channel/FrameRecord.h"
#include "net/channel/MissileSnapshot.h"
#include "net/channel/NetCodecs.h"
#include "net/channel/NetEntity.h"
#include "net/channel/NetMessage.h"
#include "net/channel/NetObjectHooks.h"
#include "net/channel/NetPeer.h"
#include "net/channel/NetPeerHost.h"
#include "net/channel/PhysicsParams.h"
#include "net/channel/PlayerMoveSnapshot.h"
#include "world/Entity.h"

namespace {

// Bits of the rigid-body delta's flags byte; the fields follow in this bit order, which the writer
// and reader must share.
enum : uint8_t {
    kDeltaPosition = 1,
    kDeltaRotation = 2,
    kDeltaVelocity = 4,
    kDeltaAngular = 8,
    kDeltaGroup = 16,
    kDeltaGravity = 32,
};

// Every hook call in this file goes through the global, so it must be set before any block is
// written or read.
NetObjectHooks& Objects()
{
    return *gNetObjectHooks;
}

// Gravity is reduced to 1 for a vector of nonzero length and 0 otherwise, so only whether gravity
// acts is sent, not its direction or strength.
PhysicsParams ParamsOf(Entity* entity)
{
    PhysicsParams p;
    p.flags = Objects().GetFlags(entity);
    p.type = Objects().GetType(entity);
    p.size = Objects().GetSize(entity);
    p.freedomOfRotation = Objects().GetFreedomOfRotation(entity);
    p.mass = Objects().GetMass(entity);
    p.friction = Objects().GetFriction(entity);
    p.restitution = Objects().GetRestitution(entity);
    p.linearDamping = Objects().GetLinearDamping(entity);
    p.collisionGroup = Objects().GetCollisionGroup(entity);
    p.gravity = Objects().GetGravity(entity).LengthSquared() > 0.0f ? 1 : 0;
    p.pinned = Objects().IsPinned(entity) ? 1 : 0;
    return p;
}

// Exact comparisons: a NaN differs from everything.
bool Same(const Vector3& a, const Vector3& b)
{
    return a == b;
}

// The body state of a snapshot, in the order a receiver applies it.
void ApplyBodyState(Entity* entity, const EntitySnapshot& s)
{
    // Without an entity or physics object nothing is applied, though the snapshot still holds the
    // values.
    if (!entity || !Objects().HasObject(entity))
        return;
    Objects().SetRotation(entity, s.rotation);
    Objects().SetPosition(entity, s.position);
    Objects().SetVelocity(entity, s.velocity);
    Objects().SetAngularVelocity(entity, s.angularVelocity);
    Objects().SetCollisionGroup(entity, s.collisionGroup);
    Objects().EnableGravity(entity, s.gravity != 0);
}

} // namespace

// Dereferences entity, so the writer must have one. The snapshot takes position and rotation even
// in the short form, so a later delta compares against the placement at this moment. Velocity and
// the compact angular velocity are written in both forms.
void NetEntity::WriteRigidBodyState(NetMessage& msg, NetPeer& peer, EntitySnapshot& snapshot, bool full)
{
    PhysicsParams params = ParamsOf(entity);
    peer.paramDictionary.Write(msg, params);
    snapshot.collisionGroup = params.collisionGroup;
    snapshot.gravity = params.gravity;
    snapshot.position = entity->GetPosition();
    snapshot.rotation = entity->GetRotation();
    if (full) {
        WritePackedPosition(msg, snapshot.position);
        WritePackedQuaternion(msg, snapshot.rotation);
    }
    snapshot.velocity = Objects().GetVelocity(entity);
    snapshot.angularVelocity = Objects().GetAngularVelocity(entity);
    WritePackedVelocity(msg, snapshot.velocity);
    WriteCompactVector(msg, snapshot.angularVelocity);
}

// The whole block is read before any early return, so the message stays aligned for the next
// record even when nothing is applied. In the short form with no entity, position and rotation
// keep whatever the snapshot already held.
void NetEntity::ReadRigidBodyState(NetMessage& msg, NetPeer& peer, EntitySnapshot& snapshot, bool alreadyBound,
                                   bool full)
{
    PhysicsParams params = peer.paramDictionary.Read(msg);
    if (full) {
        snapshot.position = ReadPackedPosition(msg);
        snapshot.rotation = ReadPackedQuaternion(msg);
    } else if (entity) {
        snapshot.position = entity->GetPosition();
        snapshot.rotation = entity->GetRotation();
    }
    snapshot.velocity = ReadPackedVelocity(msg);
    snapshot.angularVelocity = ReadCompactVector(msg);
    if (!entity || alreadyBound || msg.HasError())
        return;
    snapshot.collisionGroup = params.collisionGroup;
    snapshot.gravity = params.gravity;
    entity->SetPosRot(snapshot.position, snapshot.rotation);
    // An existing physics object is reused. If creation fails, no parameters are set and no
    // PO_CREATE goes out.
    if (!Objects().HasObject(entity) &&
        !Objects().CreateObject(entity, snapshot.position, snapshot.rotation, params.type, params.size,
                                params.collisionGroup))
        return;
    Objects().SetFlags(entity, params.flags);
    Objects().SetFreedomOfRotation(entity, params.freedomOfRotation, 1.0f);
    Objects().SetVelocity(entity, snapshot.velocity);
    Objects().SetAngularVelocity(entity, snapshot.angularVelocity);
    // Mass, friction and restitution are set only when they differ from the object's current
    // value, so an equal value makes no set call.
    if (Objects().GetMass(entity) != params.mass)
        Objects().SetMass(entity, params.mass);
    if (Objects().GetFriction(entity) != params.friction)
        Objects().SetFriction(entity, params.friction);
    if (Objects().GetRestitution(entity) != params.restitution)
        Objects().SetRestitution(entity, params.restitution);
    // The set's linear damping takes part in its identity only.
    Objects().EnableGravity(entity, params.gravity != 0);
    Objects().SetPinned(entity, params.pinned != 0);
    SendObjectCreated();
}

// Reads the snapshot from the physics object, not the entity. It reserves a flags byte, writes
// each changed field after it, and then patches the byte. For example, with only the velocity
// changed, it writes the byte 4 followed by a packed velocity.
bool NetEntity::WriteRigidBodyDelta(NetMessage& msg, EntitySnapshot& snapshot, const EntitySnapshot& base)
{
    snapshot.position = Objects().GetPosition(entity);
    snapshot.rotation = Objects().GetRotation(entity);
    snapshot.velocity = Objects().GetVelocity(entity);
    snapshot.angularVelocity = Objects().GetAngularVelocity(entity);
    snapshot.collisionGroup = Objects().GetCollisionGroup(entity);
    snapshot.gravity = Objects().GetGravity(entity).LengthSquared() > 0.0f ? 1 : 0;

    int at = msg.GetPosition();
    msg.WriteU8(0);
    uint8_t flags = 0;
    if (!Same(snapshot.position, base.position)) {
        flags |= kDeltaPosition;
        WritePackedPosition(msg, snapshot.position);
    }
    // Rotation uses the quaternion's equivalence test rather than an exact comparison, unlike the
    // vectors.
    if (!snapshot.rotation.IsEquivalent(base.rotation)) {
        flags |= kDeltaRotation;
        // WriteRotation gets a copy, so snapshot.rotation stays as taken from the object.
        Quaternion sent = snapshot.rotation;
        WriteRotation(msg, sent);
    }
    if (!Same(snapshot.velocity, base.velocity)) {
        flags |= kDeltaVelocity;
        WritePackedVelocity(msg, snapshot.velocity);
    }
    if (!Same(snapshot.angularVelocity, base.angularVelocity)) {
        flags |= kDeltaAngular;
        WriteCompactVector(msg, snapshot.angularVelocity);
    }
    if (snapshot.collisionGroup != base.collisionGroup) {
        flags |= kDeltaGroup;
        msg.WriteU8(snapshot.collisionGroup);
    }
    // Gravity carries no payload: the bit means the on/off state flipped relative to the base.
    if (snapshot.gravity != base.gravity)
        flags |= kDeltaGravity;
    // With nothing changed, the cursor returns to the placeholder so the flags byte is dropped,
    // and the caller learns that nothing was written.
    if (flags == 0) {
        msg.Seek(at);
        return false;
    }
    msg.PatchU8(at, flags);
    return true;
}

// A field whose bit is clear is copied from the base. The gravity bit inverts the base value: base
// 1 with the bit set gives 0.
void NetEntity::ReadRigidBodyDelta(NetMessage& msg, EntitySnapshot& snapshot, const EntitySnapshot& base)
{
    uint8_t flags = msg.ReadU8();
    snapshot.position = (flags & kDeltaPosition) ? ReadPackedPosition(msg) : base.position;
    snapshot.rotation = (flags & kDeltaRotation) ? ReadRotation(msg) : base.rotation;
    snapshot.velocity = (flags & kDeltaVelocity) ? ReadPackedVelocity(msg) : base.velocity;
    snapshot.angularVelocity = (flags & kDeltaAngular) ? ReadCompactVector(msg) : base.angularVelocity;
    snapshot.collisionGroup = (flags & kDeltaGroup) ? msg.ReadU8() : base.collisionGroup;
    snapshot.gravity = (flags & kDeltaGravity) ? (base.gravity ? 0 : 1) : base.gravity;
    if (!msg.HasError())
        ApplyBodyState(entity, snapshot);
}

// Copies the base body state without reading anything and applies it, so the object returns to the
// last agreed state.
void NetEntity::KeepRigidBodyState(EntitySnapshot& snapshot, const EntitySnapshot& base)
{
    snapshot.position = base.position;
    snapshot.rotation = base.rotation;
    snapshot.velocity = base.velocity;
    snapshot.angularVelocity = base.angularVelocity;
    snapshot.collisionGroup = base.collisionGroup;
    snapshot.gravity = base.gravity;
    ApplyBodyState(entity, snapshot);
}

// Starts from the object's parameters, then replaces friction, damping and gravity with the
// missile's own values. Gravity becomes the masked flag bit, so it is nonzero rather than exactly
// 1. Only the full form updates snapshot.position.
void NetEntity::WriteMissileState(NetMessage& msg, NetPeer& peer, EntitySnapshot& snapshot, bool full)
{
    PhysicsParams params = ParamsOf(entity);
    NetMissileState missile;
    Objects().GetMissile(entity, missile);
    params.friction = missile.friction;
    params.linearDamping = missile.linearDamping;
    params.gravity = missile.flags & MissileSnapshot::kGravity;
    peer.paramDictionary.Write(msg, params);
    snapshot.collisionGroup = params.collisionGroup;
    snapshot.gravity = params.gravity;
    snapshot.rotation = entity->GetRotation();
    if (full)
        WritePackedQuaternion(msg, snapshot.rotation);
    MissileSnapshot state;
    state.Capture(entity);
    if (full) {
        snapshot.position = state.position;
        state.WriteFull(msg);
    } else {
        state.WriteShort(msg);
    }
}

// Angular velocity is always zeroed. In the short form the missile's position is taken from the
// snapshot, so the caller must already have placed it there.
void NetEntity::ReadMissileState(NetMessage& msg, NetPeer& peer, EntitySnapshot& snapshot, bool alreadyBound,
                                 bool full)
{
    PhysicsParams params = peer.paramDictionary.Read(msg);
    if (full)
        snapshot.rotation = ReadPackedQuaternion(msg);
    else if (entity)
        snapshot.rotation = entity->GetRotation();
    snapshot.angularVelocity = Vector3(0.0f, 0.0f, 0.0f);
    MissileSnapshot state;
    if (full) {
        state.ReadFull(msg);
        snapshot.position = state.position;
    } else {
        state.ReadShort(msg);
        state.position = snapshot.position;
    }
    if (!entity || alreadyBound || msg.HasError())
        return;
    snapshot.collisionGroup = params.collisionGroup;
    snapshot.gravity = params.gravity;
    entity->SetPosRot(snapshot.position, snapshot.rotation);
    // Unlike the rigid-body reader, this creates a new object without checking for an existing
    // one.
    if (!Objects().CreateObject(entity, snapshot.position, snapshot.rotation, params.type, params.size,
                                params.collisionGroup))
        return;
    Objects().SetFlags(entity, params.flags);
    Objects().SetFreedomOfRotation(entity, params.freedomOfRotation, 1.0f);
    Objects().SetAngularVelocity(entity, Vector3(0.0f, 0.0f, 0.0f));
    if (Objects().GetMass(entity) != params.mass)
        Objects().SetMass(entity, params.mass);
    SendObjectCreated();
    // After the object becomes a missile, its friction and damping are overwritten with the
    // dictionary values, which the writer took from the missile state.
    Objects().MakeMissile(entity, 0);
    NetMissileState missile;
    if (Objects().GetMissile(entity, missile)) {
        missile.friction = params.friction;
        missile.linearDamping = params.linearDamping;
        Objects().SetMissileState(entity, missile);
    }
    state.Apply(entity);
    // Catch up with the time the frame took to arrive.
    uint32_t rate = peer.GetHost().GetPhysicsStepRate();
    // Integer step length: rate 60 gives 16 ms per step, and rate 0 gives 0 ms steps. The loop
    // runs once per step since the base frame.
    uint32_t stepMs = rate > 0 ? 1000u / rate : 0;
    for (uint32_t i = 0; i < peer.stepsSinceBaseFrame; ++i)
        if (!Objects().StepMissile(entity, stepMs))
            break; // gone: neither it nor its entity may be touched
}

// The movement snapshot is kept in the entity snapshot so the reader's remote and own deltas have
// a base; actions and view follow it.
void NetEntity::WritePlayerFull(NetMessage& msg, EntitySnapshot& snapshot)
{
    PlayerMoveSnapshot& move = snapshot.Movement();
    move.Capture(entity);
    move.WriteFull(msg);
    PlayerInput::Capture(entity).WriteActionsAndView(msg);
}

void NetEntity::ReadPlayerFull(NetMessage& msg, EntitySnapshot& snapshot, bool alreadyBound, bool full)
{
    // The full form always creates a player object. The creation form creates one unless a bound
    // entity already has an object. PO_CREATE goes out only when creation succeeds, and this
    // happens before the block is read.
    bool create = entity && (full || !(alreadyBound && Objects().HasObject(entity)));
    if (create && Objects().CreatePlayerObject(entity))
        SendObjectCreated();
    PlayerMoveSnapshot& move = snapshot.Movement();
    move.ReadFull(msg);
    PlayerInput input;
    input.ReadActionsAndView(msg);
    if (msg.HasError())
        return;
    move.Apply(entity);
    input.Apply(entity);
}

// Dereferences base.movement, so the base snapshot must carry a movement snapshot.
void NetEntity::ReadPlayerRemote(NetMessage& msg, EntitySnapshot& snapshot, const EntitySnapshot& base)
{
    PlayerMoveSnapshot& move = snapshot.Movement();
    move.ReadRemoteDelta(msg, *base.movement);
    PlayerInput input;
    input.ReadView(msg);
    if (msg.HasError())
        return;
    move.ApplyRemote(entity);
    input.Apply(entity);
}

// Skipping is allowed only when the peer has a nonzero local-player synchronisation interval.
// There are three cases. If nothing influenced the player, the predicted state is adopted and
// replay is cleared. If the state equals the prediction, replay is cleared and only the MP byte is
// applied. Otherwise the whole state is applied and the replay flag is left alone.
void NetEntity::ReadPlayerOwn(NetMessage& msg, NetPeer& peer, FrameRecord& frame, EntitySnapshot& snapshot,
                              const EntitySnapshot& base)
{
    bool skipAllowed = peer.localPlayerSynchroInterval != 0;
    PlayerMoveSnapshot& move = snapshot.Movement();
    move.ReadOwnDelta(msg, *base.movement, skipAllowed);
    if (msg.HasError())
        return;
    if (skipAllowed && move.influenceCount == 0) {
        // Nothing influenced the player: the own prediction stands.
        move = frame.moveState;
        frame.info->replay = 0;
    } else if (move == frame.moveState) {
        frame.info->replay = 0;
        move.ApplyMPByte(entity);
    } else {
        move.Apply(entity);
    }
}
