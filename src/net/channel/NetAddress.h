#pragma once

#include <cstdint>

#include "core/String.h"

struct sockaddr_in;

// One remote end of the UDP socket: IPv4 address as delivered by the socket
// layer (network byte order, first byte in memory is the first number of
// the dotted form) and the port in host byte order.
class NetAddress {
public:
    NetAddress() = default;
    NetAddress(uint32_t address_, uint16_t port_) : address(address_), port(port_) {}

    bool operator==(const NetAddress& other) const { return address == other.address && port == other.port; }
    bool operator!=(const NetAddress& other) const { return !(*this == other); }

    String ToString() const;
    String ToStringNoPort() const;
    void ToSockAddr(sockaddr_in& out) const;
    static NetAddress FromSockAddr(const sockaddr_in& in);

    uint32_t address = 0;
    uint16_t port = 0;
};
