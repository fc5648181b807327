/*
 * Tests the script-facing NET and GAMESPY tables by running script chunks on a server fixture,
 * then checking script globals, the manager's script message queue, the peers' pending messages
 * and the server listing record. NET.MsgSend puts a written message on
 * `manager->scriptMessageQueue`, and LastQueued copies the bytes of its newest entry, so a case
 * must send before it compares bytes. Incoming messages reach script through
 * `manager->OnNetEvent`, which calls the script's GetNetEvent. `ScriptHandles::LiveCount` is read
 * before and after a chunk to show that every message handle the chunk created was released.
 */
#include "net/NetLibraryFixture.h"

#include "bindings/ScriptHandles.h"
#include "engine/Engine.h"
#include "net/manager/NetScriptLibrary.h"
#include "net/channel/PendingScriptMessage.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using Bytes = TestClient::Bytes;

// The NET library on a server, with the last queued message's bytes.
class NetLibrary : public NetLibraryFixture {
protected:
    bool IsNil(const char* name) { return gScript.GetGlobals().GetField(name).IsNil(); }

    // The bytes of the last queued script message.
    Bytes LastQueued()
    {
        // An empty queue yields empty bytes, so a case that queues nothing compares against an
        // empty vector instead of indexing past the end.
        if (manager->scriptMessageQueue.Count() == 0)
            return {};
        // The last entry is the most recent MsgSend, which is the message the case just built.
        NetMessage* m = manager->scriptMessageQueue[manager->scriptMessageQueue.Count() - 1].message;
        return Bytes(m->GetData(), m->GetData() + m->GetSize());
    }
};

TEST_F(NetLibrary, TablesHoldTheEntriesInOrder)
{
    // The script counts the entries of each table with pairs.
    Run("n = 0 for k in pairs(NET) do n = n + 1 end g = 0 for k in pairs(GAMESPY) do g = g + 1 end");
    EXPECT_EQ(gScript.GetGlobals().GetField("n").ToInt(), 42);
    EXPECT_EQ(gScript.GetGlobals().GetField("g").ToInt(), 4);
    // The C++ entry arrays keep their registration order, checked at both ends and in the middle.
    EXPECT_STREQ(gNetLibraryEntries[0].name, "MsgCreate");
    EXPECT_STREQ(gNetLibraryEntries[36].name, "SendVariable");
    EXPECT_STREQ(gNetLibraryEntries[41].name, "DemoStop");
    EXPECT_STREQ(gGameSpyLibraryEntries[3].name, "RemoveAllPlayers");
}

