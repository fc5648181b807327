#pragma once

#include <cstdint>
#include <vector>

#include "net/channel/PlayerInput.h"
#include "net/channel/PlayerMoveSnapshot.h"

class Entity;
struct EntitySnapshot;

// The world frame that belongs to one frame record.
struct FrameInfo {
    FrameInfo() = default;
    ~FrameInfo();
    FrameInfo(const FrameInfo&) = delete;
    FrameInfo& operator=(const FrameInfo&) = delete;

    void AddSnapshot(EntitySnapshot* snapshot);

    Entity* player = nullptr;
    uint32_t replay = 1;
    uint32_t latency = 0;
    uint16_t stringCount = 0;
    uint16_t paramCount = 0;
    uint32_t lastScriptId = 0;
    EntitySnapshot* snapshots = nullptr;
    // Server: dictionary ids whose values the frame carried; the client
    // holds them once it confirms the frame.
    std::vector<uint16_t> carriedStrings;
    std::vector<uint16_t> carriedParams;
};

// One client tick in a peer's frame history (oldest first, linked).
struct FrameRecord {
    FrameRecord() = default;
    ~FrameRecord() { delete info; }
    FrameRecord(const FrameRecord&) = delete;
    FrameRecord& operator=(const FrameRecord&) = delete;

    uint32_t stepCount = 0;
    uint32_t time = 0;
    uint32_t frameNumber = 0;
    PlayerInput input;
    // Client: the own player's movement state after this tick.
    PlayerMoveSnapshot moveState;
    uint16_t baseDistance = 0;
    FrameInfo* info = nullptr;
    FrameRecord* next = nullptr;
};
