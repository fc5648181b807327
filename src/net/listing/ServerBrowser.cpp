// Sends the cookie request of NatNegotiation.h: length (2), 02, server IPv4
// (4), server port (2), then the negotiation header with the cookie.
#include "net/listing/ServerBrowser.h"

#include <arpa/inet.h>

#include <vector>

#include "net/listing/NatNegotiation.h"

ServerBrowser::ServerBrowser(NatNegotiationLink& link_, const NetAddress& master_) : link(link_), master(master_) {}

bool ServerBrowser::SendCookie(const char* addressText, uint16_t port, int32_t cookie)
{
    in_addr server{};
    if (master.address == 0 || !addressText || inet_pton(AF_INET, addressText, &server) != 1)
        return false;
    std::vector<uint8_t> request = BuildCookieRequest(NetAddress(server.s_addr, port), cookie);
    link.SendNegotiationDatagram(master, request.data(), static_cast<int>(request.size()));
    return true;
}
