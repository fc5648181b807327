/*
 * Writes and reads an entity's records within a frame. A record has a header with net id and
 * class, then either a creation body (placement, synchro string and physics block) or an update
 * coded against the entity's snapshot in a base frame. Each write, and each read that succeeds,
 * adds a new snapshot to the frame's info, where it becomes the base for later updates. A failed
 * read deletes its snapshot and returns false, so the caller stops reading the frame. Host and
 * hook calls tie the entity to its net id, messages and physics object.
 */
#include "net/channel/NetEntity.h"

#include "net/channel/EntitySnapshot.h"
#include "net/channel/FrameRecord.h"
#include "net/channel/NetCodecs.h"
#include "net/channel/NetMessage.h"
#include "net/channel/NetObjectHooks.h"
#include "net/channel/NetPeer.h"
#include "net/channel/NetPeerHost.h"
#include "net/channel/PlayerMoveSnapshot.h"
#include "world/Entity.h"

namespace {

bool HasText(const char* text)
{
    return text && text[0] != '\0';
}

// A linear walk of the base frame's list; a frame without info has no snapshots.
const EntitySnapshot* FindSnapshot(const FrameRecord& frame, int32_t netId)
{
    for (const EntitySnapshot* s = frame.info ? frame.info->snapshots : nullptr; s; s = s->next)
        if (s->netId == netId)
            return s;
    return nullptr;
}

// The update bits a record may carry when coded against a base of a kind
// (bit 0, which restates the kind, and bit 1 with its placement aside).
uint8_t DeltaBitsFor(uint8_t baseKind)
{
    switch (baseKind) {
    case kPhysicsNone:
        return NetEntity::kUpdatePosition | NetEntity::kUpdateRotation;
    case kPhysicsRigid:
        return NetEntity::kUpdateDelta;
    case kPhysicsPlayer:
        return NetEntity::kUpdateRemotePlayer | NetEntity::kUpdateDelta;
    default:
        return 0;
    }
}

} // namespace

void WriteEntityHeader(NetMessage& msg, int32_t netId, int entityClass)
{
    // Puts the class in the low two bits and netId + 1 above them. For example, netId 5 with class
    // 1 gives 25, a single var-int byte.
    WriteVarUInt(msg, (static_cast<uint32_t>(netId) + 1) * 4 + static_cast<uint32_t>(entityClass));
}

bool ReadEntityHeader(NetMessage& msg, int32_t& netId, int& entityClass)
{
    uint32_t value = ReadVarUInt(msg);
    netId = static_cast<int32_t>(value >> 2) - 1;
    entityClass = static_cast<int>(value & 3);
    // A value below 4 decodes to net id -1 and is rejected, as are classes 2 and 3.
    return !msg.HasError() && netId >= 0 && entityClass <= 1;
}

void NetEntity::OnDelete()
{
    if (!entity)
        return;
    // The delete message goes out only with a non-empty synchro string. The id mapping is dropped
    // before the host deletes the entity, and clearing entity makes a second call do nothing.
    const char* text = entity->GetSynchroString();
    if (host && HasText(text))
        host->SendEntityMessage("ENTITY_DELETE", entity, false, text);
    ForgetEntityNetId();
    if (host)
        host->DeleteEntityDelayed(entity);
    entity = nullptr;
}

void NetEntity::RecordEntityNetId()
{
    if (host && entity)
        host->RecordEntityNetId(entity, netId);
}

void NetEntity::ForgetEntityNetId()
{
    if (host && entity)
        host->ForgetEntityNetId(entity);
}

void NetEntity::SendObjectCreated()
{
    // Unlike OnDelete, an empty but non-null string still sends.
    const char* text = entity ? entity->GetSynchroString() : nullptr;
    if (host && text)
        host->SendEntityMessage("PO_CREATE", entity, true, text);
}

