// NAT negotiation against a fake service and partner on 127.0.0.1 (real
// UDP), and the client-message parser. Datagrams are built here from the
// layouts: magic, version, type, big-endian cookie, then the body.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <memory>
#include <string>
#include <vector>

#include "LoopbackEnd.h"
#include "net/listing/NatNegotiation.h"
#include "net/listing/ServerBrowser.h"

namespace {

using Bytes = std::vector<uint8_t>;
// The six-byte prefix that every negotiation datagram starts with; ServiceGets checks it on each
// datagram the service receives.
const Bytes kMagicBytes = {0xFD, 0xFC, 0x1E, 0x66, 0x6A, 0xB2};

// Header layout: magic at bytes 0..5, version 3 at byte 6, type at byte 7, cookie big-endian at
// bytes 8..11, then the body; for example, cookie -5 becomes FF FF FF FB.
Bytes Packet(uint8_t type, int32_t cookie, const Bytes& body = {})
{
    Bytes p = kMagicBytes;
    p.push_back(3);
    p.push_back(type);
    // The cookie is cast to uint32_t before shifting, so a negative cookie yields its
    // two's-complement bytes from most to least significant.
    for (int shift = 24; shift >= 0; shift -= 8)
        p.push_back(static_cast<uint8_t>(static_cast<uint32_t>(cookie) >> shift));
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

// CONNECT / PING body: address bytes, big-endian port, got-your-data, error.
Bytes AddressBody(const NetAddress& a, uint8_t error)
{
    // The four address bytes are copied as NetAddress holds them in memory, while the port is
    // split high byte first; the whole body is 8 bytes.
    Bytes b(4);
    std::memcpy(b.data(), &a.address, 4);
    b.push_back(static_cast<uint8_t>(a.port >> 8));
    b.push_back(static_cast<uint8_t>(a.port));
    b.push_back(0);
    b.push_back(error);
    return b;
}

// Reverses Packet's cookie encoding from bytes 8..11. It assumes at least 12 bytes, so callers
// check the size first.
int32_t CookieOf(const Bytes& p)
{
    return static_cast<int32_t>((uint32_t(p[8]) << 24) | (uint32_t(p[9]) << 16) | (uint32_t(p[10]) << 8) | p[11]);
}

// The game socket and the records of what the negotiation reported.
class RecordingLink : public NatNegotiationLink {
public:
    void SendNegotiationDatagram(const NetAddress& to, const uint8_t* data, int size) override
    {
        game.SendTo(to, Bytes(data, data + size));
    }
    void OnNegotiationProgress(int32_t cookie, int role, int state) override
    {
        progress.push_back(std::to_string(cookie) + "/" + std::to_string(role) + ":" + std::to_string(state));
    }
    void OnNegotiationDone(int32_t cookie, int role, int result, const NetAddress& remote) override
    {
        done.push_back(std::to_string(cookie) + "/" + std::to_string(role) + ":" + std::to_string(result));
        lastRemote = remote;
    }

    LoopbackEnd game;
    std::vector<std::string> progress;
    std::vector<std::string> done;
    NetAddress lastRemote;
};

class NatNegotiationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        negotiation.reset(new NatNegotiation(link, service.Address(), link.game.Address()));
    }

    // Hands whatever reached the game socket to the negotiation.
    void Deliver()
    {
        // Waits up to 100 ms for the first datagram, then 20 ms for each further one, stopping at
        // the first empty receive. Every datagram is handed over with the same now, so no
        // negotiation time passes here.
        NetAddress from;
        for (Bytes d = link.game.Receive(100, &from); !d.empty(); d = link.game.Receive(20, &from))
            negotiation->HandleDatagram(d.data(), static_cast<int>(d.size()), from, now);
    }

    // The service's next datagram, which must be of the given type.
    Bytes ServiceGets(uint8_t type)
    {
        NetAddress from;
        Bytes d = service.Receive(500, &from);
        EXPECT_GE(d.size(), 12u);
        // Returns early on a short datagram so the checks below never index past its end; the
        // EXPECT above already records the failure.
        if (d.size() < 12)
            return d;
        EXPECT_EQ(Bytes(d.begin(), d.begin() + 6), kMagicBytes);
        EXPECT_EQ(d[7], type);
        EXPECT_EQ(from, link.game.Address());
        return d;
    }

