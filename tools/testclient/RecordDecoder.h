#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "math/Vector3.h"
#include "net/channel/NetEntity.h"

// What one creation or update record said, as the test client read it.
struct DecodedRecord {
    bool create = false;
    int32_t netId = -1;
    int entityClass = 0;
    // Creation records.
    int16_t objectId = -1;
    std::string fileName;
    std::string entityName;
    float scale = 0.0f;
    uint32_t flags = 0;
    bool animated = false;
    bool hasSynchroString = false;
    std::string synchroString;
    int animationSlots = 0;
    int animationChannels = 0;
    // Both.
    uint8_t kind = 0;
    bool hasPosition = false;
    Vector3 position = Vector3(0.0f, 0.0f, 0.0f);
    // Update records: the flags byte; players' movement position.
    uint8_t updateFlags = 0;
    bool hasMovement = false;
    Vector3 movementPosition = Vector3(0.0f, 0.0f, 0.0f);
};

// The test client's reader of replication records, written from their
// layouts: it applies nothing, keeps what each record said in `log`, and
// leaves the snapshot (kind and player movement) the frame reader carries.
//
// Creation: header; mesh i16 object id; file and entity name references;
// f32 scale; u32 flags; u8 kind; position (kind 3 three f32, else packed);
// packed quaternion; model bool animation flag; bool, string reference;
// model animation block when flagged; physics block of the kind.
// Update: header; flags byte (1 kind and full block, 2 object lost, 4
// remote player, 8 own player or rigid delta, 16 packed position, 32 packed
// quaternion).
class DecodedEntity : public NetEntity {
public:
    DecodedEntity(int32_t netId_, int entityClass_, std::vector<DecodedRecord>& log_)
        : NetEntity(netId_), entityClass(entityClass_), log(log_)
    {
    }

    EntitySnapshot* WriteCreate(NetMessage&, NetPeer&, FrameRecord&) override { return nullptr; }
    bool WriteUpdate(NetMessage&, NetPeer&, FrameRecord&, const EntitySnapshot*) override { return false; }
    bool ReadCreate(NetMessage& msg, NetPeer& peer, FrameRecord& frame) override;
    bool ReadUpdate(NetMessage& msg, NetPeer& peer, FrameRecord& frame, FrameRecord& base) override;
    void OnDelete() override {}

    int entityClass;

private:
    // The kind's block; false for a kind no record carries.
    bool ReadBlock(NetMessage& msg, NetPeer& peer, uint8_t kind, bool full, DecodedRecord& out);

    std::vector<DecodedRecord>& log;
};
