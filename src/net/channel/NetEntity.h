#pragma once

#include <cstdint>
#include <vector>

#include "core/String.h"
#include "math/Quaternion.h"
#include "math/Vector3.h"
#include "net/channel/EntitySnapshot.h"

class Entity;
class NetMessage;
class NetPeer;
class NetPeerHost;
struct FrameRecord;

// A replicated entity record, the same net id on both ends. The kinds
// (world mesh, model) write and read their own creation and update records;
// the parts both share live here: the update record, the common steps of
// reading a creation record, the physics blocks and deletion.
//
// Update record: entity header, a flags byte, then what the flags announce,
// in this order: 1 the physics kind (u8) and that kind's full block; 2 the
// physics object was lost (nothing follows); 4 a remote player's block;
// 8 the own player's block or a rigid-body delta; 16 a packed position and
// 32 a packed quaternion (entity without physics object).
//
// Rigid-body block: a physics-parameter reference; the full form then a
// packed position and a packed quaternion; then a packed velocity and the
// compact angular velocity. Rigid-body delta: a flags byte (1 packed
// position, 2 rotation form, 4 packed velocity, 8 compact angular velocity,
// 16 collision group u8, 32 gravity toggled) and what it names.
// Missile block: a parameter reference; the full form a packed quaternion
// and the full missile snapshot, the creation form the short one.
// Player block: creation and full form, the 28-byte movement snapshot and
// u32 actions, i16 yaw, i16 pitch; own form the own-player delta; remote
// form the remote delta and i16 yaw, i16 pitch.
class NetEntity {
public:
    enum : uint8_t {
        kUpdateFull = 1,
        kUpdateLost = 2,
        kUpdateRemotePlayer = 4,
        kUpdateDelta = 8,
        kUpdatePosition = 16,
        kUpdateRotation = 32,
    };

    explicit NetEntity(int32_t netId_, NetPeerHost* host_ = nullptr) : netId(netId_), host(host_) {}
    virtual ~NetEntity() = default;
    NetEntity(const NetEntity&) = delete;
    NetEntity& operator=(const NetEntity&) = delete;

    // Writes a creation record and puts its snapshot at the head of the
    // frame's snapshot list; returns that snapshot.
    virtual EntitySnapshot* WriteCreate(NetMessage& msg, NetPeer& peer, FrameRecord& frame) = 0;
    // Leaves a snapshot at the head of the frame's list; true when the
    // entity changed since the base and a record was written.
    virtual bool WriteUpdate(NetMessage& msg, NetPeer& peer, FrameRecord& frame, const EntitySnapshot* base) = 0;
    // false on a record that cannot be applied or read.
    virtual bool ReadCreate(NetMessage& msg, NetPeer& peer, FrameRecord& frame) = 0;
    virtual bool ReadUpdate(NetMessage& msg, NetPeer& peer, FrameRecord& frame, FrameRecord& base) = 0;
    // Client, before the record goes: ENTITY_DELETE when the entity has a
    // synchronisation string, then the entity is forgotten and queued for
    // deletion.
    virtual void OnDelete();
    virtual bool IsModel() const { return false; }

    int32_t netId;
    bool notUpdated = false;
    // Server: the world frame build that last found the entity in its base.
    uint64_t inBaseOfBuild = 0;
    // Server: the update record last written in the current pass over the
    // clients' world frames, the base it was coded against and the snapshot
    // it left; another client of the pass with the same base gets a copy.
    struct SharedUpdate {
        uint64_t pass = 0;
        bool changed = false;
        EntitySnapshot base;
        EntitySnapshot result;
        std::vector<uint8_t> bytes;
    };
    SharedUpdate shared;
    NetPeerHost* host;
    Entity* entity = nullptr;

protected:
    // The values a creation record's common part carries.
    struct CreateFields {
        uint32_t flags = 0;
        uint8_t kind = 0;
        Vector3 position = Vector3(0.0f, 0.0f, 0.0f);
        Quaternion rotation = Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
        bool hasSynchroString = false;
        String synchroString{""};
    };

