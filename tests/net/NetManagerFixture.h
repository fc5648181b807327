#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <memory>
#include <string>
#include <vector>

#include "TestClient.h"
#include "net/manager/ConnectionCredentials.h"
#include "net/manager/NetManager.h"
#include "net/channel/NetMessage.h"
#include "net/channel/NetPeer.h"
#include "script/Script.h"
#include "script/ScriptFixture.h"

// A network manager on a clock the test moves: the count without the wrap,
// of which GetTime takes the low 32 bits as the real clock does.
class ClockedNetManager : public NetManager {
public:
    uint32_t GetTime() override { return static_cast<uint32_t>(now); }
    uint64_t GetTime64() override { return now; }
    using NetManager::AddChallenge;
    uint64_t now = 100000;
};

// The scripts a server needs, recording what the network tells them.
inline const char* kNetTestScripts = R"(
DH_VERSION = "1.4"
DH_NETVERSION = "dn7"
Cfg = { ServerFPS = 45, NetcodeServerFramerate = 20 }
Notices = {}
Joined = {}
Left = {}
Loaded = {}
Synchronised = {}
Hud = {}
Game = {}
function Game:LoadLevel(name) table.insert(Loaded, name) end
function Game:AfterWorldSynchronization(fileName, mapName) table.insert(Synchronised, fileName .. "|" .. mapName) end
function Game:OnPlay(started) Played = started end
function Game:AfterNewClientConnected(id) table.insert(Joined, id) end
function Game:AfterClientDisconnected(id) table.insert(Left, id) end
function DuskMenu_MultiplayerErrorCallback(kind, text) table.insert(Notices, kind .. ":" .. text) end
function Game_GetLevelMapSize(name) return 0 end
function Game_InterpretVariable(name, value) end
function Game_SetupCustomGameSpyVariables() end
function GetPlayerEntityByClient(id) return 0 end
function CPlayer_SetupAction(id, actions, yaw, pitch) end
function GetNetEvent(message, id) end
)";

// A server manager on 127.0.0.1 with the scripts above, and raw clients.
class NetManagerFixture : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        gScript.DoString("%s", kNetTestScripts);
        ASSERT_TRUE(Alerts().empty()) << Alerts().front();
        manager.reset(new ClockedNetManager());
        port = FindFreeUdpPort();
        ASSERT_TRUE(manager->StartServer(String("DM_Test"), String(password.c_str()), String("127.0.0.1"), port));
    }

    void TearDown() override
    {
        clients.clear();
        manager.reset();
        ScriptFixture::TearDown();
    }

    TestClient& NewClient()
    {
        clients.emplace_back(new TestClient(NetAddress(htonl(INADDR_LOOPBACK), port)));
        return *clients.back();
    }

    // Lets the server drain its socket, then takes the client's next
    // datagram (empty when none came).
    TestClient::Bytes Exchange(TestClient& client, const TestClient::Bytes& request)
    {
        client.SendRaw(request);
        return Answer(client);
    }
    TestClient::Bytes Answer(TestClient& client)
    {
        // Loopback delivers within the send, unless a busy machine leaves
        // the delivery to the kernel's softirq thread.
        pollfd serverSocket{manager->GetSocketDescriptor(), POLLIN, 0};
        poll(&serverSocket, 1, 1000);
        manager->Receive();
        TestClient::Bytes reply;
        // Loopback delivers at once; the wait only covers a slow machine.
        if (!client.ReceiveRaw(reply, 20))
            reply.clear();
        return reply;
    }

    std::string ChallengeOf(TestClient& client)
    {
        TestClient::Bytes reply = Exchange(client, TestClient::OutOfBand({2}));
        if (reply.size() != 17)
            return "";
        return std::string(reinterpret_cast<const char*>(&reply[5]), 10);
    }

    // Get-challenge and a connect request; the server's reply to it.
    TestClient::Bytes Connect(TestClient& client, const std::string& pass = "", bool spectator = false)
    {
        std::string challenge = ChallengeOf(client);
        String answer("");
        MakePasswordAnswer(String(pass.c_str()), String(challenge.c_str()), answer);
        return Exchange(client, TestClient::ConnectRequest("1.4nv2", "dn7", challenge, spectator,
                                                           answer.Text(), false, 0));
    }

    int LuaCount(const char* table) { return gScript.GetGlobals().GetField(table).GetN(); }
    ScriptValue LuaItem(const char* table, int i) { return gScript.GetGlobals().GetField(table).GetIndex(i); }

    std::string password;
    uint16_t port = 0;
    std::unique_ptr<ClockedNetManager> manager;
    std::vector<std::unique_ptr<TestClient>> clients;
};

