// Missiles in the replication records: a server's flying missile goes into
// a creation record (or into the full block of an update when a rigid body
// became a missile), and the client's record makes a missile of its own
// from it that catches up with the steps the frame took to arrive. Both
// ends are real objects of one level physics world; the server's body
// leaves the world before the client reads, so the two never meet.
#include <arpa/inet.h>

#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/PhysicsLink.h"
#include "net/channel/EntitySnapshot.h"
#include "net/channel/FrameRecord.h"
#include "net/replication/MeshNetEntity.h"
#include "net/manager/NetManager.h"
#include "net/channel/NetMessage.h"
#include "net/channel/NetObjectHooks.h"
#include "net/replication/NetPhysicsHooks.h"
#include "net/channel/NetPeer.h"
#include "net/channel/NetPeerHost.h"
#include "physics/objects/Missile.h"
#include "physics/objects/MissilePhantom.h"
#include "physics/links/PhysicsEngineLink.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/world/PhysicsObjectHooks.h"
#include "physics/world/PhysicsWorld.h"
#include "world/Entity.h"
#include "world/PhysicsHooks.h"
#include "world/World.h"
#include "world/WorldHost.h"

#include "physics/PhysicsTestUtil.h"

namespace {

class OneWorldHost : public WorldHost {
public:
    World* GetWorld() override { return world; }
    World* world = nullptr;
};

// One end's surroundings: the records make their entities in the World.
class RecordHost : public NetPeerHost {
public:
    RecordHost(World& w, bool server_) : world(w), server(server_) {}
    uint32_t GetTime() override { return 0; }
    bool IsServer() const override { return server; }
    bool SendDatagram(const NetAddress&, const NetMessage&) override { return true; }
    uint32_t GetPhysicsStepRate() override { return 45; }
    Entity* CreateEntity(int type, const char*, const char*, float, bool) override { return new Entity(type); }
    void AddEntity(Entity* e) override { world.AddEntity(e); }

    World& world;
    bool server;
};

} // namespace

class MissileReplication : public ScriptedTest {
protected:
    void SetUp() override
    {
        ScriptedTest::SetUp();
        gScript.DoString("function Level_GetActiveMeshesData(name) return 1 end\n"
                         "function DuskMenu_MultiplayerErrorCallback(kind, text) end");
        oldLink = gPhysicsLink;
        oldHooks = gPhysicsHooks;
        oldNetObjects = gNetObjectHooks;
        oldNetPhysics = gNetPhysicsHooks;
        oldHost = gWorldHost;
        InstallPhysicsLink();
        engine.physicsEngine = gPhysicsLink->CreatePhysicsEngine();
        engine.world = &world;
        gEngine = &engine;
        host.world = &world;
        gWorldHost = &host;
        WorldMesh* floor = MakeFloorMesh("floor");
        world.AddEntity(floor);
        world.RegisterMesh(floor);
        world.physicsWorld = gPhysicsHooks->CreatePhysicsWorld(&world, 5.0f, 0.3f);
        ASSERT_NE(world.physicsWorld, nullptr);
        ASSERT_TRUE(gPhysicsHooks->BuildLevelPhysics(world.physicsWorld));
        gPhysicsHooks->StartPhysicsWorld(world.physicsWorld, false);
        manager.reset(new NetManager());
        engine.netManager = manager.get();
        for (FrameRecord* f : {&serverBase, &serverFrame, &clientBase, &clientFrame})
            f->info = new FrameInfo;
        server.stringDictionary.StartFrame(0);
        server.paramDictionary.StartFrame(0);
    }
    void TearDown() override
    {
        engine.netManager = nullptr;
        manager.reset();
        for (int i = 1; i < world.entities.Count(); ++i)
            if (Entity* e = world.entities[i])
                e->DeletePhysicsObject();
        gPhysicsHooks->DeletePhysicsWorld(world.physicsWorld);
        world.physicsWorld = nullptr;
        gPhysicsLink->DeletePhysicsEngine(engine.physicsEngine);
        engine.physicsEngine = nullptr;
        engine.world = nullptr;
        gEngine = nullptr;
        gWorldHost = oldHost;
        gNetObjectHooks = oldNetObjects;
        gNetPhysicsHooks = oldNetPhysics;
        PhysicsObjectHooks::SetInstance(nullptr);
        gPhysicsLink = oldLink;
        gPhysicsHooks = oldHooks;
        ScriptedTest::TearDown();
    }

