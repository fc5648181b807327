// Traffic that anyone can send with a client's source address: out-of-band
// notices and channel headers. Only the channel's own datagrams, which carry
// acknowledgements an off-path sender cannot know, may end or move a
// connection.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "net/FakeNetHost.h"
#include "net/NetManagerFixture.h"
#include "net/PeerLink.h"
#include "net/channel/NetPeer.h"

namespace {

using ByteList = std::vector<uint8_t>;

// Channel header: sequence and acknowledgement words, big-endian, no flags.
ByteList ChannelHeader(uint32_t sequence, uint32_t ack, const ByteList& body = {})
{
    ByteList b(8 + body.size());
    const uint32_t words[2] = {sequence, ack};
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < 4; ++i)
            b[w * 4 + i] = uint8_t(words[w] >> (24 - 8 * i));
    std::copy(body.begin(), body.end(), b.begin() + 8);
    return b;
}

uint32_t Word(const ByteList& d, size_t at)
{
    return (uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3]) & 0x7FFFFFFFu;
}

// One keep-alive from a peer, taken off its host's wire: (sequence, ack).
std::pair<uint32_t, uint32_t> SendKeepAlive(NetPeer& peer, FakeNetHost& host)
{
    peer.Transmit(nullptr);
    auto sent = host.Take();
    EXPECT_EQ(sent.size(), 1u);
    return {Word(sent.back(), 0), Word(sent.back(), 4)};
}

bool Has(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

const ByteList kVariableBody = {NETMSG_VARIABLE, 'k', 0, '1', 0};

} // namespace

TEST(ForgedChannelHeaders, AFarJumpPairWithAGuessedAcknowledgementCannotFreezeTheChannel)
{
    PeerPair link;
    link.Connect();
    // Sequence 0x7FFFFF00, then one that continues it: a far jump taken at
    // its word would make every real datagram old.
    EXPECT_FALSE(DeliverDatagram(link.server, ChannelHeader(0x7FFFFF00, 0, kVariableBody)));
    EXPECT_FALSE(DeliverDatagram(link.server, ChannelHeader(0x7FFFFF01, 0, kVariableBody)));
    EXPECT_TRUE(link.serverHost.variables.empty());

    link.client.SendVariable("after", "1");
    link.Settle();
    EXPECT_TRUE(Has(link.serverHost.variables, "3:after=1"));
}

TEST(ForgedChannelHeaders, AcknowledgementsOutsideWhatWasSentAndNotYetAcknowledgedAreRefused)
{
    PeerPair link;
    link.Connect();
    auto [sequence, highestTaken] = SendKeepAlive(link.client, link.clientHost);
    ASSERT_TRUE(DeliverDatagram(link.server, ChannelHeader(sequence, highestTaken, kVariableBody)));
    uint32_t lastSent = SendKeepAlive(link.server, link.serverHost).first;
    ASSERT_GE(highestTaken, 2u);
    ASSERT_GT(lastSent, highestTaken);

    // In order: each accepted one takes the next sequence and may raise the
    // highest acknowledgement taken.
    struct Case {
        const char* name;
        uint32_t ack;
        bool accepted;
    };
    const Case cases[] = {
        {"zero", 0, false},
        {"below the highest taken", highestTaken - 1, false},
        {"never sent", lastSent + 1, false},
        {"top of the sequence space", 0x7FFFFFFF, false},
        {"the highest taken again", highestTaken, true},
        {"the last sent", lastSent, true},
        {"now below the highest taken", lastSent - 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeliverDatagram(link.server, ChannelHeader(sequence + 1, c.ack, kVariableBody)), c.accepted);
        if (c.accepted)
            ++sequence;
    }
}

TEST(ForgedChannelHeaders, OutagesBothWaysStillRecover)
{
    // Datagrams lost each way, 20 ms apart: from a short outage to one that
    // spans most of the time-out.
    const std::pair<int, int> outages[] = {{100, 100}, {100, 40}, {40, 100}, {2500, 1200}};
    for (auto [fromClient, fromServer] : outages) {
        SCOPED_TRACE(std::to_string(fromClient) + "/" + std::to_string(fromServer));
        PeerPair link;
        link.Connect();
        for (int i = 0; i < std::max(fromClient, fromServer); ++i) {
            link.clientHost.now += 20;
            link.serverHost.now += 20;
            if (i < fromClient)
                link.client.Transmit(nullptr);
            if (i < fromServer)
                link.server.Transmit(nullptr);
            link.clientHost.Take();
            link.serverHost.Take();
        }
        link.client.SendVariable("up", "1");
        link.server.SendVariable("down", "1");
        link.Settle(20); // keep-alive pace: the far jumps and the reliable sets' resends take a few
        EXPECT_TRUE(Has(link.serverHost.variables, "3:up=1"));
        EXPECT_TRUE(Has(link.clientHost.variables, "3:down=1"));
        EXPECT_FALSE(link.server.IsDisconnected());
        EXPECT_FALSE(link.client.IsDisconnected());
    }
}

namespace {

// A server with clients whose channels are open, on the test's clock.
class ForgedNotices : public NetManagerFixture {
protected:
    // A client accepted and opened; its channel has reached the server.
    TestClient& OpenClient(int& clientId)
    {
        TestClient& client = NewClient();
        ByteList reply = Connect(client);
        EXPECT_EQ(reply.size(), 6u);
        clientId = reply.size() == 6 ? reply[5] : -1;
        client.clientId = clientId;
        client.Open();
        manager->Receive();
        return client;
    }

