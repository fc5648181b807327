/*
 * Runs the server NetManager inside an Engine that holds a World and a Game, installed through the
 * global gEngine, and drives TestClient channels through map loading, synchronisation and play.
 * RunUntil is the common loop: each round moves the server clock, lets the manager read and write,
 * and pumps the client until a condition holds. Other tests call the manager directly for
 * script-message routing, map changes, entity net ids, player lookup, the bandwidth window, start
 * checks and the step rate. Globals set in SetUp are cleared in TearDown, so no later test sees a
 * dead engine or factory.
 */
#include "net/NetManagerFixture.h"
#include "engine/Engine.h"
#include "engine/EngineWorldHost.h"
#include "engine/NetLink.h"
#include "engine/Game.h"
#include "net/manager/NetEngineLink.h"
#include "net/channel/NetEntity.h"
#include "net/channel/PendingScriptMessage.h"
#include "world/Entity.h"
#include "world/World.h"

namespace {

using Bytes = TestClient::Bytes;

// A Game whose Reserved hook does nothing, so the fixture can hold one.
class TestGame : public Game {
public:
    void Reserved() override {}
};

// A replication record that writes nothing; counts its deletions.
class TestRecord : public NetEntity {
public:
    explicit TestRecord(int32_t id) : NetEntity(id) {}
    ~TestRecord() override { ++deleted; }
    EntitySnapshot* WriteCreate(NetMessage&, NetPeer&, FrameRecord&) override { return nullptr; }
    bool WriteUpdate(NetMessage&, NetPeer&, FrameRecord&, const EntitySnapshot*) override { return false; }
    bool ReadCreate(NetMessage&, NetPeer&, FrameRecord&) override { return true; }
    bool ReadUpdate(NetMessage&, NetPeer&, FrameRecord&, FrameRecord&) override { return true; }
    static int deleted;
};
// Shared by all tests; a test that checks it resets it first.
int TestRecord::deleted = 0;

// Installed as gNetEntityFactory. It ignores the entity and builds a record for the given net id.
NetEntity* MakeTestRecord(Entity*, int32_t netId)
{
    return new TestRecord(netId);
}

} // namespace

// A server manager inside an Engine with a World and a Game.
class NetEngineFixture : public NetManagerFixture {
protected:
    void SetUp() override
    {
        // The engine and its world and game are installed before the base SetUp, so whatever that
        // starts finds them.
        engine.state = Engine::StateDedicatedServer;
        engine.world = &world;
        engine.game = &game;
        gEngine = &engine;
        NetManagerFixture::SetUp();
    }
    void TearDown() override
    {
        NetManagerFixture::TearDown();
        // Clears every global that points at this fixture's members before they are destroyed.
        gNetEntityFactory = nullptr;
        engine.world = nullptr;
        engine.game = nullptr;
        gEngine = nullptr;
    }

    // Runs server steps (the clock moves by `stepMs`) and the client's
    // channel until the condition holds or the rounds run out.
    template <class Done>
    bool RunUntil(TestClient& client, Done done, int rounds = 200, uint32_t stepMs = 22)
    {
        for (int i = 0; i < rounds; ++i) {
            // 22 ms steps are about 45 a second (1000 / 22 ≈ 45.5). The default 200 rounds give
            // 4400 ms of server time.
            manager->now += stepMs;
            manager->Receive();
            manager->Send();
            client.Pump(2);
            if (done())
                return true;
        }
        return false;
    }

    // Handshake, open and the map-loading road up to play.
    bool JoinAndPlay(TestClient& client)
    {
        Bytes accepted = Connect(client);
        // The accept reply is six bytes with 5 in its fifth byte; the sixth carries the client id
        // the server assigned.
        if (accepted.size() != 6 || accepted[4] != 5)
            return false;
        client.clientId = accepted[5];
        client.Open();
        // Done only when the client has synchronised and the server's peer 0 is playing.
        return RunUntil(client, [&] { return client.synchronized && manager->GetPeer(0)->state == EStatePlaying; });
    }

