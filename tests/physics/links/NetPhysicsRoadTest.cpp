/*
 * Checks how the network code and the physics engine meet. The server's map message block is
 * written from the physics engine's tuning and step rate. A client handling that message loads the
 * block and a step rate back into the engine. Frame records take the level world's step count, and
 * entity references encode world meshes by mesh id. The fixture saves the physics and net hook
 * globals, installs the program's physics link with a fresh engine and its own NetManager, and
 * restores all three saved globals in TearDown.
 */
#include <arpa/inet.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/PhysicsLink.h"
#include "net/channel/FrameRecord.h"
#include "net/channel/NetCodecs.h"
#include "net/manager/NetManager.h"
#include "net/channel/NetMessage.h"
#include "net/channel/NetPeer.h"
#include "net/replication/NetPhysicsHooks.h"
#include "net/manager/NetScriptLibrary.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/links/PhysicsEngineLink.h"
#include "physics/world/PhysicsGlassHooks.h"
#include "physics/world/PhysicsWorld.h"
#include "world/PhysicsHooks.h"
#include "world/World.h"

#include "physics/PhysicsTestUtil.h"

namespace {

// Gives one pane (any non-null handle) its own mesh.
class OnePaneGlassHooks : public PhysicsGlassHooks {
public:
    // Only the handle stored in pane maps to mesh; any other glass gets null.
    WorldMesh* GetMesh(Glass* glass) override { return glass == pane ? mesh : nullptr; }
    Glass* pane = nullptr;
    WorldMesh* mesh = nullptr;
};

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    // Least significant byte first, so 0x80000005 goes out as 05 00 00 80.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutFloat(std::vector<uint8_t>& out, float f)
{
    uint32_t bits;
    // memcpy moves the float's bit pattern into the integer without an aliasing cast.
    std::memcpy(&bits, &f, sizeof(bits));
    PutU32(out, bits);
}

// A map message as a server sends it: every float of the block is `value`,
// the bool byte is 1.
std::vector<uint8_t> MapMessage(const char* name, float value, uint32_t mapSize, uint32_t stepsPerSecond)
{
    // The name goes out with its terminating zero. The block that follows is 2 bytes (151, 0), 34
    // floats, the bool byte and 3 floats: 2 + 136 + 1 + 12 = 151 bytes, the size WriteMoveSettings
    // produces.
    std::vector<uint8_t> out;
    out.push_back(11);
    for (size_t i = 0, n = std::strlen(name) + 1; i < n; ++i)
        out.push_back(static_cast<uint8_t>(name[i]));
    out.push_back(151);
    out.push_back(0);
    for (int i = 0; i < 34; ++i)
        PutFloat(out, value);
    out.push_back(1);
    for (int i = 0; i < 3; ++i)
        PutFloat(out, value);
    PutU32(out, mapSize);
    PutU32(out, stepsPerSecond);
    return out;
}

} // namespace

// The program's physics joined as the server's main joins it, an Engine
// with its physics engine and a World, and a network manager.
class NetPhysicsRoad : public ScriptedTest {
protected:
    void SetUp() override
    {
        ScriptedTest::SetUp();
        // The scripted Game_GetLevelMapSize answers 0, so a map message naming size 99 disagrees
        // with the local level.
        gScript.DoString("function Game_GetLevelMapSize(name) return 0 end\n"
                         "function DuskMenu_MultiplayerErrorCallback(kind, text) end\n"
                         "function Level_GetActiveMeshesData(name) return 1 end");
        oldLink = gPhysicsLink;
        oldHooks = gPhysicsHooks;
        oldNetHooks = gNetPhysicsHooks;
        InstallPhysicsLink();
        engine.physicsEngine = gPhysicsLink->CreatePhysicsEngine();
        engine.world = &world;
        gEngine = &engine;
        manager.reset(new NetManager());
    }
    void TearDown() override
    {
        // The manager goes first while the engine is still alive. The glass list and glass hooks
        // are cleared because a test's pane and handle live on its stack.
        manager.reset();
        world.glasses.Reset(0);
        PhysicsGlassHooks::SetInstance(nullptr);
        if (world.physicsWorld) {
            gPhysicsHooks->DeletePhysicsWorld(world.physicsWorld);
            world.physicsWorld = nullptr;
        }
        gPhysicsLink->DeletePhysicsEngine(engine.physicsEngine);
        engine.physicsEngine = nullptr;
        engine.world = nullptr;
        gEngine = nullptr;
        gPhysicsLink = oldLink;
        gPhysicsHooks = oldHooks;
        gNetPhysicsHooks = oldNetHooks;
        ScriptedTest::TearDown();
    }