EntitySnapshot* NetEntity::WriteCreateCommon(NetMessage& msg, uint8_t kind, const Vector3& position,
                                             Quaternion rotation)
{
    // The caller receives the snapshot; it is not added to a frame here.
    EntitySnapshot* snapshot = new EntitySnapshot;
    snapshot->netId = netId;
    snapshot->physicsKind = kind;
    snapshot->position = position;
    msg.WriteU32(entity->flags);
    msg.WriteU8(kind);
    // Missiles keep a full-precision position and other kinds use the 8-byte packed form, as
    // ReadCreatePlacement mirrors.
    if (kind == kPhysicsMissile)
        msg.WriteVector3(position);
    else
        WritePackedPosition(msg, position);
    WritePackedQuaternion(msg, rotation);
    // The rotation is stored after WritePackedQuaternion may have negated it, so the snapshot
    // holds the sign that went on the wire.
    snapshot->rotation = rotation;
    return snapshot;
}

void NetEntity::WriteSynchroString(NetMessage& msg, NetPeer& peer)
{
    const char* text = entity->GetSynchroString();
    // A presence flag comes before the dictionary reference, so the reader knows whether one
    // follows.
    msg.WriteBool(text != nullptr);
    if (text)
        peer.stringDictionary.Write(msg, String(text));
}

void NetEntity::ReadCreatePlacement(NetMessage& msg, CreateFields& fields)
{
    fields.flags = msg.ReadU32();
    fields.kind = msg.ReadU8();
    fields.position = fields.kind == kPhysicsMissile ? msg.ReadVector3() : ReadPackedPosition(msg);
    fields.rotation = ReadPackedQuaternion(msg);
}

void NetEntity::ReadSynchroString(NetMessage& msg, NetPeer& peer, CreateFields& fields)
{
    fields.hasSynchroString = msg.ReadBool();
    fields.synchroString = fields.hasSynchroString ? peer.stringDictionary.Read(msg) : String("");
}

void NetEntity::WritePhysicsBlock(NetMessage& msg, NetPeer& peer, FrameRecord& frame, EntitySnapshot* snapshot)
{
    switch (snapshot->physicsKind) {
    case kPhysicsRigid:
        WriteRigidBodyState(msg, peer, *snapshot, false);
        break;
    case kPhysicsPlayer:
        WritePlayerFull(msg, *snapshot);
        break;
    case kPhysicsMissile:
        WriteMissileState(msg, peer, *snapshot, false);
        break;
    default:
        break;
    }
    // The frame takes the snapshot; frame.info must exist.
    frame.info->AddSnapshot(snapshot);
}

