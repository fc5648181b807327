// Cost of one world frame for a playing client: the frame builder codes every
// replicated world mesh against the frame the client confirmed, with a tenth
// of them moving each frame (entities without physics objects, so every
// update is a packed position). Sizes 50 and 500.
//
// The same for a server step with many clients that all see the same meshes
// (clients x meshes), beside a raw reference: each client's frame written as
// plain bytes into a reused buffer (the same records, coded once per step and
// copied per client with memcpy).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "net/channel/FrameRecord.h"
#include "net/replication/MeshNetEntity.h"
#include "net/channel/NetMessage.h"
#include "net/channel/NetPeer.h"
#include "net/channel/NetPeerHost.h"
#include "world/Entity.h"

namespace {

class BenchHost : public NetPeerHost {
public:
    uint32_t GetTime() override { return now; }
    bool IsServer() const override { return true; }
    bool SendDatagram(const NetAddress&, const NetMessage& msg) override
    {
        bytesSent += static_cast<uint64_t>(msg.GetSize());
        return true;
    }
    Array<NetEntity*>& GetNetEntities() override { return records; }
    NetEntity* FindNetEntity(int32_t netId) override
    {
        auto it = byId.find(netId);
        return it == byId.end() ? nullptr : it->second;
    }

    uint32_t now = 1000;
    uint64_t bytesSent = 0;
    Array<NetEntity*> records;
    std::unordered_map<int32_t, NetEntity*> byId;
};

// A client frame with one unchanged input for tick `newest`, coded against
// the tick before it.
void FeedInput(NetPeer& peer, uint32_t newest)
{
    NetMessage frame(64);
    frame.WriteU8(NETMSG_FRAME);
    frame.WriteU8(0);
    frame.WriteU32(newest);
    frame.WriteU32(0);
    frame.WriteU16(40);
    frame.WriteU16(1);
    frame.WriteU8(1);
    frame.WriteU8(0);
    frame.Finish();
    frame.Rewind();
    peer.ReadClientFrame(frame);
}

// `count` meshes in a row and `clients` playing peers that all hold them.
struct SharedWorld {
    explicit SharedWorld(int clients, int count)
    {
        for (int i = 0; i < count; ++i) {
            meshes.emplace_back(new Entity(ENTITY_WORLDMESH));
            meshes.back()->fileName = String("level.mpk");
            meshes.back()->name = String("crate");
            meshes.back()->SetPosition(Vector3(static_cast<float>(i), 0.0f, 0.0f));
            records.emplace_back(new MeshNetEntity(i));
            records.back()->entity = meshes.back().get();
            host.records.Push(records.back().get());
            host.byId[i] = records.back().get();
        }
        for (int c = 0; c < clients; ++c) {
            peers.emplace_back(new NetPeer(host, NetAddress(0x0100007F, static_cast<uint16_t>(40000 + c))));
            NetPeer& peer = *peers.back();
            peer.clientId = static_cast<uint8_t>(c);
            peer.serverFrameRate = 1000;
            peer.CreateSynchroEntities();
            peer.ClearReliableQueue();
            peer.state = EStatePlaying;
        }
    }

    // A tenth of the meshes move this step.
    void Move()
    {
        for (size_t i = tick % 10; i < meshes.size(); i += 10) {
            Entity& mesh = *meshes[i];
            mesh.SetPosition(Vector3(mesh.GetPosition().x, static_cast<float>(tick % 7), 0.0f));
        }
    }

    BenchHost host;
    std::vector<std::unique_ptr<Entity>> meshes;
    std::vector<std::unique_ptr<MeshNetEntity>> records;
    std::vector<std::unique_ptr<NetPeer>> peers;
    uint32_t tick = 1;
};

void BuildWorldFrame(benchmark::State& state)
{
    SharedWorld world(1, static_cast<int>(state.range(0)));
    NetPeer& peer = *world.peers.front();
    for (auto _ : state) {
        world.host.now += 20;
        world.Move();
        FeedInput(peer, world.tick++);
        if (!peer.BuildServerFrame(world.host.now))
            state.SkipWithError("frame refused");
    }
    state.counters["bytes_per_frame"] = benchmark::Counter(static_cast<double>(world.host.bytesSent) /
                                                           static_cast<double>(state.iterations()));
}
BENCHMARK(BuildWorldFrame)->Arg(50)->Arg(500);

// The third argument 1 runs each step as one pass, so that clients with the
// same base get copies of the records; 0 codes every record for every client.
void BuildWorldFramesForClients(benchmark::State& state)
{
    SharedWorld world(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const bool pass = state.range(2) != 0;
    for (auto _ : state) {
        world.host.now += 20;
        world.Move();
        const uint64_t sharedPass = pass ? uint64_t{world.tick} : 0;
        for (auto& peer : world.peers) {
            FeedInput(*peer, world.tick);
            if (!peer->BuildServerFrame(world.host.now, sharedPass))
                state.SkipWithError("frame refused");
        }
        ++world.tick;
    }
    state.counters["bytes_per_client_frame"] = benchmark::Counter(
        static_cast<double>(world.host.bytesSent) / static_cast<double>(state.iterations() * world.peers.size()));
}
BENCHMARK(BuildWorldFramesForClients)->ArgsProduct({{16, 64}, {64, 200}, {0, 1}});

void PutU32(uint8_t*& at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        *at++ = static_cast<uint8_t>(v >> (8 * i));
}

// The raw reference: the moving meshes' records (a one-byte header, a flags
// byte and two u32 of packed position) coded once per step, then each
// client's frame (a 10-byte header, the count and the records) copied into a
// reused datagram buffer and handed on.
void RawFrameCopies(benchmark::State& state)
{
    const int clients = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    std::vector<float> x(static_cast<size_t>(count)), y(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        x[static_cast<size_t>(i)] = static_cast<float>(i);
    std::vector<float> sentY(y);
    std::vector<uint8_t> records(static_cast<size_t>(count) * 10);
    uint8_t datagram[MAX_UDP_PACKET_SIZE];
    uint64_t bytes = 0;
    uint32_t tick = 1;
    for (auto _ : state) {
        for (size_t i = tick % 10; i < y.size(); i += 10)
            y[i] = static_cast<float>(tick % 7);
        uint8_t* at = records.data();
        for (size_t i = 0; i < y.size(); ++i) {
            if (y[i] == sentY[i])
                continue;
            sentY[i] = y[i];
            *at++ = static_cast<uint8_t>((i + 1) * 4);
            *at++ = 16;
            uint32_t qx, qy;
            std::memcpy(&qx, &x[i], 4);
            std::memcpy(&qy, &y[i], 4);
            PutU32(at, qx);
            PutU32(at, qy);
        }
        size_t length = static_cast<size_t>(at - records.data());
        if (length > sizeof(datagram) - 19)
            length = sizeof(datagram) - 19;
        for (int c = 0; c < clients; ++c) {
            uint8_t* out = datagram;
            PutU32(out, tick);
            PutU32(out, tick);
            *out++ = NETMSG_FRAME;
            *out++ = 2;
            PutU32(out, 0);
            PutU32(out, tick);
            *out++ = static_cast<uint8_t>(length / 10);
            std::memcpy(out, records.data(), length);
            out += length;
            benchmark::DoNotOptimize(datagram);
            bytes += static_cast<uint64_t>(out - datagram);
        }
        benchmark::ClobberMemory();
        ++tick;
    }
    state.counters["bytes_per_client_frame"] =
        benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations() * clients));
}
BENCHMARK(RawFrameCopies)->ArgsProduct({{16, 64}, {64, 200}});

} // namespace

BENCHMARK_MAIN();