    Engine engine;
    World world;
    TestGame game;
};

TEST_F(NetEngineFixture, AnOpenedClientLoadsTheMapSynchronisesAndPlays)
{
    TestClient& client = NewClient();
    ASSERT_TRUE(JoinAndPlay(client));
    EXPECT_EQ(client.loadedMap, "DM_Test");
    EXPECT_GE(client.createBatches, 1);
    EXPECT_TRUE(client.createBatchBeforeSync);
    ASSERT_EQ(LuaCount("Joined"), 1);
    EXPECT_EQ(LuaItem("Joined", 1).ToInt(), 0);
    EXPECT_EQ(LuaCount("Left"), 0);

    // Input frames reach the scripts' action hook.
    gScript.DoString("Actions = {} function CPlayer_SetupAction(id, a) table.insert(Actions, a) end");
    PlayerInput input;
    input.milliseconds = 22;
    input.actions = 2;
    for (int i = 0; i < 10; ++i) {
        client.Tick(input);
        manager->now += 22;
        manager->Receive();
        manager->Send();
    }
    EXPECT_GT(LuaCount("Actions"), 0);
    EXPECT_TRUE(Alerts().empty()) << Alerts().front();
}

TEST_F(NetEngineFixture, ASilentClientIsDroppedAfterTheTimeOut)
{
    TestClient& client = NewClient();
    ASSERT_TRUE(JoinAndPlay(client));
    // One second short of the timeout, two Receives keep the peer. A further 1001 ms puts it 1 ms
    // past the timeout.
    manager->now += NetPeer::kTimeoutMs - 1000;
    manager->Receive();
    manager->Receive();
    EXPECT_EQ(manager->GetPeerCount(), 1);
    manager->now += 1001;
    manager->Receive(); // the peer times out
    // The timeout and the deletion take one Receive each, and the Left hook receives client id 0.
    manager->Receive(); // and is deleted
    EXPECT_EQ(manager->GetPeerCount(), 0);
    ASSERT_EQ(LuaCount("Left"), 1);
    EXPECT_EQ(LuaItem("Left", 1).ToInt(), 0);
    client.Pump(5);
    EXPECT_TRUE(client.closedByServer);
}

// Three clients are joined and forced to Playing. Client 255 reaches everyone. A non-exclusive
// message goes reliably to its target and unreliably to the rest. An exclusive one reaches only
// the target, and an unknown target such as 7 gets nothing. `expected` is indexed by client id, so
// ids 0–2 are assumed.
TEST_F(NetEngineFixture, ScriptMessagesReachPeersByReliabilityAndAddress)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Connect(NewClient()).size(), 6u);
    for (int i = 0; i < 3; ++i)
        manager->GetPeer(i)->state = EStatePlaying;

    struct Case {
        uint8_t reliable, exclusive, clientId;
        int expected[3]; // per client id: 0 nothing, 1 unreliable, 2 reliable
    };
    const Case cases[] = {
        {1, 0, 255, {2, 2, 2}}, {1, 0, 1, {1, 2, 1}}, {1, 1, 1, {0, 2, 0}},
        {0, 0, 1, {1, 1, 1}},   {0, 1, 1, {0, 1, 0}}, {0, 1, 7, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        NetMessage* msg = new NetMessage(64);
        msg->WriteU8(42);
        msg->Finish();
        manager->QueueScriptMessage(msg, c.reliable, c.exclusive, c.clientId);
        manager->BuildScriptMessageBatches();
        for (int i = 0; i < 3; ++i) {
            NetPeer* peer = manager->GetPeer(i);
            int got = 0;
            if (peer->pendingScriptMessages.Count() == 1)
                got = peer->pendingScriptMessages[0].reliable ? 2 : 1;
            EXPECT_EQ(got, c.expected[peer->clientId]) << int(c.reliable) << int(c.exclusive) << int(c.clientId);
            // Each round releases what it built, so the next case starts with empty queues.
            peer->ReleaseScriptMessages(false);
        }
        manager->ReleaseSentScriptMessages();
    }
    // A synchronising peer takes unreliable messages only.
    manager->GetPeer(0)->state = EStateSynchronizing;
    NetMessage* msg = new NetMessage(64);
    msg->WriteU8(1);
    msg->Finish();
    manager->QueueScriptMessage(msg, 1, 0, 1);
    manager->BuildScriptMessageBatches();
    // Peer slot 0 is used only if it holds client 0; otherwise the assertion stops the test.
    NetPeer* zero = manager->GetPeer(0)->clientId == 0 ? manager->GetPeer(0) : nullptr;
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->pendingScriptMessages.Count(), 1);
    EXPECT_EQ(zero->pendingScriptMessages[0].reliable, 0);
    // A map change drops what is in flight.
    manager->LoadMap(String("Other"));
    EXPECT_EQ(zero->pendingScriptMessages.Count(), 0);
}

