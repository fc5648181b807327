#pragma once

// The client side of the peer fuzzer reads replication records through the
// real record classes: the entities they make live here, with a fake physics
// layer holding every object's state and a model mesh with animation slots.

#include <cstdint>
#include <memory>
#include <vector>

#include "FakeNetObjects.h"
#include "models/AnimatedMesh.h"
#include "world/Entity.h"

class NetEntity;
class NetPeerHost;

class FuzzRecordWorld {
public:
    // Most entities one input may make.
    static constexpr size_t kMaxEntities = 512;

    FuzzRecordWorld();
    ~FuzzRecordWorld();
    FuzzRecordWorld(const FuzzRecordWorld&) = delete;
    FuzzRecordWorld& operator=(const FuzzRecordWorld&) = delete;

    NetEntity* CreateRecord(NetPeerHost& host, int32_t netId, int entityClass);
    Entity* CreateEntity(int type);

    FakeNetObjects objects;

private:
    AnimatedMesh mesh;
    std::vector<std::unique_ptr<Entity>> entities;
    Entity levelMeshes[3];
};

// A client input walking into play that reads real records: creations of a
// mesh with a rigid body, a level mesh bound by its object id, a player, a
// missile and an animated model, then their updates.
std::vector<uint8_t> ClientRecordsSeed();
