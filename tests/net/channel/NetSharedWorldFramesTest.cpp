// Several clients of one server see the same entities: world meshes without
// physics objects, rigid bodies and players, with entities joining and
// leaving. The clients differ in what they confirm (one always lags a frame
// behind, one confirms only every other tick), in their own player, and in
// the own-player synchronisation interval; one spectator has no player and
// the same base as the first client, so it is given copies of the records
// coded for that one. The datagrams every client gets are compared byte for
// byte with those of the same run coded separately for every client, and
// those with the ones recorded from the frame builder that always coded
// each entity separately.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/NetEntityRecordFixture.h"
#include "net/PeerLink.h"

namespace {

using ByteList = std::vector<uint8_t>;

class SharedWorldHost : public RecordHost {
public:
    SharedWorldHost() : RecordHost(true) {}
    Entity* GetPlayerEntityByClient(int clientId) override
    {
        return clientId >= 0 && clientId < static_cast<int>(players.size()) ? players[static_cast<size_t>(clientId)]
                                                                          : nullptr;
    }
    std::vector<Entity*> players;
};

struct ClientSetup {
    uint16_t lag;          // frames between the newest input and the confirmed frame
    int confirmEvery;      // ticks between client frames
    int32_t synchroEvery;  // own-player synchronisation interval
};

// Served in this order; the last one, a spectator, right after the first.
const ClientSetup kClients[] = {{1, 1, 0}, {1, 1, 3}, {2, 1, 0}, {1, 2, 2}, {1, 1, 0}};
const int kClientCount = static_cast<int>(sizeof(kClients) / sizeof(kClients[0]));
const int kPlayerCount = kClientCount - 1;
const int kServeOrder[] = {0, 4, 1, 2, 3};

class SharedWorld {
public:
    explicit SharedWorld(bool sharedPasses_) : sharedPasses(sharedPasses_)
    {
        for (int i = 0; i < 4; ++i)
            AddMesh(Vector3(float(i) * 3.0f, 1.0f, -2.0f));
        for (int i = 0; i < 2; ++i) {
            Entity* e = AddMesh(Vector3(0.0f, 5.0f + float(i), 8.0f));
            FakeObject& body = objects.Give(e);
            body.position = e->GetPosition();
            body.velocity = Vector3(0.5f, 0.0f, 0.0f);
            bodies.push_back(e);
        }
        for (int i = 0; i < kPlayerCount; ++i) {
            auto* model = new Model();
            model->fileName = String("player.mdl");
            model->name = String("player");
            model->SetPosition(Vector3(float(i), 0.0f, 0.0f));
            FakeObject& o = objects.Give(model);
            o.player = true;
            o.type = 100;
            o.move.position = Vector3(float(i), 0.0f, 0.0f);
            Add(new ModelNetEntity(nextId++), model);
            host.players.push_back(model);
        }
        for (int c = 0; c < kClientCount; ++c) {
            auto peer = std::make_unique<NetPeer>(host, NetAddress(0x0100007F, static_cast<uint16_t>(40000 + c)));
            peer->clientId = static_cast<uint8_t>(c);
            peer->serverFrameRate = 1000;
            peer->localPlayerSynchroInterval = kClients[c].synchroEvery;
            peer->CreateSynchroEntities();
            peer->ClearReliableQueue();
            peer->state = EStatePlaying;
            peers.push_back(std::move(peer));
        }
        host.Take();
    }

    // One server step: the world changes, then every client that sent a
    // frame this tick gets its world frame. Returns each client's datagrams.
    std::vector<std::vector<ByteList>> Step()
    {
        // Two worlds live side by side: this one's physics layer serves the step.
        NetObjectHooks* outside = gNetObjectHooks;
        gNetObjectHooks = &objects;
        ++tick;
        host.now += 20;
        Change();
        std::vector<std::vector<ByteList>> sent(static_cast<size_t>(kClientCount));
        const uint64_t pass = sharedPasses ? ++lastPass : 0;
        for (int c : kServeOrder) {
            const ClientSetup& setup = kClients[c];
            if (tick % setup.confirmEvery != 0)
                continue;
            NetPeer& peer = *peers[static_cast<size_t>(c)];
            uint32_t newest = ++clientTicks[c];
            uint16_t distance = newest > setup.lag ? setup.lag : static_cast<uint16_t>(newest);
            NetMessage frame(64);
            Load(frame, ClientFrame(0, newest, distance, 1, {0}));
            peer.ReadClientFrame(frame);
            peer.BuildServerFrame(host.now, pass);
            sent[static_cast<size_t>(c)] = host.Take();
        }
        gNetObjectHooks = outside;
        return sent;
    }

private:
    Entity* AddMesh(const Vector3& at)
    {
        auto* e = new Entity(ENTITY_WORLDMESH);
        e->fileName = String("level.mpk");
        e->name = String("crate");
        e->SetPosition(at);
        Add(new MeshNetEntity(nextId++), e);
        return e;
    }

