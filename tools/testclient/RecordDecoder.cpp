/*
 * Reads creation and update records far enough to step the message past each one, keeping what
 * each carried as a DecodedRecord in the entity's log; nothing is applied to any game object.
 * Every record that decodes without error also adds an EntitySnapshot with its physics kind to the
 * frame's info. A later ReadUpdate finds that snapshot by net id in its base frame, which is how
 * an update learns the kind when it does not send one. A failing record returns false and adds
 * neither a snapshot nor a log entry.
 */
#include "RecordDecoder.h"

#include "net/channel/EntitySnapshot.h"
#include "net/channel/FrameRecord.h"
#include "net/channel/NetCodecs.h"
#include "net/channel/NetMessage.h"
#include "net/channel/NetPeer.h"
#include "net/channel/PlayerMoveSnapshot.h"

namespace {

// Bytes in a full movement snapshot; ReadMovementFull skips 7 before the position and 28 - 7 - 12
// = 9 after it.
const size_t kMovementFullSize = 28;

std::string Text(const String& s)
{
    // A String with no buffer becomes an empty std::string instead of being built from a null
    // pointer.
    return s.c_str() ? std::string(s.c_str()) : std::string();
}

// The 28-byte movement snapshot: velocity words, step height, then the
// position as three floats, and the rest.
Vector3 ReadMovementFull(NetMessage& msg)
{
    // Six velocity bytes and the step-height byte come before the position.
    msg.Skip(6 + 1);
    Vector3 p = msg.ReadVector3();
    msg.Skip(static_cast<int>(kMovementFullSize) - 6 - 1 - 12);
    return p;
}

// Slot 0 is never read: with 3 slots, only slots 1 and 2 each carry a string reference, plus 2
// bytes when that reference is non-empty.
void SkipAnimationBlock(NetMessage& msg, NetPeer& peer, DecodedRecord& out)
{
    out.animationSlots = msg.ReadU8();
    for (int s = 1; s < out.animationSlots && !msg.HasError(); ++s) {
        if (peer.stringDictionary.Read(msg).Length() > 0)
            msg.Skip(2);
    }
    out.animationChannels = msg.ReadU8();
    // Each channel is 18 bytes, so 3 channels skip 54.
    msg.Skip(out.animationChannels * (1 + 4 + 4 + 1 + 4 + 4));
}

// Both player deltas: the position's floats under bits 16, 32 and 64 (a
// float not sent reads as 0 here).
void ReadMovementPosition(NetMessage& msg, uint8_t bits, DecodedRecord& out)
{
    // For example, bits 0x50 (16 | 64) reads x and z and leaves y at 0.
    out.hasMovement = (bits & (16 | 32 | 64)) != 0;
    out.movementPosition.x = (bits & 16) ? msg.ReadFloat() : 0.0f;
    out.movementPosition.y = (bits & 32) ? msg.ReadFloat() : 0.0f;
    out.movementPosition.z = (bits & 64) ? msg.ReadFloat() : 0.0f;
}

// Own-player delta: bits 2 velocity y, 4 velocity x and z, 8 step height,
// 16/32/64 position x/y/z, 128 speed; then five fixed bytes and flags 2
// (bit 7: the MP byte follows). With skips allowed, bit 0 alone ends it.
bool ReadOwnDelta(NetMessage& msg, bool skipAllowed, DecodedRecord& out)
{
    uint8_t bits = msg.ReadU8();
    // Bit 0 ends the delta only when skips are allowed; otherwise it is ignored and the full
    // layout is read.
    if (skipAllowed && (bits & 1))
        return true;
    // For example, bits 0x16 (2 | 4 | 16) skips 6 bytes, reads x, then skips the 5 fixed bytes.
    msg.Skip(((bits & 2) ? 2 : 0) + ((bits & 4) ? 4 : 0) + ((bits & 8) ? 1 : 0));
    ReadMovementPosition(msg, bits, out);
    msg.Skip(((bits & 128) ? 2 : 0) + 5);
    if (msg.ReadU8() & 128)
        msg.ReadU8();
    // Always true: a read past the end is caught by the caller's HasError check.
    return true;
}

} // namespace

bool DecodedEntity::ReadBlock(NetMessage& msg, NetPeer& peer, uint8_t kind, bool full, DecodedRecord& out)
{
    // Kinds 1 to 3 have blocks; kind 0 is accepted only when not full, so an update that sends
    // kind 0 with a full block fails, and kinds above 3 always fail.
    switch (kind) {
    case 1: // rigid body
        peer.paramDictionary.Read(msg);
        if (full) {
            out.position = ReadPackedPosition(msg);
            out.hasPosition = true;
            ReadPackedQuaternion(msg);
        }
        ReadPackedVelocity(msg);
        ReadCompactVector(msg);
        return true;
    // The player block has the same size whether or not it is full: 28 movement bytes plus 8.
    case 2: // player: movement snapshot, actions and view
        out.movementPosition = ReadMovementFull(msg);
        out.hasMovement = true;
        msg.Skip(8);
        return true;
    case 3: { // missile
        peer.paramDictionary.Read(msg);
        if (full) {
            ReadPackedQuaternion(msg);
            msg.Skip(12);
        }
        msg.Skip(6);
        uint8_t flags = msg.ReadU8();
        if (flags & 128)
            ReadCompactVector(msg);
        if (flags & 4)
            msg.Skip(2);
        return true;
    }
    default:
        return kind == 0 && !full;
    }
}