TEST_F(NetEngineFixture, MapChangeKeepsThePauseAndHandsNamesAsArguments)
{
    game.gamePaused = 1;
    const char* hostile = "x') Exit() --";
    // The name carries a quote and a call. The script's LoadLevel must receive it unchanged as a
    // string, which shows the name is passed as an argument and not pasted into script text.
    manager->LoadMap(String(hostile));
    // The pause flag is the same after loading as before, for both 1 and 0.
    EXPECT_EQ(game.gamePaused, 1);
    game.gamePaused = 0;
    gScript.DoString("function Game:LoadLevel(name) table.insert(Loaded, name) PausedWhileLoading = WORLD_PAUSED end");
    manager->LoadMap(String("DM_Two"));
    EXPECT_EQ(game.gamePaused, 0);
    ASSERT_GE(LuaCount("Loaded"), 2);
    EXPECT_STREQ(LuaItem("Loaded", LuaCount("Loaded") - 1).ToString(), hostile);
    EXPECT_STREQ(LuaItem("Loaded", LuaCount("Loaded")).ToString(), "DM_Two");
    EXPECT_TRUE(gScript.GetGlobals().GetField("Played").ToBool());
    EXPECT_GE(LuaCount("Synchronised"), 2);
    EXPECT_TRUE(Alerts().empty()) << Alerts().front();
}

TEST_F(NetEngineFixture, ConnectedClientsGetTheNewMapFirst)
{
    TestClient& client = NewClient();
    ASSERT_TRUE(JoinAndPlay(client));
    manager->LoadMap(String("DM_Next"));
    // A map change sends a playing peer back to loading, and the client then receives the new map.
    EXPECT_EQ(manager->GetPeer(0)->state, EStateLoadingMap);
    ASSERT_TRUE(RunUntil(client, [&] { return client.loadedMap == "DM_Next"; }));
}