    // A channel datagram from the client reaches the server.
    void ChannelDatagram(TestClient& client)
    {
        client.GetPeer()->Transmit(nullptr);
        manager->Receive();
    }

    bool Connected(TestClient& client)
    {
        NetAddress address(htonl(INADDR_LOOPBACK), client.GetLocalPort());
        NetPeer* peer = manager->FindPeer(address);
        return peer && !peer->IsDisconnected();
    }

    // The out-of-band datagrams waiting for the client; channel datagrams
    // are passed over.
    std::vector<ByteList> OutOfBandReceived(TestClient& client)
    {
        std::vector<ByteList> out;
        ByteList d;
        while (client.ReceiveRaw(d, 20)) {
            if (d.size() >= 5 && d[0] == 0xFF && d[1] == 0xFF && d[2] == 0xFF && d[3] == 0xFF)
                out.push_back(d);
        }
        return out;
    }

    // The challenge text of a get-challenge sent now; empty when none came.
    std::string FreshChallenge(TestClient& client)
    {
        OutOfBandReceived(client);
        client.SendRaw(TestClient::OutOfBand({OOB_GET_CHALLENGE}));
        manager->Receive();
        for (const ByteList& d : OutOfBandReceived(client)) {
            if (d.size() == 17 && d[4] == OOB_CHALLENGE)
                return std::string(reinterpret_cast<const char*>(&d[5]), 10);
        }
        return "";
    }

    void Advance(uint32_t ms)
    {
        manager->now += ms;
        manager->Receive();
        manager->Receive(); // a peer that ended in the first is removed in the second
    }
};

} // namespace

TEST_F(ForgedNotices, ACloseOrGetChallengeEndsAConnectionOnlyWhenItsChannelFallsSilent)
{
    struct Case {
        const char* name;
        uint8_t type;
        bool channelRuns;
    };
    const Case cases[] = {
        {"forged close", OOB_CLOSED, true},
        {"forged get-challenge", OOB_GET_CHALLENGE, true},
        {"client leaves", OOB_CLOSED, false},
        {"client restarts and asks again", OOB_GET_CHALLENGE, false},
    };
    int left = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int id = -1;
        TestClient& client = OpenClient(id);
        manager->now += 3000; // past the repeat guard of the challenge entry
        ChannelDatagram(client);
        for (int i = 0; i < 3; ++i)
            client.SendRaw(TestClient::OutOfBand({c.type}));
        manager->Receive();
        EXPECT_TRUE(Connected(client));
        EXPECT_EQ(LuaCount("Left"), left);

        if (c.channelRuns) {
            // Keep-alive pace: the notice is answered by the running channel.
            for (int i = 0; i < 10; ++i) {
                Advance(301);
                ChannelDatagram(client);
            }
            Advance(NetPeer::kCloseNoticeGraceMs + 1);
            EXPECT_TRUE(Connected(client));
            EXPECT_EQ(LuaCount("Left"), left);
            client.Close(); // ends this case's connection for good
        } else {
            Advance(NetPeer::kCloseNoticeGraceMs);
            EXPECT_TRUE(Connected(client));
        }
        Advance(1);
        Advance(NetPeer::kCloseNoticeGraceMs + 1);
        EXPECT_FALSE(Connected(client));
        ASSERT_EQ(LuaCount("Left"), ++left);
        EXPECT_EQ(LuaItem("Left", left).ToInt(), id);
    }
    EXPECT_EQ(manager->GetPeerCount(), 0);
}

TEST_F(ForgedNotices, OnlyARequestThatEchoesTheChallengeReplacesAConnection)
{
    int id = -1;
    TestClient& client = OpenClient(id);
    manager->now += 3000;
    std::string challenge = FreshChallenge(client);
    ASSERT_EQ(challenge.size(), 10u);

    // A forger does not know the challenge text.
    String answer("");
    MakePasswordAnswer(String(""), String("AAAAAAAAAA"), answer);
    client.SendRaw(TestClient::ConnectRequest("1.4nv2", "dn7", "AAAAAAAAAA", false, answer.Text(), false, 0));
    manager->Receive();
    EXPECT_EQ(OutOfBandReceived(client), std::vector<ByteList>(1, ByteList{0xFF, 0xFF, 0xFF, 0xFF, 0, ENetErrorChallenge}));
    EXPECT_TRUE(Connected(client));
    EXPECT_EQ(LuaCount("Left"), 0);

    // The owner of the address, started over, knows it: the old connection
    // gives way at once and without a close notice, which would end the new
    // attempt.
    challenge = FreshChallenge(client);
    ASSERT_EQ(challenge.size(), 10u);
    MakePasswordAnswer(String(""), String(challenge.c_str()), answer);
    client.SendRaw(TestClient::ConnectRequest("1.4nv2", "dn7", challenge, false, answer.Text(), false, 0));
    manager->Receive();
    EXPECT_EQ(OutOfBandReceived(client), std::vector<ByteList>(1, ByteList{0xFF, 0xFF, 0xFF, 0xFF, OOB_ACCEPTED, uint8_t(id)}));
    ASSERT_EQ(LuaCount("Left"), 1);
    EXPECT_EQ(LuaItem("Left", 1).ToInt(), id);
    EXPECT_EQ(manager->GetPeerCount(), 1);
}
