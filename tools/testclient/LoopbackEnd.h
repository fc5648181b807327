#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "net/channel/NetAddress.h"

// A UDP socket on 127.0.0.1 standing in for a master, a service, a partner
// or a stranger.
class LoopbackEnd {
public:
    // Any address of 127/8 works on Linux: distinct sources for the
    // per-address limits.
    explicit LoopbackEnd(uint32_t hostOrderAddress = INADDR_LOOPBACK)
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(hostOrderAddress);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        socklen_t n = sizeof(a);
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
        address = NetAddress(htonl(hostOrderAddress), port);
    }
    ~LoopbackEnd() { close(fd); }
    LoopbackEnd(const LoopbackEnd&) = delete;
    LoopbackEnd& operator=(const LoopbackEnd&) = delete;

    NetAddress Address() const { return address; }
    int Descriptor() const { return fd; }

    void SendTo(const NetAddress& to, const std::vector<uint8_t>& bytes) const
    {
        sockaddr_in a;
        to.ToSockAddr(a);
        sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    }
    // The next datagram within the time (empty when none) and its source.
    std::vector<uint8_t> Receive(int timeoutMs, NetAddress* from = nullptr) const
    {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return {};
        uint8_t buffer[65536];
        sockaddr_in source{};
        socklen_t n = sizeof(source);
        ssize_t size = recvfrom(fd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&source), &n);
        if (from)
            *from = NetAddress::FromSockAddr(source);
        return size > 0 ? std::vector<uint8_t>(buffer, buffer + size) : std::vector<uint8_t>();
    }
    // Every datagram that arrives within the time.
    std::vector<std::vector<uint8_t>> ReceiveAll(int timeoutMs) const
    {
        std::vector<std::vector<uint8_t>> all;
        for (std::vector<uint8_t> d = Receive(timeoutMs); !d.empty(); d = Receive(timeoutMs))
            all.push_back(d);
        return all;
    }

    uint16_t port = 0;

private:
    NetAddress address;
    int fd = -1;
};