// Each manager call is followed by setting netSyncMode by hand, keeping the entity's field in step
// as Entity::EnableNetworkSynchronization does. The light gets id 0 but cannot be looked up by it;
// the model gets id 1 and can be.
TEST_F(NetEngineFixture, EntitySynchronisationGivesIdsAndRecordsByType)
{
    gNetEntityFactory = MakeTestRecord;
    TestRecord::deleted = 0;
    Entity light(ENTITY_LIGHT);
    light.index = 3;
    Entity model(ENTITY_MODEL);
    model.index = 4;

    manager->EnableNetworkSynchronization(&light, 1);
    light.netSyncMode = 1;
    EXPECT_EQ(manager->GetNetIdOfEntity(&light), 0);
    EXPECT_EQ(manager->GetEntityByNetId(0), nullptr);

    manager->EnableNetworkSynchronization(&model, 1);
    model.netSyncMode = 1;
    EXPECT_EQ(manager->GetNetIdOfEntity(&model), 1);
    EXPECT_EQ(manager->GetEntityByNetId(1), &model);
    // Between the two "on" modes nothing changes.
    manager->EnableNetworkSynchronization(&model, 9);
    model.netSyncMode = 9;
    EXPECT_EQ(manager->GetEntityByNetId(1), &model);
    // Mode 2 ends synchronisation: the id becomes -1 and the record is deleted.
    manager->EnableNetworkSynchronization(&model, 2);
    model.netSyncMode = 2;
    EXPECT_EQ(manager->GetEntityByNetId(1), nullptr);
    EXPECT_EQ(manager->GetNetIdOfEntity(&model), -1);
    EXPECT_EQ(TestRecord::deleted, 1);
    // The freed id waits: the next one is new.
    manager->EnableNetworkSynchronization(&model, 1);
    model.netSyncMode = 1;
    EXPECT_EQ(manager->GetNetIdOfEntity(&model), 2);

    // A map change ends every record and starts the ids at 0.
    manager->LoadMap(String("DM_Test"));
    EXPECT_EQ(TestRecord::deleted, 2);
    EXPECT_EQ(manager->GetNetIdOfEntity(&light), -1);
    EXPECT_TRUE(manager->GetNetEntities().Count() == 0);
    Entity mesh(ENTITY_WORLDMESH);
    mesh.index = 5;
    manager->EnableNetworkSynchronization(&mesh, 1);
    mesh.netSyncMode = 1;
    EXPECT_EQ(manager->GetNetIdOfEntity(&mesh), 0);
    // Modes are zeroed before the stack entities die, so their destructors have nothing to switch
    // off.
    light.netSyncMode = model.netSyncMode = mesh.netSyncMode = 0;
}

TEST_F(NetEngineFixture, PlayerEntityComesFromTheScripts)
{
    Entity* e = new Entity(ENTITY_MODEL);
    world.AddEntity(e);
    int index = e->index;
    // Returns the entity's index only for client 255, the local player. An index of 100000 names
    // no entity, so the lookup gives null.
    gScript.DoString("function GetPlayerEntityByClient(id) if id == 255 then return %d end return nil end", index);
    EXPECT_EQ(manager->GetLocalPlayerEntity(), e);
    EXPECT_EQ(manager->GetPlayerEntityByClient(3), nullptr);
    gScript.DoString("function GetPlayerEntityByClient(id) return 100000 end");
    EXPECT_EQ(manager->GetPlayerEntityByClient(3), nullptr);
}

