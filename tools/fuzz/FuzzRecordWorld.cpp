/*
 * Gives the replication record fuzzer a client-side world, and builds a seed input for it. The
 * constructor fills one shared animated mesh with three animation slots, the middle one empty, and
 * registers three level meshes with the fake object layer under net ids 0 to 2. CreateRecord makes
 * a mesh or model record by class, and CreateEntity keeps every entity it makes, pointing each
 * model at the shared mesh until the destructor detaches them. ClientRecordsSeed has a server peer
 * write creation and then update records for five entities, and wraps them as datagrams after a
 * leading byte.
 */
#include "FuzzRecordWorld.h"

#include "models/KeyframeAnimation.h"
#include "models/Model.h"
#include "net/channel/EntitySnapshot.h"
#include "net/channel/FrameRecord.h"
#include "net/replication/MeshNetEntity.h"
#include "net/replication/ModelNetEntity.h"
#include "net/channel/NetMessage.h"
#include "net/channel/NetPeer.h"
#include "net/channel/NetPeerHost.h"

FuzzRecordWorld::FuzzRecordWorld()
{
    mesh.scale = 1.0f;
    // Slots 0 and 2 hold animations that refer back to this mesh; slot 1 stays null.
    mesh.animations.Push(new KeyframeAnimation(String("$ragdoll"), &mesh));
    mesh.animations.Push(nullptr);
    mesh.animations.Push(new KeyframeAnimation(String("run"), &mesh));
    for (int i = 0; i < 3; ++i) {
        levelMeshes[i].type = ENTITY_WORLDMESH;
        // Give returns the entity's fake object, whose net id is set to the array index;
        // levelObjects maps the same id back to the entity, so a record naming level object 0, 1
        // or 2 finds one.
        objects.Give(&levelMeshes[i]).netId = static_cast<int16_t>(i);
        objects.levelObjects[static_cast<int16_t>(i)] = &levelMeshes[i];
    }
}

FuzzRecordWorld::~FuzzRecordWorld()
{
    // Every model was pointed at the member mesh, which the world owns; the pointer is cleared
    // before the entities vector destroys the models.
    for (auto& e : entities)
        if (e->type == ENTITY_MODEL)
            static_cast<Model*>(e.get())->mesh = nullptr;
}

// Class 0 makes a mesh record and class 1 a model record, both bound to the given host; any other
// class gives null.
NetEntity* FuzzRecordWorld::CreateRecord(NetPeerHost& host, int32_t netId, int entityClass)
{
    if (entityClass == 0)
        return new MeshNetEntity(netId, &host);
    if (entityClass == 1)
        return new ModelNetEntity(netId, &host);
    return nullptr;
}

Entity* FuzzRecordWorld::CreateEntity(int type)
{
    // Once 512 entities exist, or for any type other than world mesh or model, nothing is
    // allocated and null comes back.
    if (entities.size() >= kMaxEntities || (type != ENTITY_WORLDMESH && type != ENTITY_MODEL))
        return nullptr;
    Entity* e = type == ENTITY_MODEL ? new Model() : new Entity(type);
    if (type == ENTITY_MODEL)
        static_cast<Model*>(e)->mesh = &mesh;
    entities.emplace_back(e);
    return e;
}

namespace {

// The server end that writes the seed's records: every kind of block.
class SeedHost : public NetPeerHost {
public:
    // Time stays at 0, the peer counts as the server, and every datagram is dropped while
    // reporting success.
    uint32_t GetTime() override { return 0; }
    bool IsServer() const override { return true; }
    bool SendDatagram(const NetAddress&, const NetMessage&) override { return true; }
};

// The length counts the body plus the shape byte. Below 255 it takes one byte; otherwise 255 is
// followed by the number of 8-byte units beyond 255, rounded up, and the body is zero-padded to
// fit. For a 300-byte body the length is 301, extra is (301 - 255 + 7) / 8 = 6, the length becomes
// 303, and two zeros follow the body.
void PutDatagram(std::vector<uint8_t>& out, const std::vector<uint8_t>& body)
{
    // The fuzzer writes the header; shape 0 asks for the next sequence
    // number.
    size_t length = body.size() + 1;
    if (length < 255) {
        out.push_back(static_cast<uint8_t>(length));
    } else {
        size_t extra = (length - 255 + 7) / 8;
        out.push_back(255);
        out.push_back(static_cast<uint8_t>(extra));
        length = 255 + 8 * extra;
    }
    out.push_back(0x00);
    out.insert(out.end(), body.begin(), body.end());
    out.resize(out.size() + (length - 1 - body.size()), 0);
}

std::vector<uint8_t> WorldFrame(uint8_t flags, uint32_t number, const std::vector<NetMessage*>& records)
{
    // The frame header holds the message id, flags, two zero 16-bit fields, the frame number and a
    // one-byte record count; then come each record's bytes up to its write position.
    NetMessage frame(65536);
    frame.WriteU8(NETMSG_FRAME);
    frame.WriteU8(flags);
    frame.WriteU16(0);
    frame.WriteU16(0);
    frame.WriteU32(number);
    frame.WriteU8(static_cast<uint8_t>(records.size()));
    for (NetMessage* r : records)
        frame.WriteBytes(r->GetData(), r->GetPosition());
    return std::vector<uint8_t>(frame.GetData(), frame.GetData() + frame.GetPosition());
}

} // namespace

