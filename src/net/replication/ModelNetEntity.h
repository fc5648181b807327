#pragma once

#include "net/channel/NetEntity.h"

class Model;

// The record of a replicated model (entity type 4, header class 1).
//
// Creation record: entity header; file name and entity name (string
// references); f32 scale of the model's mesh; u32 entity flags; u8 physics
// kind; position (three f32 for a missile, else packed) and packed
// quaternion of the stored placement; bool animation flag; bool and, when
// true, the synchronisation string reference; the animation block when
// flagged; the physics block's creation form.
//
// Animation block: u8 slot count n (slot 0 included); for slots 1..n-1 the
// animation's name (string reference, empty for an empty slot) and, for a
// name, bool loop and bool movement curve; u8 channel count; per channel u8
// slot of its animation (255 none), f32 weight, f32 time scale, bool loop,
// f32 blend elapsed, f32 blend time.
class ModelNetEntity : public NetEntity {
public:
    // Animation state is replicated for models synchronised with this bit.
    static constexpr uint8_t kSyncAnimation = 8;

    ModelNetEntity(int32_t netId_, NetPeerHost* host_ = nullptr) : NetEntity(netId_, host_) {}

    EntitySnapshot* WriteCreate(NetMessage& msg, NetPeer& peer, FrameRecord& frame) override;
    bool WriteUpdate(NetMessage& msg, NetPeer& peer, FrameRecord& frame, const EntitySnapshot* base) override;
    bool ReadCreate(NetMessage& msg, NetPeer& peer, FrameRecord& frame) override;
    bool ReadUpdate(NetMessage& msg, NetPeer& peer, FrameRecord& frame, FrameRecord& base) override;
    bool IsModel() const override { return true; }

    static void WriteAnimationState(NetMessage& msg, NetPeer& peer, Model& model);
    // Loads the slots and rebuilds the mixer's channels.
    static void ReadAnimationState(NetMessage& msg, NetPeer& peer, Model& model);
    static void SkipAnimationState(NetMessage& msg, NetPeer& peer);

protected:
    void AfterRemotePlayer(FrameRecord& frame) override;
};