TEST_F(NetManagerFixture, PacketLossFlagOnlyWhenTheHudExists)
{
    // Receive clears the flag while Hud exists. With Hud nil it must neither recreate Hud nor
    // raise an alert.
    gScript.DoString("Hud._showPacketLoss = true");
    manager->Receive();
    EXPECT_FALSE(gScript.GetGlobals().GetField("Hud").GetField("_showPacketLoss").ToBool());
    gScript.DoString("Hud = nil");
    manager->Receive();
    EXPECT_TRUE(gScript.GetGlobals().GetField("Hud").IsNil());
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(NetManagerFixture, BandwidthLimiterWindow)
{
    // Right after a limit is set nothing may be sent; 1000 ms later sending is allowed.
    manager->SetClientBandwidth(1000);
    EXPECT_FALSE(manager->CanSendBytes());
    manager->now += 1000;
    EXPECT_TRUE(manager->CanSendBytes());
    // Slide: 25 s on, one call takes a window's bytes off.
    manager->SetClientBandwidth(1000);
    manager->now += 15000;
    EXPECT_TRUE(manager->CanSendBytes());
    EXPECT_EQ(manager->bandwidthWindowBytes, 0u);
    // Limits whose window exceeds 32 bits still compare right.
    manager->SetClientBandwidth(2000000000);
    manager->now += 1000;
    EXPECT_TRUE(manager->CanSendBytes());
    // Two adds total 4000000000 bytes, still below 2^32, and the 2000000000 limit then refuses.
    // With -1 sending is allowed again.
    manager->AddSentBytes(2000000000u);
    manager->AddSentBytes(2000000000u);
    EXPECT_FALSE(manager->CanSendBytes());
    manager->SetClientBandwidth(-1);
    EXPECT_TRUE(manager->CanSendBytes());
}

TEST_F(NetManagerFixture, StartRefusesPasswordsNoClientCouldMatch)
{
    NetManager other;
    // The space is outside the password alphabet, so the start is refused and the manager stays
    // off. 254 characters are refused and 253 accepted.
    EXPECT_FALSE(other.StartServer(String("m"), String("bad pass"), String("127.0.0.1"), FindFreeUdpPort()));
    EXPECT_EQ(other.GetState(), ENetOff);
    std::string tooLong(254, 'a');
    EXPECT_FALSE(other.StartServer(String("m"), String(tooLong.c_str()), String("127.0.0.1"), FindFreeUdpPort()));
    std::string longest(253, 'a');
    EXPECT_TRUE(other.StartServer(String("m"), String(longest.c_str()), String("127.0.0.1"), FindFreeUdpPort()));
    EXPECT_EQ(other.GetState(), ENetServer);
    // An interface that is no address fails the start.
    NetManager third;
    EXPECT_FALSE(third.StartServer(String("m"), String(""), String("1.2.3"), FindFreeUdpPort()));
}

TEST_F(NetEngineFixture, ServerStartSetsTheStepRateFromTheConfiguration)
{
    struct Case {
        const char* setting;
        double interval;
    };
    // ServerFPS is held between 30 and 120, and a missing value gives 45. The engine's frame
    // interval is one over the result, so 200 gives 1/120 and 10 gives 1/30.
    const Case cases[] = {{"Cfg.ServerFPS = 200", 1.0 / 120}, {"Cfg.ServerFPS = 10", 1.0 / 30},
                          {"Cfg.ServerFPS = nil", 1.0 / 45}, {"Cfg.ServerFPS = 60", 1.0 / 60}};
    for (const Case& c : cases) {
        gScript.DoString("%s", c.setting);
        // Each case restarts the same manager on a new free port.
        ASSERT_TRUE(manager->StartServer(String("DM_Test"), String(""), String("127.0.0.1"), FindFreeUdpPort()));
        EXPECT_DOUBLE_EQ(engine.frameInterval, c.interval) << c.setting;
        EXPECT_EQ(manager->GetState(), ENetServer);
    }
    // Without "+interface" every interface is bound.
    ASSERT_TRUE(manager->StartServer(String("DM_Test"), String(""), String(""), FindFreeUdpPort()));
    // An empty interface binds address 0, which means any interface.
    EXPECT_EQ(manager->GetLocalAddress().address, 0u);
}

TEST_F(NetEngineFixture, EntitiesReachTheManagerThroughTheEngine)
{
    // The engine's world host and net link replace the globals for this test and are restored at
    // its end.
    WorldHost* oldHost = gWorldHost;
    NetLink* oldLink = gNetLink;
    EngineWorldHost host;
    gWorldHost = &host;
    InstallNetLink();
    engine.netManager = manager.get();
    gNetEntityFactory = MakeTestRecord;
    {
        Entity model(ENTITY_MODEL);
        model.index = 7;
        // The entity's own call goes through the installed link to engine.netManager, which sets
        // netSyncMode and gives id 0.
        model.EnableNetworkSynchronization(1);
        EXPECT_EQ(model.netSyncMode, 1);
        EXPECT_EQ(manager->GetNetIdOfEntity(&model), 0);
        EXPECT_EQ(manager->GetEntityByNetId(0), &model);
    }
    // The entity's end switched it off: its record went with it.
    EXPECT_EQ(manager->GetEntityByNetId(0), nullptr);
    EXPECT_EQ(manager->GetNetEntities().Count(), 0);
    // The link and host are put back, and the manager is detached from the engine before the
    // fixture ends.
    engine.netManager = nullptr;
    gNetLink = oldLink;
    gWorldHost = oldHost;
}
