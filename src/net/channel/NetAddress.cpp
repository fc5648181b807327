/*
 * Formats and converts IPv4 endpoints. The address stays in network byte order throughout; only
 * the port is swapped, with htons and ntohs, at the sockaddr boundary.
 */
#include "net/channel/NetAddress.h"

#include <netinet/in.h>

#include <cstdio>
#include <cstring>

namespace {

void AddressBytes(uint32_t address, uint8_t out[4])
{
    // Because the value is in network order, copying its raw bytes puts the first dotted number
    // first on any host.
    std::memcpy(out, &address, 4);
}

} // namespace

String NetAddress::ToString() const
{
    uint8_t b[4];
    AddressBytes(address, b);
    char text[32];
    // The longest possible text is 21 characters, well within the buffer.
    std::snprintf(text, sizeof(text), "%d.%d.%d.%d:%d", b[0], b[1], b[2], b[3], port);
    return String(text);
}

String NetAddress::ToStringNoPort() const
{
    uint8_t b[4];
    AddressBytes(address, b);
    char text[24];
    std::snprintf(text, sizeof(text), "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    return String(text);
}

void NetAddress::ToSockAddr(sockaddr_in& out) const
{
    std::memset(&out, 0, sizeof(out));
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    // The address is stored without a swap because it is already in network order.
    out.sin_addr.s_addr = address;
}

NetAddress NetAddress::FromSockAddr(const sockaddr_in& in)
{
    return NetAddress(in.sin_addr.s_addr, ntohs(in.sin_port));
}
