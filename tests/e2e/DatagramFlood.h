#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "net/channel/NetAddress.h"

// One datagram sent over and over at a steady rate, on a thread of its own
// until destroyed: each goes out from one of the sockets (one port each)
// with the next source address of the list as its source (forged with
// IP_PKTINFO, which loopback takes for any 127/8 address), so sockets x
// addresses sources take turns. With one source address the sockets are
// bound to it; with more, to any address.
class DatagramFlood {
public:
    using Clock = std::chrono::steady_clock;

    DatagramFlood(const NetAddress& server, std::vector<uint8_t> datagram_, int ports,
                  std::vector<uint32_t> addresses, int perSecond)
        : datagram(std::move(datagram_)), sources(std::move(addresses))
    {
        for (int i = 0; i < ports; ++i) {
            int fd = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = sources.size() == 1 ? sources[0] : htonl(INADDR_ANY);
            if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0)
                sockets.push_back(fd);
            else if (fd >= 0)
                close(fd);
        }
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = server.address;
        target.sin_port = htons(server.port);
        sender = std::thread([this, perSecond] { Run(perSecond); });
    }
    ~DatagramFlood()
    {
        stop = true;
        sender.join();
        for (int fd : sockets)
            close(fd);
    }
    DatagramFlood(const DatagramFlood&) = delete;
    DatagramFlood& operator=(const DatagramFlood&) = delete;

    bool Ready() const { return !sockets.empty(); }
    long Sent() const { return sent; }
    // Datagrams sent a second since the start.
    double Rate() const
    {
        double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        return seconds > 0.0 ? static_cast<double>(sent) / seconds : 0.0;
    }

private:
    void Run(int perSecond)
    {
        size_t next = 0;
        long ticks = 0;
        Clock::time_point tick = started;
        while (!stop && !sockets.empty()) {
            ++ticks;
            for (; static_cast<long>(next) < perSecond * ticks / 100; ++next) {
                int fd = sockets[next % sockets.size()];
                uint32_t source = sources[(next / sockets.size()) % sources.size()];
                iovec part{datagram.data(), datagram.size()};
                alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
                msghdr header{};
                header.msg_name = &target;
                header.msg_namelen = sizeof(target);
                header.msg_iov = &part;
                header.msg_iovlen = 1;
                header.msg_control = control;
                header.msg_controllen = sizeof(control);
                cmsghdr* c = CMSG_FIRSTHDR(&header);
                c->cmsg_level = IPPROTO_IP;
                c->cmsg_type = IP_PKTINFO;
                c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
                in_pktinfo info{};
                info.ipi_spec_dst.s_addr = source;
                std::memcpy(CMSG_DATA(c), &info, sizeof(info));
                if (sendmsg(fd, &header, 0) == static_cast<ssize_t>(datagram.size()))
                    ++sent;
            }
            tick += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(tick);
        }
    }

    std::vector<uint8_t> datagram;
    std::vector<uint32_t> sources;
    std::vector<int> sockets;
    sockaddr_in target{};
    Clock::time_point started = Clock::now();
    std::atomic<bool> stop{false};
    std::atomic<long> sent{0};
    std::thread sender;
};