bool NetEntity::WriteUpdateRecord(NetMessage& msg, NetPeer& peer, FrameRecord& frame, const EntitySnapshot* base,
                                  int entityClass, const Vector3& position, Quaternion rotation)
{
    // The record's start is kept so that a record changing nothing can be taken back.
    int start = msg.GetPosition();
    WriteEntityHeader(msg, netId, entityClass);
    EntitySnapshot* snapshot = new EntitySnapshot;
    snapshot->netId = netId;
    int flagsAt = msg.GetPosition();
    // This is a placeholder for the flag byte, patched once the parts are known.
    msg.WriteU8(0);
    uint8_t flags = 0;
    uint8_t kind = GetPhysicsKind(entity);
    snapshot->physicsKind = kind;

    if (kind != kPhysicsNone && kind != base->physicsKind) {
        // Gained its object, or the object changed kind: the full block,
        // since no delta of this kind has a base to refer to.
        flags |= kUpdateFull;
        msg.WriteU8(kind);
        if (kind == kPhysicsRigid)
            WriteRigidBodyState(msg, peer, *snapshot, true);
        else if (kind == kPhysicsPlayer)
            WritePlayerFull(msg, *snapshot);
        else
            WriteMissileState(msg, peer, *snapshot, true);
    } else if (kind == kPhysicsNone) {
        // Losing the object forces both position and rotation, so the reader gets a full placement
        // without a physics base.
        bool lost = base->physicsKind != kPhysicsNone;
        if (lost)
            flags |= kUpdateLost;
        snapshot->position = position;
        snapshot->rotation = rotation;
        // Position is compared exactly, while rotation uses IsEquivalent rather than equality.
        if (lost || !(position == base->position)) {
            flags |= kUpdatePosition;
            WritePackedPosition(msg, position);
        }
        if (lost || !rotation.IsEquivalent(base->rotation)) {
            flags |= kUpdateRotation;
            WritePackedQuaternion(msg, rotation);
        }
    } else if (kind == kPhysicsPlayer) {
        // A zero interval turns off both the periodic marking and skipping in the own-player
        // delta.
        bool skipAllowed = peer.localPlayerSynchroInterval != 0;
        // For example, interval 4 marks the player on frames 0, 4, 8 and so on.
        if (skipAllowed && frame.frameNumber % static_cast<uint32_t>(peer.localPlayerSynchroInterval) == 0)
            gNetObjectHooks->MarkPlayerInfluenced(entity);
        PlayerMoveSnapshot& move = snapshot->Movement();
        move.Capture(entity);
        PlayerMoveSnapshot noBase;
        // Without a base movement, the delta is coded against a default snapshot.
        const PlayerMoveSnapshot& baseMove = base->movement ? *base->movement : noBase;
        // The frame's own player gets the own-delta form. Every other player gets the remote delta
        // followed by the view from its input.
        if (frame.info && frame.info->player == entity) {
            move.WriteOwnDelta(msg, baseMove, skipAllowed);
            flags |= kUpdateDelta;
        } else {
            move.WriteRemoteDelta(msg, baseMove);
            PlayerInput::Capture(entity).WriteView(msg);
            flags |= kUpdateRemotePlayer;
        }
    } else if (kind == kPhysicsRigid) {
        // The delta bit is set only when the rigid-body delta reports having written something.
        if (WriteRigidBodyDelta(msg, *snapshot, *base))
            flags |= kUpdateDelta;
    }
    // A missile is flown by each end from its creation record on.

    msg.PatchU8(flagsAt, flags);
    // The snapshot is kept even when the record is taken back, so the frame still holds a base for
    // this entity.
    frame.info->AddSnapshot(snapshot);
    // No flags means nothing changed: the header and flag byte are taken back, and false tells the
    // caller that no record was written.
    if (flags == 0) {
        msg.Seek(start);
        return false;
    }
    return true;
}

bool NetEntity::ReadCreateRest(NetMessage& msg, NetPeer& peer, FrameRecord& frame, EntitySnapshot* snapshot,
                               bool alreadyBound, const CreateFields& fields)
{
    snapshot->netId = netId;
    snapshot->physicsKind = fields.kind;
    snapshot->position = fields.position;
    snapshot->rotation = fields.rotation;
    if (entity) {
        if (alreadyBound) {
            // A repeated record moves the entity, not its body.
            PhysicsObject* object = entity->physicsObject;
            entity->physicsObject = nullptr;
            entity->SetPosRot(fields.position, fields.rotation);
            entity->physicsObject = object;
        } else {
            entity->SetPosRot(fields.position, fields.rotation);
        }
        // Only the first binding applies the synchro string and announces the creation.
        if (!alreadyBound && HasText(fields.synchroString.c_str())) {
            entity->SetSynchroString(fields.synchroString.c_str());
            if (host)
                host->SendEntityMessage("ENTITY_CREATE", entity, false, fields.synchroString.c_str());
        }
    }
    bool read = true;
    if (fields.kind == kPhysicsNone) {
        // A repeated record without physics removes any object the entity still has.
        if (entity && alreadyBound && gNetObjectHooks->HasObject(entity))
            gNetObjectHooks->DeleteObject(entity);
    } else {
        read = ReadPhysicsBlock(msg, peer, *snapshot, alreadyBound);
    }
    // A failed read deletes the snapshot, so the frame never holds a partial one.
    if (!read || msg.HasError()) {
        delete snapshot;
        return false;
    }
    frame.info->AddSnapshot(snapshot);
    return true;
}

