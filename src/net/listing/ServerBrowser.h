#pragma once

#include <cstdint>

#include "net/channel/NetAddress.h"

class NatNegotiationLink;

// A connecting client's road to a listed server behind a NAT router: the
// cookie goes to the listing master in a cookie request (layout in
// NatNegotiation.h), and the master forwards it to that server's reporting.
class ServerBrowser {
public:
    // A master of address 0 is none: cookies go nowhere.
    ServerBrowser(NatNegotiationLink& link, const NetAddress& master);
    virtual ~ServerBrowser() = default;

    // The listed server by its public address as dotted text and its public
    // port. False when the text is no dotted IPv4 address or no master is set.
    bool SendCookie(const char* addressText, uint16_t port, int32_t cookie);

private:
    NatNegotiationLink& link;
    NetAddress master;
};
