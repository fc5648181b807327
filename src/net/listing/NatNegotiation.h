#pragma once

#include <cstdint>
#include <vector>

#include "net/channel/NetAddress.h"

// Datagrams of a NAT negotiation and of the cookie hand-over; every integer
// is big-endian, addresses are the 4 bytes of the dotted form in order.
//
// Negotiation datagram (game socket <-> negotiation service / partner):
//   0   6  magic FD FC 1E 66 6A B2
//   6   1  version (3 sent, any accepted)
//   7   1  type: 0 INIT, 1 INIT_ACK, 5 CONNECT, 6 CONNECT_ACK, 7 PING
//   8   4  cookie
//   INIT / CONNECT_ACK (12..): port type (0: the game socket), client index
//        (the role: 0 connecting client, 1 listed server), use-game-port (1),
//        local IPv4 (4), local port (2); INIT adds the game name and a 0 byte.
//   CONNECT / PING (12..): partner IPv4 (4), partner port (2), got-your-data
//        (1), error (1: 0 none, 1 the partner never registered, 2 the
//        service saw no INIT in time). INIT_ACK needs nothing past the cookie.
//
// Client message (listing master -> game socket), acknowledged to the master:
//   FE FD 06, instance key (4), message key (4), then the negotiation
//   header above (magic, version, type, cookie): 23 bytes at least.
//   Acknowledgement: FE FD 07, instance key (4), message key (4).
//
// Cookie request (connecting client -> listing master), the master forwards
// the cookie to the listed server as a client message:
//   length of the whole datagram (2), 02, server IPv4 (4), server port (2),
//   then the negotiation header (magic, version, type 0, cookie).

constexpr int kNatHeaderSize = 12;
constexpr uint8_t kNatMagic[6] = {0xFD, 0xFC, 0x1E, 0x66, 0x6A, 0xB2};
constexpr uint8_t kNatVersion = 3;

enum NatPacketType : uint8_t {
    ENatInit = 0,
    ENatInitAck = 1,
    ENatConnect = 5,
    ENatConnectAck = 6,
    ENatPing = 7,
};

enum NatRole : uint8_t {
    ENatRoleClient = 0,
    ENatRoleServer = 1,
};

// Results handed to the completion hook.
enum NatResult {
    ENatSuccess = 0,
    ENatPartnerMissing = 1,
    ENatNoService = 2,
};

// A cookie the listing master forwards in a client message.
struct NatCookieMessage {
    uint32_t instanceKey = 0;
    uint32_t messageKey = 0;
    int32_t cookie = 0;
};

bool IsNatNegotiationDatagram(const uint8_t* data, int size);
// True for a client message (FE FD 06 with both keys); `cookie` tells whether
// it carries a negotiation header and so a cookie.
bool ParseListingClientMessage(const uint8_t* data, int size, NatCookieMessage& out, bool& hasCookie);
std::vector<uint8_t> BuildClientMessageAck(const NatCookieMessage& message);
std::vector<uint8_t> BuildCookieRequest(const NetAddress& server, int32_t cookie);

// What a negotiation needs of its surroundings: the game socket and the
// ends of progress and completion.
class NatNegotiationLink {
public:
    virtual ~NatNegotiationLink() = default;
    virtual void SendNegotiationDatagram(const NetAddress& to, const uint8_t* data, int size) = 0;
    // 1: the service acknowledged the request; 2: direct contact with the
    // partner started.
    virtual void OnNegotiationProgress(int32_t cookie, int role, int state) = 0;
    // `remote` is the partner's reachable address on success.
    virtual void OnNegotiationDone(int32_t cookie, int role, int result, const NetAddress& remote) = 0;
};

// The negotiations under way on one game socket. Datagrams are taken only
// from the configured service and, once the service named it, the partner.
class NatNegotiation {
public:
    static constexpr uint32_t kTimeoutMs = 10000;
    static constexpr uint32_t kResendMs = 500;
    // Each negotiation sends on its own for seconds: a flood of cookies must
    // not turn the server into a packet source.
    static constexpr int kMaxRunning = 16;

    // A service address of 0 means none is configured: every negotiation
    // ends with ENatNoService at the next Think.
    NatNegotiation(NatNegotiationLink& link, const NetAddress& service, const NetAddress& localAddress);

    // Starts one negotiation; the hooks are called only from Think and
    // HandleDatagram. A cookie already under way is not started twice; false
    // when it was not started (already under way, or kMaxRunning are).
    bool Start(int32_t cookie, int role, uint32_t now);
    // A datagram that begins with the magic; foreign senders are ignored.
    void HandleDatagram(const uint8_t* data, int size, const NetAddress& from, uint32_t now);
    // Resends and time-outs.
    void Think(uint32_t now);
    int Count() const { return static_cast<int>(running.size()); }
    // The owner let this object go from inside one of its hooks: it sends
    // and reports nothing more and returns as soon as it can.
    void Detach() { detached = true; }

private:
    enum Stage { EStageInit, EStageWaitConnect, EStagePing, EStageDone };
    struct Session {
        int32_t cookie;
        int role;
        Stage stage;
        uint32_t started;
        uint32_t lastSent;
        NetAddress partner;
        bool gotPartnerPing;
    };

    void SendInit(const Session& s);
    void SendConnectAck(const Session& s);
    void SendPing(const Session& s);
    void Finish(Session& s, int result, const NetAddress& remote);
    Session* Find(int32_t cookie);
    void RemoveFinished();

    NatNegotiationLink& link;
    NetAddress service;
    NetAddress localAddress;
    std::vector<Session> running;
    bool detached = false;
};

// A server of the listing master's list, as the connecting client knows it.
struct ListedServerEntry {
    NetAddress publicAddress;
    // Behind a NAT router: the private address below is its own.
    bool hasPrivateAddress = false;
    bool acceptsDirectConnections = false;
    NetAddress privateAddress;
};
