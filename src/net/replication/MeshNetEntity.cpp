/*
 * Writes and reads the replication records of world meshes. WriteCreate fills the creation record
 * and ties the mesh to a physics object id when the object hooks know the entity. WriteUpdate
 * sends position and scale-free rotation through the shared update writer. ReadCreate reads every
 * fixed field before touching anything, then binds the record to the client's own mesh found by
 * that id, or creates and adds a new one, and hands the rest to ReadCreateRest. A mesh that cannot
 * be created fails the read.
 */
#include "net/replication/MeshNetEntity.h"

#include <cstdio>

#include "core/LogFile.h"
#include "net/channel/EntitySnapshot.h"
#include "net/channel/NetCodecs.h"
#include "net/channel/NetMessage.h"
#include "net/channel/NetObjectHooks.h"
#include "net/channel/NetPeer.h"
#include "net/channel/NetPeerHost.h"
#include "world/Entity.h"

namespace {

// Bit of the received entity flags that is passed to CreateEntity as its unique argument.
const uint32_t kUniqueFlag = 0x80;

} // namespace

Quaternion GetMatrixRotation(const Entity& entity)
{
    // Works on a copy: the first three entries of row 3 are zeroed and its last set to 1, so only
    // the basis reaches Orthonormalize, which takes the scale out before the quaternion is formed.
    Matrix4 m = entity.matrix;
    m(3, 0) = 0.0f;
    m(3, 1) = 0.0f;
    m(3, 2) = 0.0f;
    m(3, 3) = 1.0f;
    m.Orthonormalize();
    return Quaternion(m);
}

EntitySnapshot* MeshNetEntity::WriteCreate(NetMessage& msg, NetPeer& peer, FrameRecord& frame)
{
    WriteEntityHeader(msg, netId, 0);
    // -1 marks no physics object; the value is kept in physicsObjectId and sent as 16 bits, the
    // i16 the reader takes.
    physicsObjectId = gNetObjectHooks->HasObject(entity) ? gNetObjectHooks->GetNetId(entity) : -1;
    msg.WriteI16(static_cast<int16_t>(physicsObjectId));
    peer.stringDictionary.Write(msg, entity->fileName);
    peer.stringDictionary.Write(msg, entity->name);
    msg.WriteFloat(entity->GetScaleFactor());
    EntitySnapshot* snapshot =
        WriteCreateCommon(msg, GetPhysicsKind(entity), entity->GetWorldPosition(), GetMatrixRotation(*entity));
    WriteSynchroString(msg, peer);
    WritePhysicsBlock(msg, peer, frame, snapshot);
    return snapshot;
}

bool MeshNetEntity::WriteUpdate(NetMessage& msg, NetPeer& peer, FrameRecord& frame, const EntitySnapshot* base)
{
    return WriteUpdateRecord(msg, peer, frame, base, 0, entity->GetWorldPosition(), GetMatrixRotation(*entity));
}

bool MeshNetEntity::ReadCreate(NetMessage& msg, NetPeer& peer, FrameRecord& frame)
{
    NetPeerHost& at = peer.GetHost();
    if (!host)
        host = &at;
    // Taken before any lookup, since the branches below may set entity, and passed on to
    // ReadCreateRest.
    bool alreadyBound = entity != nullptr;
    int16_t objectId = msg.ReadI16();
    String fileName = peer.stringDictionary.Read(msg);
    String entityName = peer.stringDictionary.Read(msg);
    float scale = msg.ReadFloat();
    CreateFields fields;
    ReadCreatePlacement(msg, fields);
    ReadSynchroString(msg, peer, fields);
    // Nothing is looked up or created until the whole fixed part has been read, so a short or
    // corrupt message leaves the world as it was.
    if (msg.HasError())
        return false;

    physicsObjectId = objectId;
    // An already bound record, or id -1, skips the lookup; a lookup that finds nothing falls
    // through to creation.
    if (!entity && objectId != -1) {
        // A movable mesh of the client's own copy of the level.
        entity = gNetObjectHooks->FindEntityByObjectId(objectId);
        if (entity)
            RecordEntityNetId();
    }
    if (!entity) {
        // Type 1 is the world mesh type; unique is the kUniqueFlag bit of the received flags, e.g.
        // flags 0x81 give true and 0x01 false.
        entity = at.CreateEntity(1, fileName.c_str(), entityName.c_str(), scale, (fields.flags & kUniqueFlag) != 0);
        if (!entity) {
            gLog.Printf("Was unable to create mesh! filename = %s, entityName = %s, scale = %f, unique = %d\n",
                        fileName.c_str(), entityName.c_str(), static_cast<double>(scale),
                        (fields.flags & kUniqueFlag) != 0 ? 1 : 0);
            NetBugReport("Unable to create mesh");
            // Unlike a model, a mesh that cannot be created ends the read with false.
            return false;
        }
        at.AddEntity(entity);
        entity->flags = fields.flags;
    }
    return ReadCreateRest(msg, peer, frame, new EntitySnapshot, alreadyBound, fields);
}

bool MeshNetEntity::ReadUpdate(NetMessage& msg, NetPeer& peer, FrameRecord& frame, FrameRecord& base)
{
    return ReadUpdateRecord(msg, peer, frame, base, false);
}