    RecordingLink link;
    LoopbackEnd service;
    LoopbackEnd partner;
    LoopbackEnd stranger;
    std::unique_ptr<NatNegotiation> negotiation;
    // Time in milliseconds, as the ten-second limit test shows with now + 10000; tests move time
    // only by passing offsets to Think.
    uint32_t now = 1000;
};

TEST_F(NatNegotiationTest, InitAckConnectAndThePartnersPingComplete)
{
    negotiation->Start(-5, ENatRoleServer, now);
    Bytes init = ServiceGets(ENatInit);
    ASSERT_GE(init.size(), 21u);
    EXPECT_EQ(CookieOf(init), -5);
    // Byte 12 is 0 for the game socket and byte 13 holds the role; the game name starts at byte
    // 21.
    EXPECT_EQ(init[12], 0); // the game socket
    EXPECT_EQ(init[13], ENatRoleServer);
    // The explicit length of 11 makes the comparison include the name's terminating zero byte.
    EXPECT_EQ(std::string(init.begin() + 21, init.end()), std::string("duskhammer\0", 11));

    service.SendTo(link.game.Address(), Packet(ENatInitAck, -5));
    Deliver();
    EXPECT_EQ(link.progress, (std::vector<std::string>{"-5/1:1"}));

    service.SendTo(link.game.Address(), Packet(ENatConnect, -5, AddressBody(partner.Address(), 0)));
    Deliver();
    EXPECT_EQ(link.progress, (std::vector<std::string>{"-5/1:1", "-5/1:2"}));
    // A connect is acknowledged to the service and starts a ping to the named partner from the
    // game socket, but nothing is reported as done yet.
    ServiceGets(ENatConnectAck);
    NetAddress from;
    Bytes ping = partner.Receive(500, &from);
    ASSERT_GE(ping.size(), 20u);
    EXPECT_EQ(ping[7], ENatPing);
    EXPECT_EQ(from, link.game.Address());
    EXPECT_TRUE(link.done.empty());

    partner.SendTo(link.game.Address(), Packet(ENatPing, -5, AddressBody(link.game.Address(), 0)));
    Deliver();
    EXPECT_EQ(link.done, (std::vector<std::string>{"-5/1:0"}));
    EXPECT_EQ(link.lastRemote, partner.Address());
    // A finished negotiation is removed, so Count falls from 1 to 0.
    EXPECT_EQ(negotiation->Count(), 0);
    // The partner hears that its ping came through.
    Bytes answer = partner.Receive(500);
    ASSERT_GE(answer.size(), 20u);
    // Offset 18 is the got-your-data byte: 12 header bytes plus 4 address bytes plus 2 port bytes;
    // 1 tells the partner its ping arrived.
    EXPECT_EQ(answer[18], 1);
}

TEST_F(NatNegotiationTest, ConnectErrorByteIsTheResult)
{
    // The cookie reuses the error value so each round runs its own negotiation, and each round
    // ends at its connect; the connect ack is still sent after a refusal.
    for (uint8_t error : {1, 2, 7}) {
        SCOPED_TRACE(int(error));
        link.done.clear();
        negotiation->Start(error, ENatRoleClient, now);
        ServiceGets(ENatInit);
        service.SendTo(link.game.Address(), Packet(ENatConnect, error, AddressBody(NetAddress(), error)));
        Deliver();
        EXPECT_EQ(link.done, (std::vector<std::string>{std::to_string(error) + "/0:" + std::to_string(error)}));
        ServiceGets(ENatConnectAck);
    }
}