    // Fields 6 to 9 of a creation record: flags, kind, position (three
    // floats for a missile), packed rotation; gives the frame's snapshot.
    EntitySnapshot* WriteCreateCommon(NetMessage& msg, uint8_t kind, const Vector3& position, Quaternion rotation);
    // Fields 11 and 12: whether a string follows, and the string.
    void WriteSynchroString(NetMessage& msg, NetPeer& peer);
    // Fields 6 to 9 and 11, 12 read back (the model's animation flag lies
    // between them).
    void ReadCreatePlacement(NetMessage& msg, CreateFields& fields);
    void ReadSynchroString(NetMessage& msg, NetPeer& peer, CreateFields& fields);
    // The physics block of the snapshot's kind, creation form; the
    // snapshot then joins the frame.
    void WritePhysicsBlock(NetMessage& msg, NetPeer& peer, FrameRecord& frame, EntitySnapshot* snapshot);

    // The shared update record; position and rotation are what an entity
    // without physics object compares and sends.
    bool WriteUpdateRecord(NetMessage& msg, NetPeer& peer, FrameRecord& frame, const EntitySnapshot* base,
                           int entityClass, const Vector3& position, Quaternion rotation);

    // Client, after binding or creating: placement, synchronisation string,
    // physics block, snapshot. The snapshot joins the frame.
    bool ReadCreateRest(NetMessage& msg, NetPeer& peer, FrameRecord& frame, EntitySnapshot* snapshot,
                        bool alreadyBound, const CreateFields& fields);
    // The physics block of a creation record (without an entity it is only
    // read); false for an unknown kind.
    bool ReadPhysicsBlock(NetMessage& msg, NetPeer& peer, EntitySnapshot& snapshot, bool alreadyBound);
    // The shared update record after its header; keepPlacement keeps a
    // received position and rotation in the snapshot.
    bool ReadUpdateRecord(NetMessage& msg, NetPeer& peer, FrameRecord& frame, FrameRecord& base,
                          bool keepPlacement);

    // Rigid-body and missile blocks.
    void WriteRigidBodyState(NetMessage& msg, NetPeer& peer, EntitySnapshot& snapshot, bool full);
    void ReadRigidBodyState(NetMessage& msg, NetPeer& peer, EntitySnapshot& snapshot, bool alreadyBound, bool full);
    bool WriteRigidBodyDelta(NetMessage& msg, EntitySnapshot& snapshot, const EntitySnapshot& base);
    void ReadRigidBodyDelta(NetMessage& msg, EntitySnapshot& snapshot, const EntitySnapshot& base);
    void KeepRigidBodyState(EntitySnapshot& snapshot, const EntitySnapshot& base);
    void WriteMissileState(NetMessage& msg, NetPeer& peer, EntitySnapshot& snapshot, bool full);
    void ReadMissileState(NetMessage& msg, NetPeer& peer, EntitySnapshot& snapshot, bool alreadyBound, bool full);

    // Player blocks.
    void WritePlayerFull(NetMessage& msg, EntitySnapshot& snapshot);
    // Creation (full false: keeps a bound entity's object) and full form.
    void ReadPlayerFull(NetMessage& msg, EntitySnapshot& snapshot, bool alreadyBound, bool full);
    void ReadPlayerRemote(NetMessage& msg, EntitySnapshot& snapshot, const EntitySnapshot& base);
    void ReadPlayerOwn(NetMessage& msg, NetPeer& peer, FrameRecord& frame, EntitySnapshot& snapshot,
                       const EntitySnapshot& base);
    // Model only: after a remote player's view, the controller's input
    // time is the frame record's.
    virtual void AfterRemotePlayer(FrameRecord& frame) { (void)frame; }

    void RecordEntityNetId();
    void ForgetEntityNetId();
    // PO_CREATE when the entity has a synchronisation string.
    void SendObjectCreated();
};

// The first field of every creation and update record: a variable-length
// (net id + 1) * 4 + class, class 0 for a mesh and 1 for a model.
void WriteEntityHeader(NetMessage& msg, int32_t netId, int entityClass);
// false for a truncated header, a negative id or an unknown class.
bool ReadEntityHeader(NetMessage& msg, int32_t& netId, int& entityClass);
