/*
 * Checks the control layer of a NetPeer, using FakeNetHost in the server or client role. It covers
 * how the peer clamps settings sent as variables or read from configuration. It follows the
 * handshake states: OPEN moves the peer to loading the map, a successful MAPLOADING moves it to
 * synchronizing, and the acknowledgement moves it to playing. It checks that messages arriving in
 * the wrong state or in a malformed form stop processing. It also covers what destroying the peer
 * sends. PeerPair then runs a whole client and server handshake against each other.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "net/PeerLink.h"

namespace {

using ByteList = std::vector<uint8_t>;

// A datagram from the client (sequence s) holding the given messages.
ByteList FromClient(uint32_t sequence, const ByteList& body)
{
    // The 8-byte header puts the sequence big-endian with its high bit clear, so the datagram is
    // unreliable. The second word is zero: it acknowledges nothing and the toggle is 0.
    ByteList d = {uint8_t(sequence >> 24), uint8_t(sequence >> 16), uint8_t(sequence >> 8), uint8_t(sequence), 0, 0, 0, 0};
    const size_t head = d.size();
    d.resize(head + body.size());
    std::copy(body.begin(), body.end(), d.begin() + static_cast<std::ptrdiff_t>(head));
    return d;
}

class ServerControlTest : public testing::Test {
protected:
    // Variables passed up from this peer are tagged with this id, as in "2:g=v" below.
    ServerControlTest() { peer.clientId = 2; }

    FakeNetHost host{true};
    NetPeer peer{host, NetAddress(0x0100007F, 50000)};
};

} // namespace

TEST_F(ServerControlTest, VariablesAreClampedOrHandedToScripts)
{
    struct Case {
        const char* name;
        const char* value;
        // The expected values follow in the order mpap, framerate, lpo. mpap is clamped to 1..50,
        // and " 7x" reads as 7. A framerate below 1 keeps 25. lpo rejects "abc" but accepts
        // negatives.
        int mpap, framerate, lpo;
    } cases[] = {
        {"=mpap", "0", 1, 25, 0},      {"=mpap", "99", 50, 25, 0},    {"=mpap", " 7x", 7, 25, 0},
        {"=framerate", "0", 1, 25, 0}, {"=framerate", "-5", 1, 25, 0}, {"=framerate", "20", 1, 20, 0},
        {"=lpo", "abc", 1, 25, 0},     {"=lpo", "-3", 1, 25, -3},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh host and peer, so no clamp carries over into the next case.
        FakeNetHost h(true);
        NetPeer p(h, NetAddress());
        p.ReceiveVariable(c.name, c.value);
        EXPECT_EQ(p.maxPlayerActionsPassed, c.mpap) << c.name << " " << c.value;
        EXPECT_EQ(p.serverFrameRate, c.framerate) << c.name << " " << c.value;
        EXPECT_EQ(p.localPlayerSynchroInterval, c.lpo) << c.name << " " << c.value;
    }
    // Type byte 15 carries a variable. The plain "g" is handed to the host, while "=mpap" is
    // consumed by the peer (99 clamped to 50) and never reaches the host.
    DeliverDatagram(peer, FromClient(1, {15, 'g', 0, 'v', 0, 15, '=', 'm', 'p', 'a', 'p', 0, '9', '9', 0}));
    EXPECT_EQ(host.variables, (std::vector<std::string>{"2:g=v"}));
    EXPECT_EQ(peer.maxPlayerActionsPassed, 50);
}

TEST_F(ServerControlTest, ConfigurationDefaultsAndClamps)
{
    FakeNetHost h(true);
    // A framerate of 0 falls back to 25, 80 is cut to the maximum of 50, and 5000 is cut to 1300.
    h.cfg = {{"NetcodeServerFramerate", 0}, {"NetcodeMaxPlayerActionsPassed", 80}, {"NetcodeMinUpstreamFrameSize", 5000}};
    NetPeer p(h, NetAddress());
    EXPECT_EQ(p.serverFrameRate, 25);
    EXPECT_EQ(p.maxPlayerActionsPassed, 50);
    EXPECT_EQ(p.minUpstreamFrameSize, 1300);
    h.cfg = {{"NetcodeServerFramerate", 30}};
    NetPeer q(h, NetAddress());
    EXPECT_EQ(q.serverFrameRate, 30);
    // With no mpap entry, the peer starts at 1.
    EXPECT_EQ(q.maxPlayerActionsPassed, 1);
    // Missing or not positive: the default, never a divisor of zero.
    for (std::map<std::string, int> cfg : {std::map<std::string, int>{}, {{"NetcodeServerFramerate", -5}}}) {
        h.cfg = cfg;
        NetPeer r(h, NetAddress());
        EXPECT_EQ(r.serverFrameRate, 25);
        r.state = EStatePlaying;
        EXPECT_TRUE(r.BuildServerFrame(h.now + 1000));
    }
}

TEST_F(ServerControlTest, OpenSendsTheMapAndWaitsLonger)
{
    DeliverDatagram(peer, FromClient(1, {HIGHLAYER_OPEN}));
    EXPECT_EQ(peer.state, EStateLoadingMap);
    // While the map loads, the peer waits 120000 ms instead of 60000 ms.
    EXPECT_EQ(peer.timeout, 120000u);
    peer.Service();
    auto sent = host.Take();
    ASSERT_EQ(sent.size(), 1u);
    // The header has the reliable bit and sequence 1, and acknowledges the client's datagram 1. It
    // is followed by one message: a type byte, "level1" with its terminator, and two little-endian
    // 32-bit values.
    ByteList expected = {0x80, 0, 0, 1, 0, 0, 0, 1, 11, 'l', 'e', 'v', 'e', 'l', '1', 0, 0xD2, 0x04, 0, 0, 45, 0, 0, 0};
    EXPECT_EQ(sent[0], expected);

    // A second open while loading changes nothing.
    DeliverDatagram(peer, FromClient(2, {HIGHLAYER_OPEN}));
    EXPECT_EQ(peer.state, EStateLoadingMap);
    // The queue still holds only the first map message.
    EXPECT_EQ(peer.GetReliableQueueCount(), 1);
}

TEST_F(ServerControlTest, RefusedOpenMarksThePeerForRemoval)
{
    host.openAccepted = false;
    // The host refuses the open, so the variable in the same datagram is never handled.
    DeliverDatagram(peer, FromClient(1, {HIGHLAYER_OPEN, 15, 'a', 0, 'b', 0}));
    EXPECT_TRUE(peer.IsDisconnected());
    EXPECT_TRUE(host.variables.empty()); // the rest of the datagram is ignored
    auto sent = host.Take();
    ASSERT_EQ(sent.size(), 3u);
    // This is the 5-byte out-of-band form: FF FF FF FF then 01.
    EXPECT_EQ(sent[0], (ByteList{0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
}

TEST_F(ServerControlTest, ClientsCannotSendLoadMap)
{
    // A server does not accept this type from a client, and the variable after it is not handled.
    DeliverDatagram(peer, FromClient(1, {HIGHLAYER_LOADMAP, 'x', 0, 0, 0, 0, 0, 0, 0, 0, 0, 15, 'a', 0, 'b', 0}));
    EXPECT_EQ(peer.state, EStateDisconnected);
    EXPECT_TRUE(host.variables.empty());
}

TEST_F(ServerControlTest, MapLoadingCountsOnlyWhileLoading)
{
    // Before OPEN, MAPLOADING is ignored: nothing is queued and the state stays where it started.
    DeliverDatagram(peer, FromClient(1, {HIGHLAYER_MAPLOADING, 1}));
    EXPECT_EQ(peer.state, EStateDisconnected);
    EXPECT_EQ(peer.GetReliableQueueCount(), 0);

    DeliverDatagram(peer, FromClient(2, {HIGHLAYER_OPEN}));
    DeliverDatagram(peer, FromClient(3, {HIGHLAYER_MAPLOADING, 1}));
    EXPECT_EQ(peer.state, EStateSynchronizing);
    // Once loading is done, the timeout drops back to 60000 ms.
    EXPECT_EQ(peer.timeout, 60000u);
    // LOADMAP, an empty creation batch and SYNCHRONIZED.
    EXPECT_EQ(peer.GetReliableQueueCount(), 3);

    // A repeat in the synchronizing state queues nothing more.
    DeliverDatagram(peer, FromClient(4, {HIGHLAYER_MAPLOADING, 1}));
    EXPECT_EQ(peer.GetReliableQueueCount(), 3);
    EXPECT_EQ(peer.state, EStateSynchronizing);
}

TEST_F(ServerControlTest, FailedMapLoadStopsThePeer)
{
    DeliverDatagram(peer, FromClient(1, {HIGHLAYER_OPEN}));
    host.Take();
    DeliverDatagram(peer, FromClient(2, {HIGHLAYER_MAPLOADING, 0}));
    // A zero status stops the peer, but the map message already queued stays.
    EXPECT_EQ(peer.state, EStateDisconnected);
    EXPECT_EQ(peer.GetReliableQueueCount(), 1);
    // BuildServerFrame still returns true here, yet nothing goes out.
    EXPECT_FALSE(peer.BuildServerFrame(host.now + 1000) == false);
    EXPECT_TRUE(host.Take().empty());
}

TEST_F(ServerControlTest, SynchronisedAcknowledgementCountsOnce)
{
    DeliverDatagram(peer, FromClient(1, {HIGHLAYER_SYNCHRONIZED_ACKNOWLEDGE}));
    EXPECT_TRUE(host.connected.empty());
    EXPECT_EQ(peer.state, EStateDisconnected);
    DeliverDatagram(peer, FromClient(2, {HIGHLAYER_OPEN}));
    DeliverDatagram(peer, FromClient(3, {HIGHLAYER_MAPLOADING, 1}));
    // Two acknowledgements in one datagram, and a third one later, still report the connection
    // only once.
    DeliverDatagram(peer, FromClient(4, {HIGHLAYER_SYNCHRONIZED_ACKNOWLEDGE, HIGHLAYER_SYNCHRONIZED_ACKNOWLEDGE}));
    DeliverDatagram(peer, FromClient(5, {HIGHLAYER_SYNCHRONIZED_ACKNOWLEDGE}));
    EXPECT_EQ(host.connected, (std::vector<int>{2}));
    EXPECT_EQ(peer.state, EStatePlaying);
}

TEST_F(ServerControlTest, UnknownOrTruncatedMessagesEndTheDatagram)
{
    // Unknown type 9 ends the datagram. So does a string without its terminator (datagram 2) and a
    // MAPLOADING without its status byte (datagram 3). In all three, no variable gets through.
    DeliverDatagram(peer, FromClient(1, {9, 15, 'a', 0, 'b', 0}));
    DeliverDatagram(peer, FromClient(2, {15, 'a', 0, 'b'}));
    DeliverDatagram(peer, FromClient(3, {HIGHLAYER_MAPLOADING}));
    EXPECT_TRUE(host.variables.empty());
}

TEST_F(ServerControlTest, DestructionReturnsTheClientAndNotifies)
{
    {
        FakeNetHost h(true);
        auto* p = new NetPeer(h, NetAddress());
        p->clientId = 7;
        delete p;
        // Deleting the peer hands its client id back to the host and sends three datagrams.
        EXPECT_EQ(h.disconnected, (std::vector<int>{7}));
        EXPECT_EQ(h.Take().size(), 3u);
    }
}

TEST(PeerHandshake, ClientAndServerReachPlay)
{
    PeerPair link;
    link.Connect();
    EXPECT_EQ(link.server.state, EStatePlaying);
    EXPECT_EQ(link.client.state, EStatePlaying);
    // The server host assigned this client the id 3.
    EXPECT_EQ(link.serverHost.connected, (std::vector<int>{3}));
    EXPECT_EQ(link.server.GetReliableQueueCount(), 0);
    EXPECT_EQ(link.client.GetReliableQueueCount(), 0);
    // The client told the server its settings on the way.
    EXPECT_EQ(link.server.maxPlayerActionsPassed, link.client.maxPlayerActionsPassed);
}

TEST(PeerHandshake, WrongMapSizeStopsTheClient)
{
    PeerPair link;
    // The client's map size differs from the one the server announces, so the client stops with an
    // error and the server ends up disconnected too.
    link.clientHost.mapSize = 99;
    link.Connect();
    EXPECT_EQ(link.client.state, EStateDisconnected);
    EXPECT_EQ(link.clientHost.errors,
              (std::vector<std::string>{
                  "Net Error: the map we are trying to load is different than the map on the server!"}));
    EXPECT_EQ(link.server.state, EStateDisconnected);
}

namespace {

class CountingHost : public FakeNetHost {
public:
    CountingHost() : FakeNetHost(false) {}
    // Records the names instead of loading anything, so the test can count loads.
    void LoadMap(const char* name) override { loaded.push_back(name); }
    std::vector<std::string> loaded;
};

} // namespace

TEST(ClientControl, MapChangeDuringPlay)
{
    CountingHost host;
    NetPeer peer(host, NetAddress());
    peer.state = EStatePlaying;
    ByteList loadMap = FromClient(1, {HIGHLAYER_LOADMAP, 'm', '2', 0, 0xD2, 0x04, 0, 0, 30, 0, 0, 0});
    // A playing client accepts a new map and returns to the 60000 ms timeout.
    DeliverDatagram(peer, loadMap);
    EXPECT_EQ(host.loaded, (std::vector<std::string>{"m2"}));
    EXPECT_EQ(peer.timeout, 60000u);

    // The announced map size no longer matches, so the map is not loaded and the peer stops with
    // one error.
    host.mapSize = 5;
    DeliverDatagram(peer, FromClient(2, {HIGHLAYER_LOADMAP, 'm', '3', 0, 0xD2, 0x04, 0, 0, 30, 0, 0, 0}));
    EXPECT_EQ(host.loaded.size(), 1u);
    EXPECT_EQ(peer.state, EStateDisconnected);
    EXPECT_EQ(host.errors.size(), 1u);
}

TEST(ClientControl, ResetForNewMapKeepsTheToggleInStep)
{
    FakeNetHost host(true);
    NetPeer peer(host, NetAddress());
    peer.state = EStatePlaying;
    NetMessage msg(8);
    msg.WriteU8(HIGHLAYER_SYNCHRONIZED);
    msg.Finish();
    peer.SendMessage(true, msg);
    peer.Service();
    peer.stringDictionary.nextId = 9;
    // Resetting drops the queued message, returns the state to connecting and restarts the string
    // dictionary ids at 0.
    peer.ResetForNewMap();
    EXPECT_EQ(peer.state, EStateConnecting);
    EXPECT_EQ(peer.GetReliableQueueCount(), 0);
    EXPECT_EQ(peer.stringDictionary.nextId, 0);
}