    void Add(NetEntity* record, Entity* e)
    {
        owned.emplace_back(e);
        record->entity = e;
        host.entities.Push(record);
    }

    void Change()
    {
        // A mesh moves or turns on some ticks only, so unchanged records occur.
        Entity& mesh = *owned[static_cast<size_t>(tick % 4)];
        if (tick % 3 == 0)
            mesh.SetRotationQ(Quaternion(0.9f, 0.0f, 0.43589f, 0.0f));
        else
            mesh.SetPosition(mesh.GetPosition() + Vector3(0.25f, 0.0f, 0.0f));
        for (size_t i = 0; i < bodies.size(); ++i) {
            FakeObject& body = *objects.Of(bodies[i]);
            if ((tick + static_cast<int>(i)) % 2 == 0)
                body.position = body.position + Vector3(0.0f, -0.125f, 0.0f);
            if (tick % 5 == 0)
                body.angular = Vector3(0.0f, float(tick), 0.0f);
            if (tick == 7)
                body.group = 5;
        }
        for (size_t i = 0; i < host.players.size(); ++i) {
            FakeObject& player = *objects.Of(host.players[i]);
            if ((tick + static_cast<int>(i)) % 3 != 0) {
                player.move.position.x += 0.5f;
                player.move.velocity[0] = static_cast<int16_t>(100 + tick);
            }
            if (tick % 4 == static_cast<int>(i))
                player.move.mpByte = static_cast<uint8_t>(tick);
            player.input.yaw = static_cast<uint16_t>(tick * 100 + static_cast<int>(i));
        }
        if (tick == 6)
            AddMesh(Vector3(7.0f, 7.0f, 7.0f));
        if (tick == 9) {
            delete host.entities[1];
            host.entities.RemoveAt(1);
        }
    }

    bool sharedPasses;
    FakeNetObjects objects;
    SharedWorldHost host;
    std::vector<std::unique_ptr<Entity>> owned;
    std::vector<Entity*> bodies;
    std::vector<std::unique_ptr<NetPeer>> peers;
    uint32_t clientTicks[kClientCount] = {};
    int32_t nextId = 0;
    int tick = 0;
    uint64_t lastPass = 0;
};

// FNV-1a over every datagram of one client, each preceded by its length.
struct Digest {
    void Add(const ByteList& bytes)
    {
        Mix(static_cast<uint8_t>(bytes.size()));
        Mix(static_cast<uint8_t>(bytes.size() >> 8));
        for (uint8_t b : bytes)
            Mix(b);
        total += bytes.size();
    }
    void Mix(uint8_t b)
    {
        value ^= b;
        value *= 0x100000001b3ull;
    }
    uint64_t value = 0xcbf29ce484222325ull;
    size_t total = 0;
};

} // namespace

TEST(SharedWorldFrames, EveryClientGetsTheBytesOfTheSeparateCoding)
{
    SharedWorld shared(true);
    SharedWorld separate(false);
    Digest digests[kClientCount];
    for (int step = 0; step < 16; ++step) {
        std::vector<std::vector<ByteList>> sent = shared.Step();
        ASSERT_EQ(sent, separate.Step()) << "step " << step;
        for (int c = 0; c < kClientCount; ++c)
            for (const ByteList& d : sent[static_cast<size_t>(c)])
                digests[c].Add(d);
    }
    // Recorded from the frame builder that coded every entity separately.
    const uint64_t expectedDigest[kPlayerCount] = {4018776077815521802ull, 11233104216435537313ull,
                                                   15153996856241184668ull, 16876165027892084383ull};
    const size_t expectedBytes[kPlayerCount] = {1461, 1366, 1940, 957};
    for (int c = 0; c < kPlayerCount; ++c) {
        SCOPED_TRACE("client " + std::to_string(c));
        EXPECT_EQ(digests[c].total, expectedBytes[c]);
        EXPECT_EQ(digests[c].value, expectedDigest[c]);
    }
    // The spectator sees every entity the first client sees.
    EXPECT_GT(digests[kPlayerCount].total, 16u * 10u);
}
