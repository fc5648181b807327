// Datagram layouts: see NatNegotiation.h.
#include "net/listing/NatNegotiation.h"

#include <algorithm>
#include <cstring>

#include "net/listing/ListingGameName.h"

namespace {

// Three bytes FE FD 06, then two 4-byte keys: the negotiation payload starts at offset 3 + 4 + 4 =
// 11.
constexpr int kClientMessageHeader = 11; // FE FD 06, instance key, message key
// Partner IPv4 (4), port (2), got-your-data (1), error (1); a CONNECT shorter than this is
// ignored, since the error is read at body[7].
constexpr int kPingBodySize = 8;         // address, port, got-your-data, error

// Big-endian read of four bytes; for example 01 02 03 04 gives 0x01020304. The caller must have
// checked that four bytes are readable.
uint32_t ReadBig32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Most significant byte first, so 0x0A0B0C0D is appended as 0A 0B 0C 0D.
void PutBig32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void PutBig16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// The address as the 4 bytes of its dotted form.
void PutAddress(std::vector<uint8_t>& out, const NetAddress& a)
{
    // The address bytes are copied as they lie in memory, with no byte swap; only the port below
    // is written big-endian.
    uint8_t b[4];
    std::memcpy(b, &a.address, 4);
    out.insert(out.end(), b, b + 4);
    PutBig16(out, a.port);
}

// Reverse of PutAddress: reads six bytes, four of address and two of big-endian port.
NetAddress ReadAddress(const uint8_t* p)
{
    NetAddress a;
    std::memcpy(&a.address, p, 4);
    a.port = static_cast<uint16_t>((p[4] << 8) | p[5]);
    return a;
}

// Always 12 bytes (6 magic, version, type, 4 cookie), which matches kNatHeaderSize.
std::vector<uint8_t> Header(uint8_t type, int32_t cookie)
{
    std::vector<uint8_t> out(kNatMagic, kNatMagic + 6);
    out.push_back(kNatVersion);
    out.push_back(type);
    PutBig32(out, static_cast<uint32_t>(cookie));
    return out;
}

} // namespace

// Only the six magic bytes are checked; the version byte is not compared.
bool IsNatNegotiationDatagram(const uint8_t* data, int size)
{
    return size >= 6 && std::memcmp(data, kNatMagic, 6) == 0;
}

bool ParseListingClientMessage(const uint8_t* data, int size, NatCookieMessage& out, bool& hasCookie)
{
    if (size < kClientMessageHeader || data[0] != 0xFE || data[1] != 0xFD || data[2] != 0x06)
        return false;
    out.instanceKey = ReadBig32(data + 3);
    out.messageKey = ReadBig32(data + 7);
    const uint8_t* payload = data + kClientMessageHeader;
    int payloadSize = size - kClientMessageHeader;
    // A cookie needs a full 12-byte header after the 11-byte prefix, so the whole message must be
    // 23 bytes or more.
    hasCookie = payloadSize >= kNatHeaderSize && IsNatNegotiationDatagram(payload, payloadSize);
    // The cookie sits at payload offset 8. Without a header it is 0, and 0 is also a valid cookie,
    // so callers must test hasCookie.
    out.cookie = hasCookie ? static_cast<int32_t>(ReadBig32(payload + 8)) : 0;
    return true;
}

std::vector<uint8_t> BuildClientMessageAck(const NatCookieMessage& message)
{
    std::vector<uint8_t> out = {0xFE, 0xFD, 0x07};
    PutBig32(out, message.instanceKey);
    PutBig32(out, message.messageKey);
    return out;
}

// The first two bytes are placeholders for the length. They are filled in once the size is known:
// 3 + 6 + 12 = 21 bytes, so 00 15.
std::vector<uint8_t> BuildCookieRequest(const NetAddress& server, int32_t cookie)
{
    std::vector<uint8_t> out = {0, 0, 0x02};
    PutAddress(out, server);
    std::vector<uint8_t> header = Header(ENatInit, cookie);
    out.insert(out.end(), header.begin(), header.end());
    out[0] = static_cast<uint8_t>(out.size() >> 8);
    out[1] = static_cast<uint8_t>(out.size());
    return out;
}

NatNegotiation::NatNegotiation(NatNegotiationLink& link_, const NetAddress& service_, const NetAddress& localAddress_)
    : link(link_), service(service_), localAddress(localAddress_)
{
}

// Finished sessions that are still waiting for RemoveFinished are skipped, so their cookie can be
// started again.
NatNegotiation::Session* NatNegotiation::Find(int32_t cookie)
{
    for (Session& s : running) {
        if (s.cookie == cookie && s.stage != EStageDone)
            return &s;
    }
    return nullptr;
}

bool NatNegotiation::Start(int32_t cookie, int role, uint32_t now)
{
    if (Find(cookie))
        return false;
    // Only sessions still under way count against kMaxRunning; finished ones waiting for removal
    // do not.
    auto underWay = std::count_if(running.begin(), running.end(), [](const Session& s) { return s.stage != EStageDone; });
    if (underWay >= kMaxRunning)
        return false;
    Session s{cookie, role, EStageInit, now, now, NetAddress(), false};
    running.push_back(s);
    // With no service the session is only stored; the next Think finishes it with ENatNoService.
    if (service.address != 0)
        SendInit(s);
    return true;
}

