#pragma once

// The kernel's account of a UDP socket bound to 127.0.0.1:port, read from
// /proc/net/udp. Each row there holds, separated by blanks:
//   sl  local_address  rem_address  st  tx_queue:rx_queue  tr:tm->when
//   retrnsmt  uid  timeout  inode  ref  pointer  drops
// with addresses as "AAAAAAAA:PPPP" in hex, the address printed as the host
// holds the 32-bit value, and the queues in hex bytes.

#include <arpa/inet.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The row's fields, or none when no such socket is listed.
inline std::vector<std::string> LoopbackUdpRow(int port)
{
    char local[32];
    std::snprintf(local, sizeof(local), "%08X:%04X", htonl(INADDR_LOOPBACK), port);
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::vector<std::string> row;
        for (std::string field; fields >> field;)
            row.push_back(field);
        if (row.size() >= 13 && row[1] == local)
            return row;
    }
    return {};
}

// Datagrams the kernel dropped at the socket (receive queue full), or -1.
inline long KernelDrops(int port)
{
    const std::vector<std::string> row = LoopbackUdpRow(port);
    return row.empty() ? -1 : std::stol(row.back());
}

// Bytes waiting in the socket's receive queue, or -1.
inline long ReceiveQueue(int port)
{
    const std::vector<std::string> row = LoopbackUdpRow(port);
    return row.empty() ? -1 : std::stol(row[4].substr(row[4].find(':') + 1), nullptr, 16);
}
