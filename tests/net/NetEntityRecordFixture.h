#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FakeNetHost.h"
#include "FakeNetObjects.h"
#include "models/AnimatedMesh.h"
#include "models/KeyframeAnimation.h"
#include "models/Model.h"
#include "net/channel/EntitySnapshot.h"
#include "net/channel/FrameRecord.h"
#include "net/replication/MeshNetEntity.h"
#include "net/replication/ModelNetEntity.h"
#include "net/channel/NetCodecs.h"
#include "net/channel/NetPeer.h"
#include "world/Entity.h"

// A peer's surroundings that make, add and delete entities of its own and
// keep the game messages the records send.
class RecordHost : public FakeNetHost {
public:
    using FakeNetHost::FakeNetHost;

    Entity* CreateEntity(int type, const char* file, const char* name, float scale, bool unique) override
    {
        made.push_back(std::to_string(type) + ":" + file + ":" + name + ":" + std::to_string(scale) + ":" +
                       (unique ? "1" : "0"));
        if (!canCreate)
            return nullptr;
        Entity* e = type == ENTITY_MODEL ? new Model() : new Entity(type);
        e->fileName = String(file);
        e->name = String(name);
        if (type == ENTITY_MODEL && modelMesh)
            static_cast<Model*>(e)->mesh = modelMesh;
        owned.emplace_back(e);
        return e;
    }
    void AddEntity(Entity* e) override { added.push_back(e); }
    void DeleteEntityDelayed(Entity* e) override { doomed.push_back(e); }
    void RecordEntityNetId(Entity* e, int32_t id) override { ids[e] = id; }
    void ForgetEntityNetId(Entity* e) override { ids.erase(e); }
    int32_t GetNetIdOfEntity(Entity* e) override
    {
        auto it = ids.find(e);
        return it == ids.end() ? -1 : it->second;
    }
    void SendEntityMessage(const char* name, Entity*, bool withObject, const char* text) override
    {
        messages.push_back(std::string(name) + (withObject ? "+object" : "") + ":" + text);
    }
    uint32_t GetPhysicsStepRate() override { return stepRate; }
    Entity* GetLocalPlayerEntity() override { return localPlayer; }

    ~RecordHost() override
    {
        for (auto& e : owned)
            if (e->type == ENTITY_MODEL)
                static_cast<Model*>(e.get())->mesh = nullptr;
    }

    bool canCreate = true;
    uint32_t stepRate = 50;
    AnimatedMesh* modelMesh = nullptr;
    Entity* localPlayer = nullptr;
    std::vector<std::string> made;
    std::vector<Entity*> added;
    std::vector<Entity*> doomed;
    std::map<Entity*, int32_t> ids;
    std::vector<std::string> messages;
    std::vector<std::unique_ptr<Entity>> owned;
};

// A little-endian reader of record bytes, written from the layouts.
struct ByteReader {
    explicit ByteReader(const std::vector<uint8_t>& b) : bytes(b) {}
    uint8_t U8() { return at < bytes.size() ? bytes[at++] : (bad = true, 0); }
    uint16_t U16()
    {
        uint16_t lo = U8();
        return static_cast<uint16_t>(lo | (U8() << 8));
    }
    uint32_t U32()
    {
        uint32_t v = U16();
        return v | (static_cast<uint32_t>(U16()) << 16);
    }
    float F32()
    {
        uint32_t v = U32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    std::string Text()
    {
        std::string s;
        while (char c = static_cast<char>(U8()))
            s += c;
        return s;
    }
    // A string reference carrying its text: u16 id, then the text.
    std::string NewString()
    {
        U16();
        return Text();
    }
    void Skip(size_t n) { at += n; }
    size_t Left() const { return at <= bytes.size() ? bytes.size() - at : 0; }

    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    bool bad = false;
};

// A server end and a client end of one connection, without the channel:
// records are written by the server's record objects against the server
// peer's dictionaries and read by the client's against the client peer's.
class RecordEnds : public ::testing::Test {
protected:
    RecordEnds()
        : server(serverHost, NetAddress(0x0100007F, 50000)), client(clientHost, NetAddress(0x0100007F, 3455))
    {
        for (FrameRecord* f : {&serverFrame, &serverBase, &clientFrame, &clientBase})
            f->info = new FrameInfo;
        server.stringDictionary.StartFrame(0);
        server.paramDictionary.StartFrame(0);
    }

    // The record bytes a server record writes for a creation.
    std::vector<uint8_t> WriteCreate(NetEntity& record, FrameRecord& frame)
    {
        msg.Rewind();
        msg.ClearError();
        record.WriteCreate(msg, server, frame);
        EXPECT_FALSE(msg.HasError());
        return std::vector<uint8_t>(msg.GetData(), msg.GetData() + msg.GetPosition());
    }

    // The update bytes, empty when the record was withdrawn.
    std::vector<uint8_t> WriteUpdate(NetEntity& record, FrameRecord& frame, const EntitySnapshot* base,
                                     bool* changed = nullptr)
    {
        msg.Rewind();
        msg.ClearError();
        bool c = record.WriteUpdate(msg, server, frame, base);
        if (changed)
            *changed = c;
        return std::vector<uint8_t>(msg.GetData(), msg.GetData() + msg.GetPosition());
    }

    // Reads a record whole on the client; false when the record refused it
    // or left bytes over.
    bool Read(NetEntity& record, const std::vector<uint8_t>& bytes, bool create, FrameRecord& frame,
              FrameRecord* base = nullptr)
    {
        NetMessage in(65536);
        Load(in, bytes);
        int32_t id;
        int cls;
        if (!ReadEntityHeader(in, id, cls) || id != record.netId)
            return false;
        bool ok = create ? record.ReadCreate(in, client, frame) : record.ReadUpdate(in, client, frame, *base);
        return ok && !in.HasError() && in.GetPosition() == in.GetSize();
    }

    static const EntitySnapshot* SnapshotOf(const FrameRecord& frame, int32_t netId)
    {
        for (const EntitySnapshot* s = frame.info->snapshots; s; s = s->next)
            if (s->netId == netId)
                return s;
        return nullptr;
    }

    FakeNetObjects objects;
    RecordHost serverHost{true};
    RecordHost clientHost{false};
    NetPeer server;
    NetPeer client;
    FrameRecord serverBase, serverFrame, clientBase, clientFrame;
    NetMessage msg{65536};
};
