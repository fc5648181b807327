// Cost of one world frame for a playing client: the frame builder codes every
// replicated world mesh against the frame the client confirmed, with a tenth
// of them moving each frame (entities without physics objects, so every
// update is a packed position). Sizes 50 and 500.
#include <benchmark/benchmark.h>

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

void BuildWorldFrame(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    BenchHost host;
    std::vector<std::unique_ptr<Entity>> meshes;
    std::vector<std::unique_ptr<MeshNetEntity>> records;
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
    NetPeer peer(host, NetAddress(0x0100007F, 40000));
    peer.serverFrameRate = 1000;
    peer.CreateSynchroEntities();
    peer.ClearReliableQueue();
    peer.state = EStatePlaying;

    uint32_t tick = 1;
    for (auto _ : state) {
        host.now += 20;
        // A tenth of the meshes move this frame.
        for (int i = static_cast<int>(tick % 10); i < count; i += 10) {
            Entity& mesh = *meshes[static_cast<size_t>(i)];
            mesh.SetPosition(Vector3(mesh.GetPosition().x, static_cast<float>(tick % 7), 0.0f));
        }
        FeedInput(peer, tick++);
        if (!peer.BuildServerFrame(host.now))
            state.SkipWithError("frame refused");
    }
    state.counters["bytes_per_frame"] = benchmark::Counter(static_cast<double>(host.bytesSent) /
                                                           static_cast<double>(state.iterations()));
}
BENCHMARK(BuildWorldFrame)->Arg(50)->Arg(500);

} // namespace

BENCHMARK_MAIN();
