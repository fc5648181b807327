#pragma once

#include <cstdint>

class Entity;
class NetMessage;
class NetPeer;
struct EntitySnapshot;
struct FrameRecord;

// A replicated entity record, the same net id on both ends. The kinds
// (world mesh, model) write and read their own creation and update records.
class NetEntity {
public:
    explicit NetEntity(int32_t netId_) : netId(netId_) {}
    virtual ~NetEntity() = default;
    NetEntity(const NetEntity&) = delete;
    NetEntity& operator=(const NetEntity&) = delete;

    // Writes a creation record and puts its snapshot at the head of the
    // frame's snapshot list; returns that snapshot.
    virtual EntitySnapshot* WriteCreate(NetMessage& msg, NetPeer& peer, FrameRecord& frame) = 0;
    // Leaves a snapshot at the head of the frame's list; true when the
    // entity changed since the base and a record was written.
    virtual bool WriteUpdate(NetMessage& msg, NetPeer& peer, FrameRecord& frame, const EntitySnapshot* base) = 0;
    // false on a malformed record.
    virtual bool ReadCreate(NetMessage& msg, NetPeer& peer, FrameRecord& frame) = 0;
    virtual bool ReadUpdate(NetMessage& msg, NetPeer& peer, FrameRecord& frame, FrameRecord& base) = 0;
    virtual void OnDelete() {}

    int32_t netId;
    bool notUpdated = false;
    Entity* entity = nullptr;
};

// The first field of every creation and update record: a variable-length
// (net id + 1) * 4 + class, class 0 for a mesh and 1 for a model.
void WriteEntityHeader(NetMessage& msg, int32_t netId, int entityClass);
// false for a truncated header, a negative id or an unknown class.
bool ReadEntityHeader(NetMessage& msg, int32_t& netId, int& entityClass);