    WorldMesh* AddMesh(const char* name, uint16_t meshId)
    {
        WorldMesh* m = MakeFloorMesh(name);
        m->mapId = meshId;
        world.AddEntity(m);
        world.RegisterMesh(m);
        return m;
    }

    PhysicsEngine* Physics() { return engine.physicsEngine; }

    TempWorkDir dir;
    Engine engine;
    World world;
    std::unique_ptr<NetManager> manager;
    PhysicsLink* oldLink = nullptr;
    PhysicsHooks* oldHooks = nullptr;
    NetPhysicsHooks* oldNetHooks = nullptr;
};

TEST_F(NetPhysicsRoad, TheServersMapMessageFieldsComeFromThePhysicsEngine)
{
    // PlayerSpeed lands in the block at offset 14, after the two leading bytes and three floats,
    // and the rate set through the hooks is what the manager reports.
    Physics()->tuning.multiPlayerMove.PlayerSpeed = 12.5f;
    // What WORLD.SetPhysicsFPS does.
    gPhysicsHooks->SetStepsPerSecond(60);

    NetMessage block(MAX_UDP_PACKET_SIZE);
    manager->WriteMoveSettings(block);
    block.Finish();
    ASSERT_EQ(block.GetSize(), 151);
    EXPECT_EQ(block.GetData()[0], 151);
    float speed;
    std::memcpy(&speed, block.GetData() + 14, sizeof(speed));
    EXPECT_EQ(speed, 12.5f);
    EXPECT_EQ(manager->GetPhysicsStepRate(), 60u);
}

TEST_F(NetPhysicsRoad, AClientTakesTheBlockAndARateWithinTheScriptRangeFromTheMapMessage)
{
    struct Case {
        uint32_t sent;
        int32_t kept;
    };
    // A rate of 0 would divide the stepping by zero.
    for (const Case& c : {Case{60, 60}, Case{0, 30}, Case{500, 120}}) {
        // A fresh peer each case, put in the playing state before the message arrives.
        NetPeer peer(*manager, NetAddress(htonl(INADDR_LOOPBACK), 3455));
        peer.state = EStatePlaying;
        // A map of another size: the client reads the message and stops.
        std::vector<uint8_t> bytes = MapMessage("DM_Other", 3.25f, 99, c.sent);
        NetMessage msg(MAX_UDP_PACKET_SIZE);
        msg.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
        msg.Finish();
        msg.Rewind();
        ASSERT_FALSE(manager->IsServer());
        // The message is read to its end although the sizes differ. The engine takes the block
        // (every float 3.25, the bool true) and a rate: 60 stays 60, 0 becomes 30 and 500 becomes
        // 120.
        EXPECT_TRUE(peer.HandleMessage(msg));
        EXPECT_TRUE(msg.IsAtEnd());
        EXPECT_EQ(peer.state, EStateDisconnected);
        EXPECT_EQ(Physics()->tuning.multiPlayerMove.PlayerSpeed, 3.25f) << c.sent;
        EXPECT_TRUE(Physics()->tuning.promodePlayerMove.DoubleJump) << c.sent;
        EXPECT_EQ(Physics()->StepsPerSecond, c.kept) << c.sent;
    }
}