    // A server crate of size 0.5 at p with a rigid body (collision group 7),
    // friction 0.5 and linear damping 0.25.
    Entity* Crate(const Vector3& p)
    {
        Entity* e = new Entity(ENTITY_WORLDMESH);
        e->fileName = String("crates.mpk");
        e->name = String("crate");
        e->SetPosRot(p, Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
        world.AddEntity(e);
        e->CreatePhysicsObject(1, 0.5f, 7, 0);
        e->physicsObject->SetFriction(0.5f);
        e->physicsObject->SetLinearDamping(0.25f);
        return e;
    }

    static void Launch(Entity* e, const Vector3& v, int kind)
    {
        e->physicsObject->SetVelocity(v);
        e->physicsObject->SetMissile(kind);
        e->physicsObject->SetVelocity(v);
    }

    std::vector<uint8_t> Written()
    {
        std::vector<uint8_t> out(msg.GetData(), msg.GetData() + msg.GetPosition());
        msg.Rewind();
        return out;
    }

    // The client reads a record whole; false when it refused it or left
    // bytes over.
    bool Read(NetEntity& record, const std::vector<uint8_t>& bytes, bool create, FrameRecord& frame,
              FrameRecord* base = nullptr)
    {
        NetMessage in(65536);
        in.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
        in.Finish();
        in.Rewind();
        int32_t id;
        int cls;
        if (!ReadEntityHeader(in, id, cls) || id != record.netId)
            return false;
        bool ok = create ? record.ReadCreate(in, client, frame) : record.ReadUpdate(in, client, frame, *base);
        return ok && !in.HasError() && in.GetPosition() == in.GetSize();
    }

    // From here on the process is a client connected to a server.
    void BecomeConnectedClient() { manager->state = ENetConnected; }

    TempWorkDir dir;
    Engine engine;
    World world;
    OneWorldHost host;
    std::unique_ptr<NetManager> manager;
    RecordHost serverHost{world, true};
    RecordHost clientHost{world, false};
    NetPeer server{serverHost, NetAddress(htonl(INADDR_LOOPBACK), 50000)};
    NetPeer client{clientHost, NetAddress(htonl(INADDR_LOOPBACK), 3455)};
    FrameRecord serverBase, serverFrame, clientBase, clientFrame;
    NetMessage msg{65536};
    PhysicsLink* oldLink = nullptr;
    PhysicsHooks* oldHooks = nullptr;
    NetObjectHooks* oldNetObjects = nullptr;
    NetPhysicsHooks* oldNetPhysics = nullptr;
    WorldHost* oldHost = nullptr;
};

// Each kind's flags, flight time and gravity factor reach the client's
// missile, which then flies the two 22 ms steps the frame took to arrive.
TEST_F(MissileReplication, CreationRecordCarriesAFlyingMissileAndTheClientCatchesUp)
{
    struct Case {
        int kind;
        uint8_t flags;
        float elasticity;
        Vector3 spin;
    };
    const Case cases[] = {
        {1, 4 | 8, 1.0f, Vector3(0.0f, 0.0f, 0.0f)},  // flight time carried under flag 4
        {4, 1 | 32, 1.5f, Vector3(0.0f, 0.0f, 0.0f)}, // flag 32: the heavier bounce
        {5, 1 | 64, 0.0f, Vector3(0.0f, 0.0f, 0.0f)}, // flag 64: slides
        {2, 1, 1.0f, Vector3(0.0f, 2.0f, 0.0f)},      // a spinning body's spin follows
    };
    int32_t netId = 0;
    for (const Case& c : cases) {
        manager->state = ENetOff;
        Entity* crate = Crate(Vector3(0.0f, 5.0f + 10.0f * netId, 0.0f));
        Launch(crate, Vector3(20.0f, 0.0f, 0.0f), c.kind);
        Missile& sent = *crate->physicsObject->missile;
        sent.GetFlight().flightTime = 150;
        sent.SetAngularVelocity(c.spin);

        MeshNetEntity record(netId);
        record.entity = crate;
        record.WriteCreate(msg, server, serverFrame);
        std::vector<uint8_t> bytes = Written();
        ASSERT_EQ(serverFrame.info->snapshots->physicsKind, 3) << c.kind;
        crate->physicsObject->Enable(false);

        BecomeConnectedClient();
        client.stepsSinceBaseFrame = 2;
        MeshNetEntity received(netId++);
        ASSERT_TRUE(Read(received, bytes, true, clientFrame)) << c.kind;
        ASSERT_NE(received.entity, nullptr);
        PhysicsObject* object = received.entity->physicsObject;
        ASSERT_NE(object, nullptr);
        ASSERT_NE(object->missile, nullptr) << c.kind;
        const Missile& got = *object->missile;
        EXPECT_EQ(got.GetFlight().flags, c.flags) << c.kind;
        EXPECT_EQ(got.GetElasticity(), c.elasticity) << c.kind;
        EXPECT_EQ(got.GetBounceFriction(), sent.GetBounceFriction()) << c.kind;
        EXPECT_EQ(got.GetLinearDamping(), 0.25f) << c.kind;
        // Two catch-up steps of 1000 / 45 ms, each damping the velocity by
        // 22 x 0.25 / 1000; only flag 4 carries the flight time.
        const float k = 1.0f - 22.0f * 0.25f / 1000.0f;
        EXPECT_NEAR(got.GetFlight().velocity[0], sent.GetFlight().velocity[0] * k * k, 2.0f) << c.kind;
        EXPECT_EQ(got.GetFlight().flightTime, (c.flags & 4 ? 150 : 0) + 44) << c.kind;
        EXPECT_NEAR(got.GetFlight().position.x, 20.0f * 0.022f * (k + k * k), 0.005f) << c.kind;
        EXPECT_NEAR(object->GetAngularVelocity().y, c.spin.y, 0.05f) << c.kind;
        // On a connected client a missile of filter info 7 looks for 8.
        EXPECT_EQ(sent.GetPhantom()->GetFilterInfo(), 7u);
        EXPECT_EQ(got.GetPhantom()->GetFilterInfo(), 8u) << c.kind;
    }
}

// crate_phys's road in the demo: replicated as a rigid body, then made a
// missile; the next update carries the full missile block and the client's
// object becomes a missile where the server's is.
TEST_F(MissileReplication, RigidBodyThatBecomesAMissileSendsTheFullBlock)
{
    Entity* crate = Crate(Vector3(0.0f, 5.0f, 0.0f));
    MeshNetEntity sent(0);
    sent.entity = crate;
    sent.WriteCreate(msg, server, serverBase);
    std::vector<uint8_t> creation = Written();
    ASSERT_EQ(serverBase.info->snapshots->physicsKind, 1);

    Launch(crate, Vector3(0.0f, 0.0f, -15.0f), 0);
    crate->physicsObject->missile->GetFlight().position = Vector3(0.5f, 5.0f, -2.0f);
    ASSERT_TRUE(sent.WriteUpdate(msg, server, serverFrame, serverBase.info->snapshots));
    std::vector<uint8_t> update = Written();
    // A missile sends nothing more in later frames.
    FrameRecord later;
    later.info = new FrameInfo;
    EXPECT_FALSE(sent.WriteUpdate(msg, server, later, serverFrame.info->snapshots));
    msg.Rewind();
    crate->physicsObject->Enable(false);

    BecomeConnectedClient();
    MeshNetEntity received(0);
    ASSERT_TRUE(Read(received, creation, true, clientBase));
    ASSERT_NE(received.entity, nullptr);
    ASSERT_NE(received.entity->physicsObject, nullptr);
    EXPECT_EQ(received.entity->physicsObject->missile, nullptr);
    ASSERT_TRUE(Read(received, update, false, clientFrame, &clientBase));
    const Missile* got = received.entity->physicsObject->missile;
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->GetFlight().position, Vector3(0.5f, 5.0f, -2.0f));
    EXPECT_EQ(got->GetFlight().flags, 8);
    EXPECT_NEAR(Missile::ReadVelocity(got->GetFlight()).z, -15.0f, 0.01f);
    EXPECT_EQ(clientFrame.info->snapshots->physicsKind, 3);
}