void NatNegotiation::SendInit(const Session& s)
{
    std::vector<uint8_t> out = Header(ENatInit, s.cookie);
    out.push_back(0); // the game socket
    out.push_back(static_cast<uint8_t>(s.role));
    out.push_back(1);
    PutAddress(out, localAddress);
    // The game name is sent with its terminating zero byte (strlen + 1).
    out.insert(out.end(), kListingGameName, kListingGameName + std::strlen(kListingGameName) + 1);
    link.SendNegotiationDatagram(service, out.data(), static_cast<int>(out.size()));
}

void NatNegotiation::SendConnectAck(const Session& s)
{
    std::vector<uint8_t> out = Header(ENatConnectAck, s.cookie);
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(s.role));
    out.push_back(1);
    PutAddress(out, localAddress);
    link.SendNegotiationDatagram(service, out.data(), static_cast<int>(out.size()));
}

// Goes to the partner, not the service. The got-your-data byte tells the partner that its own ping
// arrived.
void NatNegotiation::SendPing(const Session& s)
{
    std::vector<uint8_t> out = Header(ENatPing, s.cookie);
    PutAddress(out, s.partner);
    out.push_back(s.gotPartnerPing ? 1 : 0);
    out.push_back(0);
    link.SendNegotiationDatagram(s.partner, out.data(), static_cast<int>(out.size()));
}

// The session is only marked done and stays in the vector until RemoveFinished, so positions held
// by the callers stay valid.
void NatNegotiation::Finish(Session& s, int result, const NetAddress& remote)
{
    s.stage = EStageDone;
    if (!detached)
        link.OnNegotiationDone(s.cookie, s.role, result, remote);
}

void NatNegotiation::RemoveFinished()
{
    running.erase(std::remove_if(running.begin(), running.end(), [](const Session& s) { return s.stage == EStageDone; }),
                  running.end());
}

void NatNegotiation::HandleDatagram(const uint8_t* data, int size, const NetAddress& from, uint32_t now)
{
    if (size < kNatHeaderSize || !IsNatNegotiationDatagram(data, size))
        return;
    // The type is at offset 7 and the cookie at 8, as written by Header.
    uint8_t type = data[7];
    int32_t cookie = static_cast<int32_t>(ReadBig32(data + 8));
    const uint8_t* body = data + kNatHeaderSize;
    int bodySize = size - kNatHeaderSize;
    // The hooks may start another negotiation: work on a copy of the
    // session and store it back by cookie.
    Session* found = Find(cookie);
    if (!found)
        return;
    Session s = *found;
    bool fromService = service.address != 0 && from == service;

    // INIT_ACK counts only in the Init stage; a repeated one is ignored. The WaitConnect stage it
    // moves to is never resent by Think and ends only at the time-out or a CONNECT.
    if (type == ENatInitAck && fromService) {
        if (s.stage != EStageInit)
            return;
        s.stage = EStageWaitConnect;
        *found = s;
        if (!detached)
            link.OnNegotiationProgress(cookie, s.role, 1);
    } else if (type == ENatConnect && fromService && bodySize >= kPingBodySize) {
        // Already pinging: the partner is kept, and only the acknowledgement is repeated.
        if (s.stage == EStagePing) {
            SendConnectAck(s); // the service did not see the first one
            return;
        }
        SendConnectAck(s);
        // A non-zero error byte becomes the result, for example 1 for ENatPartnerMissing.
        uint8_t error = body[7];
        if (error != 0) {
            Finish(*found, error, NetAddress());
            RemoveFinished();
            return;
        }
        s.partner = ReadAddress(body);
        s.stage = EStagePing;
        // Marks the ping sent just below as the last send, so Think waits kResendMs before
        // repeating it.
        s.lastSent = now;
        *found = s;
        if (detached)
            return;
        link.OnNegotiationProgress(cookie, s.role, 2);
        if (detached)
            return;
        // The progress hook may have started a session and so moved the vector; the session is
        // looked up again instead of using found.
        if (Session* again = Find(cookie))
            SendPing(*again);
    } else if (type == ENatPing && s.stage == EStagePing && from == s.partner) {
        s.gotPartnerPing = true;
        // Sent before finishing, with got-your-data now 1, so the partner also learns that contact
        // works.
        SendPing(s); // tells the partner its ping came through
        *found = s;
        Finish(*found, ENatSuccess, s.partner);
        RemoveFinished();
    }
}

void NatNegotiation::Think(uint32_t now)
{
    // Indexes, not iterators: a hook may start a negotiation.
    for (size_t i = 0; i < running.size() && !detached; ++i) {
        if (running[i].stage == EStageDone)
            continue;
        Session s = running[i];
        // Unsigned differences survive clock wrap. Any stage that has run 10000 ms ends with
        // ENatNoService, even one that reached the service.
        if (service.address == 0 || now - s.started >= kTimeoutMs) {
            Finish(running[i], ENatNoService, NetAddress());
            continue;
        }
        // Resends are spaced at least 500 ms apart per session.
        if (now - s.lastSent < kResendMs)
            continue;
        running[i].lastSent = now;
        // WaitConnect has nothing to resend; it waits for the service's CONNECT or the time-out.
        if (s.stage == EStageInit)
            SendInit(s);
        else if (s.stage == EStagePing)
            SendPing(s);
    }
    // Runs even when the loop stopped early because the object was detached.
    RemoveFinished();
}