TEST_F(NatNegotiationTest, NoAnswerForTenSecondsIsNoService)
{
    negotiation->Start(42, ENatRoleServer, now);
    ServiceGets(ENatInit);
    // At 400 ms nothing is resent, at 500 ms the unanswered init goes out again, and the give-up
    // with result 2 comes at exactly 10000 ms, not at 9999.
    negotiation->Think(now + 400);
    EXPECT_TRUE(service.Receive(50).empty());
    negotiation->Think(now + 500); // resent while unanswered
    ServiceGets(ENatInit);
    negotiation->Think(now + 9999);
    EXPECT_TRUE(link.done.empty());
    negotiation->Think(now + 10000);
    EXPECT_EQ(link.done, (std::vector<std::string>{"42/1:2"}));
    EXPECT_EQ(negotiation->Count(), 0);
}

TEST_F(NatNegotiationTest, WithoutAServiceTheEndComesAtTheNextThinkNotAtStart)
{
    RecordingLink quiet;
    // A default NetAddress means there is no service: Start reports nothing, and the first Think
    // ends the negotiation with result 2 even at the same time.
    NatNegotiation none(quiet, NetAddress(), quiet.game.Address());
    none.Start(9, ENatRoleServer, now);
    EXPECT_TRUE(quiet.done.empty());
    none.Think(now);
    EXPECT_EQ(quiet.done, (std::vector<std::string>{"9/1:2"}));
}

TEST_F(NatNegotiationTest, ForeignSendersAndUnknownCookiesAreIgnored)
{
    negotiation->Start(77, ENatRoleServer, now);
    ServiceGets(ENatInit);
    // A stranger cannot acknowledge, connect or end it.
    stranger.SendTo(link.game.Address(), Packet(ENatInitAck, 77));
    stranger.SendTo(link.game.Address(), Packet(ENatConnect, 77, AddressBody(stranger.Address(), 0)));
    stranger.SendTo(link.game.Address(), Packet(ENatConnect, 77, AddressBody(stranger.Address(), 1)));
    // Nor does the service speak for a cookie that is not under way.
    service.SendTo(link.game.Address(), Packet(ENatInitAck, 78));
    Deliver();
    EXPECT_TRUE(link.progress.empty());
    EXPECT_TRUE(link.done.empty());

    service.SendTo(link.game.Address(), Packet(ENatConnect, 77, AddressBody(partner.Address(), 0)));
    Deliver();
    ServiceGets(ENatConnectAck);
    // Only the named partner's ping ends the negotiation.
    stranger.SendTo(link.game.Address(), Packet(ENatPing, 77, AddressBody(link.game.Address(), 0)));
    Deliver();
    EXPECT_TRUE(link.done.empty());
    partner.SendTo(link.game.Address(), Packet(ENatPing, 77, AddressBody(link.game.Address(), 0)));
    Deliver();
    EXPECT_EQ(link.done, (std::vector<std::string>{"77/1:0"}));
}

TEST_F(NatNegotiationTest, TruncatedDatagramsChangeNothing)
{
    negotiation->Start(5, ENatRoleServer, now);
    ServiceGets(ENatInit);
    // A 5-byte connect body (8 are needed) and an 11-byte header (12 are needed) are both dropped,
    // so the negotiation stays counted.
    service.SendTo(link.game.Address(), Packet(ENatConnect, 5, {127, 0, 0, 1, 0})); // body cut short
    Bytes header = Packet(ENatInitAck, 5);
    service.SendTo(link.game.Address(), Bytes(header.begin(), header.end() - 1));
    Deliver();
    EXPECT_TRUE(link.progress.empty());
    EXPECT_TRUE(link.done.empty());
    EXPECT_EQ(negotiation->Count(), 1);
}

