#pragma once

#include "net/channel/NetEntity.h"

// The record of a replicated world mesh (entity type 1, header class 0).
//
// Creation record: entity header; i16 physics-object id (-1 none); file
// name and entity name (string references); f32 scale; u32 entity flags;
// u8 physics kind; position (three f32 for a missile, else packed); packed
// quaternion of the world matrix without its scale; bool and, when true,
// the synchronisation string reference; the physics block's creation form.
class MeshNetEntity : public NetEntity {
public:
    MeshNetEntity(int32_t netId_, NetPeerHost* host_ = nullptr) : NetEntity(netId_, host_) {}

    EntitySnapshot* WriteCreate(NetMessage& msg, NetPeer& peer, FrameRecord& frame) override;
    bool WriteUpdate(NetMessage& msg, NetPeer& peer, FrameRecord& frame, const EntitySnapshot* base) override;
    bool ReadCreate(NetMessage& msg, NetPeer& peer, FrameRecord& frame) override;
    bool ReadUpdate(NetMessage& msg, NetPeer& peer, FrameRecord& frame, FrameRecord& base) override;
    bool IsModel() const override { return false; }

    // As last written or read.
    int32_t physicsObjectId = -1;
};

// The rotation of an entity's world matrix with its scale taken out.
Quaternion GetMatrixRotation(const Entity& entity);
