/*
 * Supplies a test double for the peer host interface and a replicated record type to drive through
 * it. FakeNetHost answers each host callback from public fields the test sets (clock, send result,
 * config map, acceptance flags, local input) and appends each notification it receives to a log
 * vector, so a test calls into a peer and then inspects the logs or drains the sent datagrams with
 * Take. FakeNetEntity writes and reads creation and update records through the peer's string and
 * parameter dictionaries. Each write or read leaves a snapshot in the frame holding its value in
 * position.x, and a later update compares against such a snapshot to decide whether anything is
 * sent. Entities the host creates are kept in its entities array, which DeleteNetEntity and the
 * destructor work on.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "NetTestUtil.h"
#include "net/channel/NetAddress.h"
#include "net/channel/NetEntity.h"
#include "net/channel/NetMessage.h"
#include "net/channel/NetPeerHost.h"
#include "net/channel/EntitySnapshot.h"
#include "net/channel/FrameRecord.h"
#include "net/channel/NetPeer.h"
#include "net/channel/PlayerInput.h"

// A peer's surroundings with a clock the test moves and a wire that keeps
// every datagram sent.
class FakeNetHost : public NetPeerHost {
public:
    explicit FakeNetHost(bool server_ = true) : server(server_) {}
    ~FakeNetHost() override { entities.DeleteAll(); }

    uint32_t GetTime() override { return now; }
    bool IsServer() const override { return server; }
    // The bytes are recorded whatever sendResult says, so a test can make a send fail and still
    // see what would have gone out.
    bool SendDatagram(const NetAddress&, const NetMessage& msg) override
    {
        sent.push_back(Bytes(msg));
        return sendResult;
    }
    // A key the test has not put into cfg is a miss: false is returned and value is left as the
    // caller had it.
    bool GetCfgInt(const char* key, int& value) override
    {
        auto it = cfg.find(key);
        if (it == cfg.end())
            return false;
        value = it->second;
        return true;
    }
    bool CheckOpenRequest(const NetAddress&) override { return openAccepted; }
    // Logged as "clientId:name=value", e.g. client 2 setting rate to 30 gives "2:rate=30".
    void InterpretVariable(int clientId, const char* name, const char* value) override
    {
        variables.push_back(std::to_string(clientId) + ":" + name + "=" + value);
    }
    void AfterNewClientConnected(int clientId) override { connected.push_back(clientId); }
    void AfterClientDisconnected(int clientId) override { disconnected.push_back(clientId); }
    void SetupPlayerAction(int, uint32_t actions, int, int) override { lastActions = actions; }
    // Logged as "clientId:" followed by the message's bytes taken as text, from the start of its
    // data up to its size.
    void OnNetEvent(NetMessage& msg, int clientId) override
    {
        events.push_back(std::to_string(clientId) + ":" + std::string(msg.GetData(), msg.GetData() + msg.GetSize()));
    }
    void RunPlayerInput(int, const PlayerInput& input) override { inputsRun.push_back(input); }
    // Returns false and leaves input untouched until the test sets hasLocalInput.
    bool GetLocalPlayerInput(PlayerInput& input) override
    {
        if (!hasLocalInput)
            return false;
        input = localInput;
        return true;
    }
    const char* GetMapName() override { return mapName.c_str(); }
    int GetLevelMapSize(const char*) override { return mapSize; }
    bool LoadLevel(const char*) override { return levelLoads; }
    void MultiplayerError(int, const char* text) override { errors.push_back(text); }
    Array<NetEntity*>& GetNetEntities() override { return entities; }
    // Linear search over entities that returns the first record with that id, or nullptr when none
    // matches.
    NetEntity* FindNetEntity(int32_t netId) override
    {
        for (int i = 0; i < entities.Count(); ++i)
            if (entities[i]->netId == netId)
                return entities[i];
        return nullptr;
    }

    NetEntity* CreateNetEntity(int32_t netId, int entityClass) override;
    void DeleteNetEntity(NetEntity* record) override
    {
        for (int i = 0; i < entities.Count(); ++i)
            if (entities[i] == record)
                entities.RemoveAtSwap(i);
        // The id is logged before the delete because the record is freed on the next line.
        deleted.push_back(record->netId);
        delete record;
    }

    // The datagrams sent since the last call.
    std::vector<std::vector<uint8_t>> Take()
    {
        std::vector<std::vector<uint8_t>> out;
        out.swap(sent);
        return out;
    }

    bool server;
    // The clock starts at 1000 and moves only when the test changes now.
    uint32_t now = 1000;
    bool sendResult = true;
    bool openAccepted = true;
    bool hasLocalInput = false;
    bool levelLoads = true;
    // Reported for every level name that is asked about.
    int mapSize = 1234;
    uint32_t lastActions = 0;
    PlayerInput localInput;
    std::string mapName = "level1";
    std::map<std::string, int> cfg;
    std::vector<std::vector<uint8_t>> sent;
    std::vector<std::string> variables;
    std::vector<std::string> events;
    std::vector<std::string> errors;
    std::vector<int> connected;
    std::vector<int> disconnected;
    std::vector<PlayerInput> inputsRun;
    std::vector<int32_t> deleted;
    Array<NetEntity*> entities;
};

// A replicated record whose creation carries `size` filler bytes, a value and
// a name through the peer's string dictionary (class 1: then a physics set
// whose mass is `mass` through the parameter dictionary), and whose update
// carries `updateSize` filler bytes and the value when the value changed.
class FakeNetEntity : public NetEntity {
public:
    FakeNetEntity(int32_t netId_, int size_ = 0, float value_ = 0.0f, const char* name_ = "e", int class_ = 0)
        : NetEntity(netId_), size(size_), value(value_), name(name_), entityClass(class_)
    {
    }

    // Creation layout: header with netId and class, u16 filler count, that many 'c' bytes, float
    // value, the name through the string dictionary, and for class 1 the parameter set carrying
    // mass. For size 3 and class 0 that is the header, 03 00, "ccc", four float bytes and the name
    // reference.
    EntitySnapshot* WriteCreate(NetMessage& msg, NetPeer& peer, FrameRecord& frame) override
    {
        WriteEntityHeader(msg, netId, entityClass);
        msg.WriteU16(static_cast<uint16_t>(size));
        msg.Fill('c', static_cast<uint16_t>(size));
        msg.WriteFloat(value);
        peer.stringDictionary.Write(msg, String(name.c_str()));
        if (entityClass == 1) {
            PhysicsParams params;
            params.mass = mass;
            peer.paramDictionary.Write(msg, params);
        }
        return Leave(frame);
    }
    // A snapshot of the current value is left for this frame even when nothing is written. When
    // base already holds the value, false is returned and nothing is written, so an unchanged
    // value sends no update. The header always carries class 0 here, and base must not be null.
    bool WriteUpdate(NetMessage& msg, NetPeer&, FrameRecord& frame, const EntitySnapshot* base) override
    {
        Leave(frame);
        if (base->position.x == value)
            return false;
        WriteEntityHeader(msg, netId, 0);
        msg.WriteU16(static_cast<uint16_t>(updateSize));
        msg.Fill('u', static_cast<uint16_t>(updateSize));
        msg.WriteFloat(value);
        return true;
    }
    // The header has already been consumed by the caller. The filler is skipped by its own count,
    // and the parameter set is read only when the local entityClass is 1, so both ends must agree
    // on the class or the reader falls out of step.
    bool ReadCreate(NetMessage& msg, NetPeer& peer, FrameRecord& frame) override
    {
        msg.Skip(msg.ReadU16());
        value = msg.ReadFloat();
        String text = peer.stringDictionary.Read(msg);
        name = text.Text();
        if (entityClass == 1)
            mass = peer.paramDictionary.Read(msg).mass;
        Leave(frame);
        return !msg.HasError();
    }
    // Mirrors WriteUpdate after the header: skips the counted filler, then takes the new value.
    bool ReadUpdate(NetMessage& msg, NetPeer&, FrameRecord& frame, FrameRecord&) override
    {
        msg.Skip(msg.ReadU16());
        value = msg.ReadFloat();
        Leave(frame);
        return !msg.HasError();
    }

    // Only netId and the value in position.x are filled in; the snapshot is handed to frame.info
    // through AddSnapshot.
    EntitySnapshot* Leave(FrameRecord& frame)
    {
        EntitySnapshot* s = new EntitySnapshot;
        s->netId = netId;
        s->position.x = value;
        frame.info->AddSnapshot(s);
        return s;
    }

    int size;
    // Zero by default, so updates carry no filler unless a test sets a size.
    int updateSize = 0;
    float value;
    std::string name;
    int entityClass;
    // Sent and read only for class 1.
    float mass = 1.0f;
};

// Only classes 0 and 1 are made; any other class returns nullptr without touching entities. The
// new record starts with default fields until ReadCreate fills them, and pushing it into entities
// makes it reachable by FindNetEntity, DeleteNetEntity and the destructor.
inline NetEntity* FakeNetHost::CreateNetEntity(int32_t netId, int entityClass)
{
    if (entityClass != 0 && entityClass != 1)
        return nullptr;
    NetEntity* e = new FakeNetEntity(netId, 0, 0.0f, "e", entityClass);
    entities.Push(e);
    return e;
}
