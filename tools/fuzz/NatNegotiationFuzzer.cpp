// The listing master's client messages, NAT negotiation datagrams and the
// second listing service's socket, fed arbitrary bytes.
//
// Input: byte 0 picks the target.
//   0: the rest is one client message for the parser.
//   1: a run of negotiation datagrams, each [sender][time step][length][bytes]
//      (sender 0 the service, 1 a stranger, 2 the partner the last CONNECT
//      named), into negotiations started with the first cookies seen.
//   2: the rest fills a listing record (names, players, teams, custom keys)
//      whose answer is built, checked and sent by the service's socket for
//      the query datagram at the end.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/listing/NatNegotiation.h"
#include "net/listing/SecondListing.h"
#include "net/listing/SecondListingReply.h"
#include "net/listing/ServerInfo.h"
#include "script/Script.h"

namespace {

// Aborts on any sent datagram shorter than 12 bytes or not starting with the six bytes of
// kNatMagic, and on any progress state other than 1 or 2; it counts completions.
class CountingLink : public NatNegotiationLink {
public:
    void SendNegotiationDatagram(const NetAddress&, const uint8_t* data, int size) override
    {
        if (size < 12 || std::memcmp(data, kNatMagic, 6) != 0)
            std::abort();
    }
    void OnNegotiationProgress(int32_t, int, int state) override
    {
        if (state != 1 && state != 2)
            std::abort();
    }
    void OnNegotiationDone(int32_t, int, int, const NetAddress&) override { ++done; }
    int done = 0;
};

// Once the end is reached, Byte returns 0 without advancing, so pos never passes size and Empty
// stays true. Text and Bytes read a length byte and clip it to what remains: a length of 200 with
// two bytes left yields two bytes.
class Reader {
public:
    Reader(const uint8_t* d, size_t n) : data(d), size(n) {}
    bool Empty() const { return pos >= size; }
    uint8_t Byte() { return pos < size ? data[pos++] : 0; }
    std::string Text()
    {
        size_t n = Byte();
        if (n > size - pos)
            n = size - pos;
        std::string t(reinterpret_cast<const char*>(data + pos), n);
        pos += n;
        return t;
    }
    std::vector<uint8_t> Bytes()
    {
        size_t n = Byte();
        if (n > size - pos)
            n = size - pos;
        std::vector<uint8_t> b(data + pos, data + pos + n);
        pos += n;
        return b;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};

void FuzzClientMessage(const uint8_t* data, size_t size)
{
    NatCookieMessage message;
    bool hasCookie = false;
    if (!ParseListingClientMessage(data, static_cast<int>(size), message, hasCookie))
        return;
    // A message that parses must come from at least 11 bytes, and its ack must be exactly 11
    // bytes.
    if (size < 11 || BuildClientMessageAck(message).size() != 11)
        std::abort();
}

void FuzzNegotiation(const uint8_t* data, size_t size)
{
    CountingLink link;
    const NetAddress service(htonl(0x0A000001), 27901);
    const NetAddress stranger(htonl(0x0A000002), 27901);
    NetAddress partner;
    NatNegotiation negotiation(link, service, NetAddress(htonl(INADDR_LOOPBACK), 3455));
    // Time starts at 1000, and each datagram moves it on by its step byte times 40 ms, up to 10200
    // ms.
    uint32_t now = 1000;
    int started = 0;
    Reader in(data, size);
    while (!in.Empty()) {
        uint8_t sender = in.Byte();
        now += in.Byte() * 40u;
        std::vector<uint8_t> d = in.Bytes();
        // The first four datagrams of at least 12 bytes each start a negotiation, with the cookie
        // read big-endian from bytes 8 to 11 and the second argument alternating 0, 1, 0, 1.
        if (d.size() >= 12 && started < 4) {
            int32_t cookie = static_cast<int32_t>((uint32_t(d[8]) << 24) | (uint32_t(d[9]) << 16) |
                                                  (uint32_t(d[10]) << 8) | d[11]);
            negotiation.Start(cookie, started & 1, now);
            ++started;
        }
        // A CONNECT datagram of at least 18 bytes names the partner: bytes 12 to 15 are copied as
        // the address unchanged, and bytes 16 to 17 form the port, high byte first. Until then the
        // partner is a default address.
        if (d.size() >= 18 && d[7] == ENatConnect) {
            std::memcpy(&partner.address, d.data() + 12, 4);
            partner.port = static_cast<uint16_t>((d[16] << 8) | d[17]);
        }
        const NetAddress& from = sender % 3 == 0 ? service : (sender % 3 == 1 ? stranger : partner);
        negotiation.HandleDatagram(d.data(), static_cast<int>(d.size()), from, now);
        negotiation.Think(now);
    }
    // Once the timeout has passed, every negotiation must be gone, and completions cannot
    // outnumber starts.
    negotiation.Think(now + NatNegotiation::kTimeoutMs);
    if (negotiation.Count() != 0 || link.done > started)
        std::abort();
}

// A free loopback port above 123 for the query socket.
uint16_t FreeQueryPort()
{
    // Binding to port 0 on loopback lets the system pick a port, which is read back and released.
    // The loop repeats until the port exceeds the offset, so the port handed to Start stays
    // positive.
    for (;;) {
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        socklen_t n = sizeof(a);
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        close(fd);
        if (ntohs(a.sin_port) > SecondListing::kPortOffset)
            return ntohs(a.sin_port);
    }
}

// Walks the answer as a browser does; false when it is not well formed.
bool WellFormed(const std::vector<uint8_t>& b)
{
    // The reply must begin with "EYE1" and fit the maximum size.
    if (b.size() < 4 || b.size() > static_cast<size_t>(kSecondListingMaxReply) || std::memcmp(b.data(), "EYE1", 4) != 0)
        return false;
    size_t pos = 4;
    auto text = [&](bool& empty) {
        // Each text field is a length byte that counts itself: 0 is invalid, 1 is empty, and 3
        // covers two characters. The field must end within the reply.
        if (pos >= b.size() || b[pos] == 0 || pos + b[pos] > b.size())
            return false;
        empty = b[pos] == 1;
        pos += b[pos];
        return true;
    };
    bool empty = false;
    // Nine fixed fields come first, then key and value pairs up to an empty key, then records,
    // each a flag byte whose set bits among the six lowest each require one field.
    for (int i = 0; i < 9; ++i) {
        if (!text(empty))
            return false;
    }
    for (;;) {
        if (!text(empty))
            return false;
        if (empty)
            break;
        if (!text(empty))
            return false;
    }
    while (pos < b.size()) {
        uint8_t flags = b[pos++];
        for (int bit = 1; bit <= 32; bit <<= 1) {
            if ((flags & bit) && !text(empty))
                return false;
        }
    }
    return true;
}

void FuzzListing(const uint8_t* data, size_t size)
{
    // Scripts are set up once for every input; the game mode written below needs them.
    static bool scripts = gScript.Init();
    if (!scripts)
        std::abort();
    Reader in(data, size);
    ServerInfo info;
    info.serverName = String(in.Text().c_str());
    info.mapName = String(in.Text().c_str());
    info.password = String(in.Text().c_str());
    // A signed byte times 1000003 yields large and negative counts, for example -1 becomes
    // -1000003.
    info.maxPlayers = static_cast<int8_t>(in.Byte()) * 1000003;
    uint8_t players = in.Byte();
    for (int i = 0; i < 16; ++i) {
        // Bit i % 8 decides each of the 16 passes, so each bit covers two passes. Slots come from
        // (i * 7 + byte) % 16 and can repeat, in which case a later player overwrites an earlier
        // one.
        if (!(players & (1u << (i % 8))) || in.Empty())
            continue;
        ListingPlayer& p = info.players[(i * 7 + in.Byte()) % 16];
        p.inUse = true;
        p.name = String(in.Text().c_str());
        p.team = static_cast<int8_t>(in.Byte());
        p.score = static_cast<int32_t>(in.Byte()) << 24;
        info.teams[in.Byte() % 16].inUse = true;
    }
    int customs = in.Byte() % 64;
    for (int i = 0; i < customs && !in.Empty(); ++i)
        info.customVariables.Push(ListingVariable{uint32_t(103 + i), String(in.Text().c_str()), true,
                                                  String(in.Text().c_str()), 0});
    gScript.DoString("MPCfg = { GameMode = %s }", (in.Byte() & 1) ? "'Capture The Flag'" : "nil");
    // The reply built from this record must pass the browser-style walk above.
    if (!WellFormed(BuildSecondListingReply(info, 3455, CollectSecondListingRules(info, "Linux"))))
        std::abort();

    // The port is chosen once; Start takes it minus the offset, and an input returns early if the
    // socket does not start.
    static uint16_t queryPort = FreeQueryPort();
    SecondListing listing(info, "Linux");
    if (!listing.Start(static_cast<uint16_t>(queryPort - SecondListing::kPortOffset), false, htonl(INADDR_LOOPBACK),
                       NetAddress(), 1000))
        return;
    std::vector<uint8_t> query = in.Bytes();
    // The reply goes to the discard port of loopback: nothing listens there.
    listing.HandleDatagram(query.data(), static_cast<int>(query.size()), NetAddress(htonl(INADDR_LOOPBACK), 9), 1000);
    listing.Check(1000);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Byte 0 is taken modulo 3, so every value picks one of the three targets.
    switch (data[0] % 3) {
    case 0:
        FuzzClientMessage(data + 1, size - 1);
        break;
    case 1:
        FuzzNegotiation(data + 1, size - 1);
        break;
    default:
        FuzzListing(data + 1, size - 1);
        break;
    }
    return 0;
}