bool NetEntity::ReadPhysicsBlock(NetMessage& msg, NetPeer& peer, EntitySnapshot& snapshot, bool alreadyBound)
{
    switch (snapshot.physicsKind) {
    case kPhysicsRigid:
        ReadRigidBodyState(msg, peer, snapshot, alreadyBound, false);
        return true;
    case kPhysicsPlayer:
        ReadPlayerFull(msg, snapshot, alreadyBound, false);
        return true;
    case kPhysicsMissile:
        ReadMissileState(msg, peer, snapshot, alreadyBound, false);
        return true;
    default:
        // Unknown kinds fail; kPhysicsNone has no block and succeeds.
        return snapshot.physicsKind == kPhysicsNone;
    }
}

bool NetEntity::ReadUpdateRecord(NetMessage& msg, NetPeer& peer, FrameRecord& frame, FrameRecord& baseFrame,
                                 bool keepPlacement)
{
    const EntitySnapshot* base = FindSnapshot(baseFrame, netId);
    if (!base || !frame.info)
        return false; // the server codes updates only against what the base holds
    uint8_t flags = msg.ReadU8();
    if (msg.HasError())
        return false;
    EntitySnapshot* snapshot = new EntitySnapshot;
    snapshot->netId = netId;
    bool ok = true;

    // A full block states its kind and is read without reference to the base.
    if (flags & kUpdateFull) {
        snapshot->physicsKind = msg.ReadU8();
        switch (snapshot->physicsKind) {
        case kPhysicsRigid:
            ReadRigidBodyState(msg, peer, *snapshot, false, true);
            break;
        case kPhysicsPlayer:
            ReadPlayerFull(msg, *snapshot, false, true);
            break;
        case kPhysicsMissile:
            ReadMissileState(msg, peer, *snapshot, false, true);
            break;
        default:
            ok = false; // the rest of the frame cannot be read
            break;
        }
    } else {
        bool lost = (flags & kUpdateLost) != 0;
        // The object is deleted before the rest is read, and the record then continues as
        // kPhysicsNone.
        if (lost && entity && gNetObjectHooks->HasObject(entity))
            gNetObjectHooks->DeleteObject(entity);
        uint8_t kind = lost ? static_cast<uint8_t>(kPhysicsNone) : base->physicsKind;
        snapshot->physicsKind = kind;
        // kUpdateLost is set aside, and the remaining bits must be ones the kind allows; a rigid
        // base, for example, allows only kUpdateDelta. A player delta also needs a movement in the
        // base.
        uint8_t parts = flags & static_cast<uint8_t>(~kUpdateLost);
        if ((parts & ~DeltaBitsFor(kind)) != 0 || (kind == kPhysicsPlayer && !base->movement)) {
            ok = false; // a delta against a base of another kind
        } else if (kind == kPhysicsPlayer) {
            if (flags & kUpdateRemotePlayer) {
                ReadPlayerRemote(msg, *snapshot, *base);
                AfterRemotePlayer(frame);
            } else {
                ReadPlayerOwn(msg, peer, frame, *snapshot, *base);
            }
        } else if (kind == kPhysicsRigid) {
            if (flags & kUpdateDelta)
                ReadRigidBodyDelta(msg, *snapshot, *base);
            else
                KeepRigidBodyState(*snapshot, *base);
        } else if (kind == kPhysicsNone) {
            bool moved = (flags & kUpdatePosition) != 0;
            bool turned = (flags & kUpdateRotation) != 0;
            Vector3 position = moved ? ReadPackedPosition(msg) : base->position;
            Quaternion rotation = turned ? ReadPackedQuaternion(msg) : base->rotation;
            // The entity moves only when the reads succeeded, through the setter that matches
            // which parts arrived.
            if (!msg.HasError() && entity) {
                if (moved && turned)
                    entity->SetPosRot(position, rotation);
                else if (moved)
                    entity->SetPosition(position);
                else if (turned)
                    entity->SetRotationQ(rotation);
            }
            // Without keepPlacement, the snapshot keeps its default zero position and identity
            // rotation.
            if (keepPlacement) {
                snapshot->position = position;
                snapshot->rotation = rotation;
            }
        }
    }
    if (!ok || msg.HasError()) {
        delete snapshot;
        return false;
    }
    // Ownership passes to the frame.
    frame.info->AddSnapshot(snapshot);
    return true;
}