bool DecodedEntity::ReadCreate(NetMessage& msg, NetPeer& peer, FrameRecord& frame)
{
    DecodedRecord out;
    out.create = true;
    out.netId = netId;
    out.entityClass = entityClass;
    // Only class 0 carries the object id, and only class 1 carries the animation flag.
    if (entityClass == 0)
        out.objectId = msg.ReadI16();
    out.fileName = Text(peer.stringDictionary.Read(msg));
    out.entityName = Text(peer.stringDictionary.Read(msg));
    out.scale = msg.ReadFloat();
    out.flags = msg.ReadU32();
    out.kind = msg.ReadU8();
    out.position = out.kind == 3 ? msg.ReadVector3() : ReadPackedPosition(msg);
    out.hasPosition = true;
    ReadPackedQuaternion(msg);
    if (entityClass == 1)
        out.animated = msg.ReadBool();
    out.hasSynchroString = msg.ReadBool();
    if (out.hasSynchroString)
        out.synchroString = Text(peer.stringDictionary.Read(msg));
    if (out.animated)
        SkipAnimationBlock(msg, peer, out);
    // Called with full false because the creation header already carried the position and
    // quaternion.
    if (!ReadBlock(msg, peer, out.kind, false, out) || msg.HasError())
        return false;
    EntitySnapshot* snapshot = new EntitySnapshot;
    snapshot->netId = netId;
    snapshot->physicsKind = out.kind;
    if (out.kind == 2)
        snapshot->Movement();
    // Added only after a clean decode, so a later update for this id finds its kind in the base
    // frame.
    frame.info->AddSnapshot(snapshot);
    log.push_back(out);
    return true;
}

bool DecodedEntity::ReadUpdate(NetMessage& msg, NetPeer& peer, FrameRecord& frame, FrameRecord& base)
{
    const EntitySnapshot* before = nullptr;
    // If several snapshots share the id, the last one in the list is used; with none, the update
    // cannot be decoded.
    for (const EntitySnapshot* s = base.info ? base.info->snapshots : nullptr; s; s = s->next)
        if (s->netId == netId)
            before = s;
    if (!before)
        return false;
    DecodedRecord out;
    out.netId = netId;
    out.entityClass = entityClass;
    out.updateFlags = msg.ReadU8();
    uint8_t flags = out.updateFlags;
    out.kind = before->physicsKind;
    // A new kind with a full block replaces all the other flag bits of the update.
    if (flags & 1) {
        out.kind = msg.ReadU8();
        if (!ReadBlock(msg, peer, out.kind, true, out))
            return false;
    } else {
        // Cleared before the deltas are tested, so a lost object skips the own-player and rigid
        // branches.
        if (flags & 2)
            out.kind = 0;
        if (flags & 4) {
            // Remote player: bits 1/2/4 velocity words, 16/32/64 position
            // floats, 128 MP byte; then yaw and pitch.
            uint8_t bits = msg.ReadU8();
            msg.Skip(((bits & 1) ? 2 : 0) + ((bits & 2) ? 2 : 0) + ((bits & 4) ? 2 : 0));
            ReadMovementPosition(msg, bits, out);
            msg.Skip(((bits & 128) ? 1 : 0) + 4);
        } else if ((flags & 8) && out.kind == 2) {
            // Whether bit 0 may end the delta follows the peer's local-player synchro interval,
            // not the record.
            ReadOwnDelta(msg, peer.localPlayerSynchroInterval != 0, out);
        } else if (flags & 8) {
            // Rigid delta bits: 1 packed position, 2 rotation, 4 velocity, 8 compact vector, 16
            // one extra byte.
            uint8_t bits = msg.ReadU8();
            if (bits & 1) {
                out.position = ReadPackedPosition(msg);
                out.hasPosition = true;
            }
            if (bits & 2)
                ReadRotation(msg);
            if (bits & 4)
                ReadPackedVelocity(msg);
            if (bits & 8)
                ReadCompactVector(msg);
            if (bits & 16)
                msg.ReadU8();
        }
        if (flags & 16) {
            out.position = ReadPackedPosition(msg);
            out.hasPosition = true;
        }
        if (flags & 32)
            ReadPackedQuaternion(msg);
    }
    if (msg.HasError())
        return false;
    // The snapshot carries the kind forward, including a kind read from this update, for the next
    // update that uses this frame as its base.
    EntitySnapshot* snapshot = new EntitySnapshot;
    snapshot->netId = netId;
    snapshot->physicsKind = out.kind;
    if (out.kind == 2)
        snapshot->Movement();
    frame.info->AddSnapshot(snapshot);
    log.push_back(out);
    return true;
}