TEST_F(NetPhysicsRoad, FrameRecordsTakeTheLevelsPhysicsStepCount)
{
    NetPeer before(*manager, NetAddress(htonl(INADDR_LOOPBACK), 3455));
    before.ResetFrameHistory();
    EXPECT_EQ(before.GetLastRecord()->stepCount, 0u); // no physics world yet

    AddMesh("floor", 0);
    world.physicsWorld = gPhysicsHooks->CreatePhysicsWorld(&world, 5.0f, 0.3f);
    ASSERT_NE(world.physicsWorld, nullptr);
    ASSERT_TRUE(gPhysicsHooks->BuildLevelPhysics(world.physicsWorld));
    gPhysicsHooks->StartPhysicsWorld(world.physicsWorld, false);
    // 3.5 steps' worth of time at 45 steps per second runs three whole steps.
    gPhysicsLink->Tick(Physics(), 3.5f / 45.0f, false);
    ASSERT_EQ(world.physicsWorld->GetStepCount(), 3);

    EXPECT_EQ(manager->GetPhysicsStepCount(), 3u);
    NetPeer peer(*manager, NetAddress(htonl(INADDR_LOOPBACK), 3456));
    // ResetFrameHistory stamps its new record with the level world's current step count, 3 here.
    peer.ResetFrameHistory();
    EXPECT_EQ(peer.GetLastRecord()->stepCount, 3u);
}

TEST_F(NetPhysicsRoad, EntityReferencesNameWorldMeshesByTheirMeshId)
{
    WorldMesh* first = AddMesh("first", 4);
    WorldMesh* second = AddMesh("second", 5);
    Entity* plain = new Entity();
    world.AddEntity(plain);

    struct Case {
        Entity* entity;
        uint32_t word;
    };
    // A world mesh is sent as 0x80000000 | mapId; an entity that is no world mesh and a null
    // entity both go out as 0xFFFFFFFF and read back as null.
    for (const Case& c : {Case{second, 0x80000005u}, Case{first, 0x80000004u}, Case{plain, 0xFFFFFFFFu},
                          Case{nullptr, 0xFFFFFFFFu}}) {
        NetMessage msg(16);
        WriteEntityRef(msg, *manager, c.entity);
        msg.Finish();
        ASSERT_EQ(msg.GetSize(), 4);
        const uint8_t* d = msg.GetData();
        EXPECT_EQ(uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24, c.word);
        msg.Rewind();
        EXPECT_EQ(ReadEntityRef(msg, *manager), c.entity == plain ? nullptr : c.entity);
    }

    // A glass pane's own mesh wins over the level mesh of its id; an id
    // nobody has reads as none.
    WorldMesh pane;
    // The pane shares mesh id 5 with second, yet reading 0x80000005 yields the pane, while id 9
    // matches nothing.
    pane.mapId = 5;
    OnePaneGlassHooks glass;
    int handle = 0;
    glass.pane = reinterpret_cast<Glass*>(&handle);
    glass.mesh = &pane;
    PhysicsGlassHooks::SetInstance(&glass);
    world.glasses.Push(glass.pane);
    NetMessage msg(16);
    msg.WriteU32(0x80000005u);
    msg.WriteU32(0x80000009u);
    msg.Finish();
    msg.Rewind();
    EXPECT_EQ(ReadEntityRef(msg, *manager), &pane);
    EXPECT_EQ(ReadEntityRef(msg, *manager), nullptr);
}

TEST_F(NetPhysicsRoad, ScriptsSwitchTheEnginesEnemyPredictionInterpolation)
{
    InstallNetScriptLibraries();
    // The Lua state is reopened after installing, so the NET table exists in the new state.
    gScript.Close();
    gScript.Init();
    ASSERT_FALSE(Physics()->tuning.cfg.NetcodeEnemyPredictionInterpolation);
    gScript.DoString("NET.SetEnemyPredictionInterpolation(true)");
    EXPECT_TRUE(Physics()->tuning.cfg.NetcodeEnemyPredictionInterpolation);
    // Called with no argument the switch turns off.
    gScript.DoString("NET.SetEnemyPredictionInterpolation()");
    EXPECT_FALSE(Physics()->tuning.cfg.NetcodeEnemyPredictionInterpolation);
}
