#include "net/NetLibraryFixture.h"

#include "net/channel/PendingScriptMessage.h"

#include <string>

namespace {

// A server with one playing client (id 0), driven through the NET and
// GAMESPY entries as a game script would.
class NetScriptArguments : public NetLibraryFixture {
protected:
    void SetUp() override
    {
        NetLibraryFixture::SetUp();
        ASSERT_EQ(Connect(NewClient()).size(), 6u);
        Peer().state = EStatePlaying;
        Peer().pingHistory.Add(31);
    }
    NetPeer& Peer() { return *manager->GetPeer(0); }
};

// A client id outside 0..255 names no peer: it does not wrap onto a byte, so
// 256 (or 2^32) never acts on client 0.
TEST_F(NetScriptArguments, ClientIdsOutsideAByteNameNoPeer)
{
    const char* const ids[] = {"256", "-256", "4294967296", "-1", "65280", "0/0", "1e300"};
    for (const char* id : ids) {
        SCOPED_TRACE(id);
        const std::string chunk = std::string("c = ") + id +
                                  " out = table.concat({NET.GetClientPing(c), tostring(NET.IsSpectator(c))}, ',') "
                                  "NET.SetSpectator(c, 1) NET.DisconnectClient(c) NET.BanClient(c) "
                                  "NET.SendVariable(c, 'fraglimit', '20') "
                                  "m = NET.MsgCreate() NET.MsgWriteVar(m, 'b', 1) NET.MsgSend(m, true, true, c)";
        const int reliables = Peer().GetReliableQueueCount();
        Run(chunk.c_str());
        EXPECT_EQ(Text("out"), "9999,false");
        EXPECT_FALSE(Peer().spectator);
        EXPECT_FALSE(Peer().IsDisconnected());
        EXPECT_EQ(manager->banList.Count(), 0);
        EXPECT_EQ(Peer().GetReliableQueueCount(), reliables); // no variable sent
        manager->BuildScriptMessageBatches();
        EXPECT_EQ(Peer().pendingScriptMessages.Count(), 0); // exclusive to no one
        manager->ReleaseSentScriptMessages();
    }
    // The same calls with the client's own id do act on it.
    Run("out = table.concat({NET.GetClientPing(0), tostring(NET.IsSpectator(0))}, ',') NET.SetSpectator(0, 1) "
        "NET.BanClient(0)");
    EXPECT_EQ(Text("out"), "31,false");
    EXPECT_TRUE(Peer().spectator);
    EXPECT_EQ(manager->banList.Count(), 1);
}

// Scripts that refresh the names and scores of the listing without its
// limits keep the limits: a listing of 0 player slots would also turn every
// new player away.
TEST_F(NetScriptArguments, ServerInfoWithoutLimitsKeepsThem)
{
    struct Case {
        const char* call;
        int maxPlayers;
        int maxSpectators;
    };
    const Case cases[] = {
        {"GAMESPY.SetServerInfo('1.4', 'Name', '', 'DM_Map', 'ffa', 12, 3)", 12, 3},
        {"GAMESPY.SetServerInfo('1.4', 'Renamed')", 12, 3},
        {"GAMESPY.SetServerInfo('1.4', 'Renamed', '', 'DM_Map', 'ffa', nil, nil, 30)", 12, 3},
        {"GAMESPY.SetServerInfo('1.4', 'Renamed', '', 'DM_Map', 'ffa', 6)", 6, 3},
        {"GAMESPY.SetServerInfo('1.4', 'Renamed', '', 'DM_Map', 'ffa', 0, 0)", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        Run(c.call);
        EXPECT_EQ(manager->serverInfo.maxPlayers, c.maxPlayers);
        EXPECT_EQ(manager->serverInfo.maxSpectators, c.maxSpectators);
    }
    EXPECT_STREQ(manager->serverInfo.serverName.Text(), "Renamed");
    EXPECT_EQ(manager->serverInfo.fragLimit, 0); // the other values are still set, defaults included
}

// A wrong value type after the texts raises the argument error before any
// text is copied (the error jumps past destructors: a copy would leak, which
// the sanitizer reports) and leaves the record as it was.
TEST_F(NetScriptArguments, ListingEntriesWithAWrongValueTypeChangeNothing)
{
    const std::string name = manager->serverInfo.serverName.Text();
    Run("long = string.rep('n', 10000) "
        "a, ea = pcall(GAMESPY.SetServerInfo, long, long, long, long, long, 'many') "
        "b, eb = pcall(GAMESPY.SetServerInfo, long, long, long, long, long, 1, 2, 3, 4, 5, long, {}) "
        "c, ec = pcall(GAMESPY.SetPlayerInfo, 2, long, 'lots') "
        "raised = tostring(a) .. tostring(b) .. tostring(c)");
    EXPECT_EQ(Text("raised"), "falsefalsefalse");
    EXPECT_NE(Text("ea").find("bad argument #6"), std::string::npos) << Text("ea");
    EXPECT_NE(Text("eb").find("bad argument #12"), std::string::npos) << Text("eb");
    EXPECT_NE(Text("ec").find("bad argument #3"), std::string::npos) << Text("ec");
    EXPECT_EQ(manager->serverInfo.serverName.Text(), name);
    EXPECT_FALSE(manager->serverInfo.players[2].inUse);
}

} // namespace