TEST(NatClientMessage, ParsesOnlyWholeClientMessages)
{
    // FE FD 06, then the big-endian instance key and message key, checked below as 0xA1A2A3A4 and
    // 0xB1B2B3B4.
    Bytes cookie = {0xFE, 0xFD, 0x06, 0xA1, 0xA2, 0xA3, 0xA4, 0xB1, 0xB2, 0xB3, 0xB4};
    Bytes withCookie = cookie;
    Bytes header = Packet(0, -2);
    withCookie.insert(withCookie.end(), header.begin(), header.end());
    Bytes otherPayload = cookie;
    // Twelve trailing bytes that are not a negotiation header: the message still parses, only
    // without a cookie.
    otherPayload.insert(otherPayload.end(), {'h', 'e', 'l', 'l', 'o', 0, 0, 0, 0, 0, 0, 0});

    struct Case {
        const char* name;
        Bytes bytes;
        bool parsed;
        bool hasCookie;
    } cases[] = {
        {"cookie", withCookie, true, true},
        {"keys only", cookie, true, false},
        {"other payload", otherPayload, true, false},
        {"cookie cut short", Bytes(withCookie.begin(), withCookie.end() - 1), true, false},
        {"keys cut short", Bytes(cookie.begin(), cookie.end() - 1), false, false},
        {"acknowledgement type", Bytes{0xFE, 0xFD, 0x07, 1, 2, 3, 4, 5, 6, 7, 8}, false, false},
        {"empty", Bytes{}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NatCookieMessage message;
        // Starts as true so that a parser which leaves the flag untouched fails the cases that
        // expect no cookie.
        bool hasCookie = true;
        EXPECT_EQ(ParseListingClientMessage(c.bytes.data(), static_cast<int>(c.bytes.size()), message, hasCookie),
                  c.parsed);
        if (!c.parsed)
            continue;
        EXPECT_EQ(hasCookie, c.hasCookie);
        EXPECT_EQ(message.instanceKey, 0xA1A2A3A4u);
        EXPECT_EQ(message.messageKey, 0xB1B2B3B4u);
        if (c.hasCookie) {
            EXPECT_EQ(message.cookie, -2);
        }
    }
    NatCookieMessage message;
    bool hasCookie = false;
    ASSERT_TRUE(ParseListingClientMessage(withCookie.data(), static_cast<int>(withCookie.size()), message, hasCookie));
    // The ack swaps the type byte to 07 and echoes both eight key bytes.
    EXPECT_EQ(BuildClientMessageAck(message), (Bytes{0xFE, 0xFD, 0x07, 0xA1, 0xA2, 0xA3, 0xA4, 0xB1, 0xB2, 0xB3, 0xB4}));
}

TEST(NatClientMessage, CookieRequestNamesTheServer)
{
    NetAddress server;
    uint8_t dotted[4] = {203, 0, 113, 7};
    std::memcpy(&server.address, dotted, 4);
    server.port = 3455;
    Bytes request = BuildCookieRequest(server, 0x01020304);
    // The first two bytes are the big-endian total length 21 (9 bytes plus the 12-byte header),
    // then 0x02, the address bytes, and port 3455 as 0x0D7F high byte first.
    Bytes expected = {0, 21, 0x02, 203, 0, 113, 7, 0x0D, 0x7F};
    Bytes header = Packet(0, 0x01020304);
    expected.insert(expected.end(), header.begin(), header.end());
    EXPECT_EQ(request, expected);
}

// The browsing object names the listed server by its dotted text; text that
// is no dotted address, or no master, sends nothing.
TEST(NatClientMessage, TheBrowserSendsTheCookieRequestToTheMaster)
{
    RecordingLink link;
    LoopbackEnd master;
    Bytes expected = {0, 21, 0x02, 203, 0, 113, 7, 0x0D, 0x7F};
    Bytes header = Packet(0, -5);
    expected.insert(expected.end(), header.begin(), header.end());
    struct Case {
        const char* name;
        bool withMaster;
        const char* server;
        bool sent;
    } cases[] = {
        {"dotted address", true, "203.0.113.7", true},
        {"not dotted", true, "example.invalid", false},
        {"empty text", true, "", false},
        {"no master", false, "203.0.113.7", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A default NetAddress gives the browser no master; SendCookie returns whether a datagram
        // left.
        ServerBrowser browser(link, c.withMaster ? master.Address() : NetAddress());
        EXPECT_EQ(browser.SendCookie(c.server, 3455, -5), c.sent);
        // Waits 200 ms where a datagram is expected and only 20 ms where none should come; an
        // empty vector means nothing arrived.
        EXPECT_EQ(master.Receive(c.sent ? 200 : 20), c.sent ? expected : Bytes{});
    }
}

} // namespace