std::vector<uint8_t> ClientRecordsSeed()
{
    FakeNetObjects objects;
    SeedHost host;
    NetPeer server(host, NetAddress(0x0100007F, 3455));
    // Both dictionaries start frame 0 before any record is written through this peer.
    server.stringDictionary.StartFrame(0);
    server.paramDictionary.StartFrame(0);

    Entity crate(ENTITY_WORLDMESH);
    crate.fileName = String("crates.mpk");
    crate.name = String("crate");
    objects.Give(&crate);
    Entity level(ENTITY_WORLDMESH);
    objects.Give(&level).netId = 1;
    Model player;
    player.fileName = String("player");
    FakeObject& body = objects.Give(&player);
    body.player = true;
    Model rocket;
    FakeObject& missile = objects.Give(&rocket);
    missile.missile = true;
    // The missile flags and the bot's sync mode are set here so their records carry those values.
    missile.missileState.flags = 1 | 4;
    Model bot;
    bot.fileName = String("player");
    bot.name = String("bot");
    bot.netSyncMode = 9;
    bot.SetSynchroString("bot");
    // The bot gets its own mesh with the same three slots as the world's, and its mixer plays slot
    // 2.
    AnimatedMesh botMesh;
    botMesh.animations.Push(new KeyframeAnimation(String("$ragdoll"), &botMesh));
    botMesh.animations.Push(nullptr);
    botMesh.animations.Push(new KeyframeAnimation(String("run"), &botMesh));
    bot.mesh = &botMesh;
    AnimationChannel run;
    run.animation = botMesh.GetAnim(2);
    bot.mixer.Push(run);

    // Record net ids 0 to 4 follow the order of the entities below.
    MeshNetEntity crateRecord(0), levelRecord(1);
    ModelNetEntity playerRecord(2), rocketRecord(3), botRecord(4);
    crateRecord.entity = &crate;
    levelRecord.entity = &level;
    playerRecord.entity = &player;
    rocketRecord.entity = &rocket;
    botRecord.entity = &bot;
    NetEntity* all[] = {&crateRecord, &levelRecord, &playerRecord, &rocketRecord, &botRecord};

    FrameRecord first, second;
    first.info = new FrameInfo;
    second.info = new FrameInfo;
    second.frameNumber = 2;
    std::vector<NetMessage*> creations, updates;
    // Each record writes its creation into its own 4096-byte buffer against the first frame.
    for (NetEntity* record : all) {
        creations.push_back(new NetMessage(4096));
        record->WriteCreate(*creations.back(), server, first);
    }
    // Everything moves.
    objects.Of(&crate)->position = Vector3(1.0f, 2.0f, 3.0f);
    objects.Of(&crate)->gravity = false;
    body.move.position = Vector3(4.0f, 0.0f, 4.0f);
    body.move.mpByte = 3;
    bot.SetPosition(Vector3(5.0f, 0.0f, 12.0f));
    for (NetEntity* record : all) {
        const EntitySnapshot* base = nullptr;
        // The creation's snapshot is looked up by net id in the first frame's list; if several
        // match, the last one is used.
        for (const EntitySnapshot* s = first.info->snapshots; s; s = s->next)
            if (s->netId == record->netId)
                base = s;
        NetMessage* update = new NetMessage(4096);
        // A record with no snapshot, or whose WriteUpdate returns false, adds no update, so there
        // may be fewer than five.
        if (base && record->WriteUpdate(*update, server, second, base))
            updates.push_back(update);
        else
            delete update;
    }
    // botMesh is declared after bot and is destroyed first, so the bot must not keep pointing at
    // it.
    bot.mesh = nullptr;

    // Client side, playing, headers written by the fuzzer.
    std::vector<uint8_t> seed = {0x6C};
    PutDatagram(seed, {});
    PutDatagram(seed, WorldFrame(1, 1, creations));
    PutDatagram(seed, WorldFrame(2, 2, updates));
    // WorldFrame copied the record bytes, so the buffers can be freed.
    for (NetMessage* m : creations)
        delete m;
    for (NetMessage* m : updates)
        delete m;
    return seed;
}