TEST_F(NetLibrary, WrittenValuesHaveTheirByteLayout)
{
    struct Case {
        const char* writes;
        Bytes bytes;
    };
    // Each case is wrapped in MsgCreate and MsgSend below. 'i' 7 gives four little-endian bytes
    // and 's' ends its text with a 0 byte. 'bool' 300 keeps only 300 & 0xFF = 44. In the last case
    // 'c' keeps only 'x', '?' writes nothing and 's' with no value writes only the 0 byte.
    const Case cases[] = {
        {"NET.MsgWriteVar(m, 'i', 7) NET.MsgWriteVar(m, 's', 'abc')", {7, 0, 0, 0, 0x61, 0x62, 0x63, 0}},
        {"NET.MsgWriteVar(m, 'z', 'abc')", {0x61, 0x62, 0x63, 0x0A}},
        {"NET.MsgWriteVar(m, 'e', 12345)", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"NET.MsgWriteVar(m, 'bool', 300) NET.MsgWriteVar(m, 'B', true)", {44, 1}},
        {"NET.MsgWriteVar(m, 'u', 65537) NET.MsgWriteVar(m, 't', 9)", {1, 0, 0, 0, 0, 0}},
        {"NET.MsgWriteVar(m, 'c', 'xy') NET.MsgWriteVar(m, '?', 5) NET.MsgWriteVar(m, 's')", {'x', 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writes);
        // The chunk reuses the global `m`, so each case starts from a fresh message.
        std::string chunk = std::string("m = NET.MsgCreate() ") + c.writes + " NET.MsgSend(m)";
        Run(chunk.c_str());
        EXPECT_EQ(LastQueued(), c.bytes);
    }
}

TEST_F(NetLibrary, ReadBackGivesTheValuesAndNilForAMissingEntity)
{
    // Writes one value of each type so the file round trip below carries them all.
    Run("m = NET.MsgCreate() NET.MsgWriteVar(m, 'i', -7) NET.MsgWriteVar(m, 's', 'abc') "
        "NET.MsgWriteVar(m, 'z', 'line') NET.MsgWriteVar(m, 'e', 99) NET.MsgWriteVar(m, 'f', 1.5) "
        "NET.MsgWriteVar(m, 'b', 255) NET.MsgWriteVar(m, 'c', 'q')");
    // Through a file and a send: the receiver reads what was written.
    Run("ok = tostring(NET.MsgWriteToFile(m, 'nettest.msg')) r = NET.MsgReadFromFile('nettest.msg') NET.MsgSend(r)");
    // The file is removed before the checks so that a failing expectation does not leave it
    // behind.
    std::remove("nettest.msg");
    EXPECT_EQ(Text("ok"), "true");
    // 4 for 'i', 4 for "abc" plus its 0, 5 for "line" plus its newline, 4 for 'e', 4 for 'f', 1
    // each for 'b' and 'c': 23 bytes.
    ASSERT_EQ(LastQueued().size(), 4u + 4 + 5 + 4 + 4 + 1 + 1);
    // OnNetEvent calls this script function with the received message. The reads must come in the
    // order of the writes, and the extra ninth read runs past the end.
    Run("function GetNetEvent(r, id) out = table.concat({tostring(NET.MsgReadVar(r, 'i')), "
        "NET.MsgReadVar(r, 's'), NET.MsgReadVar(r, 'z'), tostring(NET.MsgReadVar(r, 'e')), "
        "tostring(NET.MsgReadVar(r, 'f')), tostring(NET.MsgReadVar(r, 'b')), NET.MsgReadVar(r, 'c'), "
        "tostring(NET.MsgReadVar(r, 'i'))}, '|') end");
    NetMessage* sent = manager->scriptMessageQueue[manager->scriptMessageQueue.Count() - 1].message;
    // Rewinding moves the read position back to the first byte; otherwise the reads would start
    // where the writes ended.
    sent->Rewind();
    manager->OnNetEvent(*sent, 1);
    EXPECT_EQ(Text("out"), "-7|abc|line|nil|1.5|255|q|nil"); // the last read is past the end
}

TEST_F(NetLibrary, NumberedSendsCountZeroOneTwo)
{
    // With a fifth argument of true, MsgSend returns a number; with no extra arguments it returns
    // nothing. `c` shows that the numbering continues across an unreliable send.
    Run("a = NET.MsgSend(NET.MsgCreate(), true, false, 255, true) "
        "n = select('#', NET.MsgSend(NET.MsgCreate())) "
        "b = NET.MsgSend(NET.MsgCreate(), true, false, 255, true) "
        "c = NET.MsgSend(NET.MsgCreate(), false, false, 255, true)");
    int a = gScript.GetGlobals().GetField("a").ToInt();
    EXPECT_EQ(gScript.GetGlobals().GetField("n").ToInt(), 0);
    EXPECT_EQ(gScript.GetGlobals().GetField("b").ToInt(), a + 1);
    EXPECT_EQ(gScript.GetGlobals().GetField("c").ToInt(), a + 2);
}

TEST_F(NetLibrary, MsgSendDeliversByReliabilityExclusivityAndClient)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Connect(NewClient()).size(), 6u);
    // Every peer is marked as playing, and the cases below expect delivery to each of them.
    for (int i = 0; i < 3; ++i)
        manager->GetPeer(i)->state = EStatePlaying;
    struct Case {
        const char* args;
        int expected[3]; // per client id: 0 nothing, 1 unreliable, 2 reliable
    };
    // The arguments are reliable, exclusive, client id. A named client gets the requested
    // reliability and the others get unreliable copies, unless the send is exclusive. 257 matches
    // no client, so every client gets an unreliable copy: the id is not cut down to 1.
    const Case cases[] = {
        {"", {2, 2, 2}},         {"true, false, 1", {1, 2, 1}}, {"true, true, 1", {0, 2, 0}},
        {"false, false, 1", {1, 1, 1}}, {"false, true, 1", {0, 1, 0}}, {"true, false, 257", {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // The comma is added only when the case has arguments, so the empty case calls MsgSend(m).
        std::string chunk = std::string("m = NET.MsgCreate() NET.MsgWriteVar(m, 'b', 1) NET.MsgSend(m") +
                            (c.args[0] ? ", " : "") + c.args + ")";
        Run(chunk.c_str());
        // Building the batches moves the queued message into each receiving peer's
        // pendingScriptMessages.
        manager->BuildScriptMessageBatches();
        for (int i = 0; i < 3; ++i) {
            NetPeer* peer = manager->GetPeer(i);
            int got = 0;
            if (peer->pendingScriptMessages.Count() == 1)
                got = peer->pendingScriptMessages[0].reliable ? 2 : 1;
            // `expected` is indexed by the peer's clientId, not by its position in the peer list.
            EXPECT_EQ(got, c.expected[peer->clientId]) << i;
            // Releasing the pending messages and the sent queue lets the next case start from
            // empty lists.
            peer->ReleaseScriptMessages(false);
        }
        manager->ReleaseSentScriptMessages();
    }
}

TEST_F(NetLibrary, SpentForgedAndLentHandlesActAsNull)
{
    int live = ScriptHandles::LiveCount();
    // Once sent, `m` takes no writes, reads nil and sends nothing. After its first MsgWriteToFile
    // call, even one with an empty file name that fails, `w` no longer writes and `x.msg` is never
    // created. A made-up light userdata reads as nil, and a missing or empty file name reads back
    // nil.
    Run("m = NET.MsgCreate() NET.MsgSend(m) "
        "NET.MsgWriteVar(m, 'i', 1) sent = NET.MsgReadVar(m, 'i') again = select('#', NET.MsgSend(m, true, false, 255, true)) "
        "w = NET.MsgCreate() first = tostring(NET.MsgWriteToFile(w, '')) second = tostring(NET.MsgWriteToFile(w, 'x.msg')) "
        "forged = NET.MsgReadVar(ToLightUD(12345), 'i') missing = NET.MsgReadFromFile('no-such-file.msg') "
        "empty = NET.MsgReadFromFile('')");
    // Only the first send of `m` reached the queue.
    EXPECT_EQ(manager->scriptMessageQueue.Count(), 1);
    EXPECT_TRUE(IsNil("sent"));
    EXPECT_EQ(gScript.GetGlobals().GetField("again").ToInt(), 0);
    EXPECT_EQ(Text("first"), "false");
    EXPECT_EQ(Text("second"), "false");
    EXPECT_TRUE(IsNil("forged"));
    EXPECT_TRUE(IsNil("missing"));
    EXPECT_TRUE(IsNil("empty"));
    EXPECT_EQ(access("x.msg", F_OK), -1);
    EXPECT_EQ(ScriptHandles::LiveCount(), live);

    // The received message is readable during GetNetEvent only, and never
    // sendable (the manager owns its buffer).
    Run("function GetNetEvent(m, id) Kept = m Got = NET.MsgReadVar(m, 'i') "
        "Sent = select('#', NET.MsgSend(m, true, false, 255, true)) end");
    // A received message is built by hand: written, finished, then rewound so that GetNetEvent
    // reads from its start.
    NetMessage received(64);
    received.WriteI32(77);
    received.Finish();
    received.Rewind();
    int queued = manager->scriptMessageQueue.Count();
    // `queued` is taken before the event so the check below shows that the send from inside
    // GetNetEvent added nothing.
    manager->OnNetEvent(received, 3);
    EXPECT_EQ(gScript.GetGlobals().GetField("Got").ToInt(), 77);
    EXPECT_EQ(gScript.GetGlobals().GetField("Sent").ToInt(), 0);
    EXPECT_EQ(manager->scriptMessageQueue.Count(), queued);
    // `Kept` holds the handle from outside the callback, where reads return nil.
    Run("late = NET.MsgReadVar(Kept, 'i')");
    EXPECT_TRUE(IsNil("late"));
    EXPECT_EQ(ScriptHandles::LiveCount(), live);
}

TEST_F(NetLibrary, WithoutAManagerARefusedMessageIsFreed)
{
    // With no manager, MsgSend cannot queue `m`; the handle count shows it was released anyway.
    // The client queries fall back to -1 and 0.
    engine.netManager = nullptr;
    int live = ScriptHandles::LiveCount();
    Run("m = NET.MsgCreate() NET.MsgWriteVar(m, 'i', 1) NET.MsgSend(m) id = NET.GetClientID() "
        "ping = NET.GetClientPing()");
    EXPECT_EQ(ScriptHandles::LiveCount(), live); // freed under the sanitizer's eye
    EXPECT_EQ(gScript.GetGlobals().GetField("id").ToInt(), -1);
    EXPECT_EQ(gScript.GetGlobals().GetField("ping").ToInt(), 0);
}

TEST_F(NetLibrary, ClientQueriesOnTheServer)
{
    ASSERT_EQ(Connect(NewClient()).size(), 6u);
    manager->GetPeer(0)->pingHistory.Add(31);
    // On the server, GetClientID is 255 and its own ping is 0. Client 0 averages its one sample of
    // 31, and unknown id 9 gives 9999.
    Run("out = table.concat({NET.GetClientID(), NET.GetClientPing(), NET.GetClientPing(0), NET.GetClientPing(9), "
        "NET.GetClientBandwidth(), tostring(NET.IsSpectator(0)), tostring(NET.ClientConnected()), "
        "tostring(NET.PredictionOn()), NET.GetPushLatency()}, ',')");
    EXPECT_EQ(Text("out"), "255,0,31,9999,-1,false,false,true,0");
    Run("NET.SetSpectator(0, 1) spec = tostring(NET.IsSpectator(0))");
    EXPECT_EQ(Text("spec"), "true");
}

TEST_F(NetLibrary, TuningEchoesIntoCfgWithinItsRange)
{
    struct Case {
        const char* call;
        const char* key;
        const char* echoed; // nil: refused
    };
    // A nullptr in `echoed` marks a refused call. The cases pin the edges: 1023 is accepted for
    // the averaging count while 0 and 1024 are refused, and 500 is accepted for the update delay
    // while 0 and 70000 are refused. SetClientBandwidth is refused because this side is the
    // server.
    const Case cases[] = {
        {"NET.SetStatsNrToAvg(1023)", "NetcodeStatsNumberToAverageFrom", "1023"},
        {"NET.SetStatsNrToAvg(1024)", "NetcodeStatsNumberToAverageFrom", nullptr},
        {"NET.SetStatsNrToAvg(0)", "NetcodeStatsNumberToAverageFrom", nullptr},
        {"NET.SetStatsUpdateDelay(500)", "NetcodeStatsUpdateDelay", "500"},
        {"NET.SetStatsUpdateDelay(0)", "NetcodeStatsUpdateDelay", nullptr},
        {"NET.SetStatsUpdateDelay(70000)", "NetcodeStatsUpdateDelay", nullptr},
        {"NET.SetServerFramerate(30)", "NetcodeServerFramerate", "30"},
        {"NET.SetServerFramerate(0)", "NetcodeServerFramerate", nullptr},
        {"NET.SetClientBandwidth(5000)", "NetcodeClientMaxBytesPerSecond", nullptr}, // not a client
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Clearing the key first means a nil afterwards proves that this call did not echo, and
        // not that an earlier one did.
        gScript.DoString("Cfg.%s = nil", c.key);
        gScript.DoString("%s", c.call);
        ScriptValue v = gScript.GetGlobals().GetField("Cfg").GetField(c.key);
        if (c.echoed)
            EXPECT_EQ(v.ToInt(), std::atoi(c.echoed));
        else
            EXPECT_TRUE(v.IsNil());
    }
    // Refused calls leave the manager with the last accepted values.
    EXPECT_EQ(manager->statsPeriod, 500u);
    EXPECT_EQ(manager->statsPeriodsToAverage, 1023);
}

TEST_F(NetLibrary, SendVariableToTheServerItselfIsInterpretedHere)
{
    // Id 255 is the server itself, so the variable is handed to the local script's
    // Game_InterpretVariable instead of being sent.
    Run("function Game_InterpretVariable(name, value) Heard = name .. '=' .. value end "
        "NET.SendVariable(255, 'fraglimit', '20')");
    EXPECT_EQ(Text("Heard"), "fraglimit=20");
}

TEST_F(NetLibrary, GameSpyFillsTheListingRecordKeepingOnlyThePasswordFlag)
{
    manager->serverInfo.password = String("real");
    // 'secret' only sets scriptPassworded. The listing record never stores the text, and the
    // server's own password stays as it was.
    Run("GAMESPY.SetServerInfo('1.4', 'Name', 'secret', 'DM_Map', 'ffa', 12, 2, 30, 15, 4, 'x', 5, 6)");
    const ServerInfo& info = manager->serverInfo;
    EXPECT_STREQ(info.serverName.Text(), "Name");
    EXPECT_STREQ(info.mapName.Text(), "DM_Map");
    EXPECT_EQ(info.maxPlayers, 12);
    EXPECT_EQ(info.blueTeamScore, 6);
    EXPECT_STREQ(info.password.Text(), "real"); // the server's own password is untouched
    EXPECT_TRUE(info.scriptPassworded);
    // An empty password clears the flag.
    Run("GAMESPY.SetServerInfo('1.4', 'Name', '')");
    EXPECT_FALSE(manager->serverInfo.scriptPassworded);

    // Player slot 3 is filled, and the ping 65537 is stored as 1.
    Run("GAMESPY.SetPlayerInfo(3, 'ann', 7, 65537, 2, 1) GAMESPY.SetPlayerInfo(16, 'bad')");
    EXPECT_TRUE(info.players[3].inUse);
    EXPECT_EQ(info.players[3].ping, 1);
    EXPECT_EQ(info.players[3].team, 1);
    int mode = info.listingMode;
    // Game modes 0 and 4 are both refused, so the listing mode stays unchanged.
    Run("GAMESPY.SetGameMode(0) GAMESPY.SetGameMode(4)");
    EXPECT_EQ(info.listingMode, mode);
    Run("GAMESPY.RemoveAllPlayers()");
    EXPECT_FALSE(info.players[3].inUse);
}

} // namespace
