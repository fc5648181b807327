#pragma once

#include <cstdint>
#include <vector>

#include "FakeNetHost.h"
#include "net/channel/NetPeer.h"

// A client frame message: header fields, then the raw rest.
inline std::vector<uint8_t> ClientFrame(uint8_t flags, uint32_t newest, uint16_t distance, uint8_t count,
                                        const std::vector<uint8_t>& rest, uint32_t scriptAck = 0, uint16_t ping = 40)
{
    std::vector<uint8_t> b = {NETMSG_FRAME, flags};
    PutU32(b, newest);
    PutU32(b, scriptAck);
    PutU16(b, ping);
    PutU16(b, distance);
    b.push_back(count);
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

// Hands one datagram to a peer the way the manager does; false when the
// header refused it or nothing followed it.
inline bool DeliverDatagram(NetPeer& peer, const std::vector<uint8_t>& bytes)
{
    NetMessage datagram(65537);
    Load(datagram, bytes);
    if (!peer.ReadHeader(datagram))
        return false;
    peer.ProcessMessages(datagram);
    return true;
}

// Moves the channel datagrams one host sent to the other end's peer;
// out-of-band datagrams stay in `outOfBand`.
inline int Pump(FakeNetHost& from, NetPeer& to, std::vector<std::vector<uint8_t>>* outOfBand = nullptr)
{
    int n = 0;
    for (const std::vector<uint8_t>& d : from.Take()) {
        if (d.size() >= 4 && d[0] == 0xFF && d[1] == 0xFF && d[2] == 0xFF && d[3] == 0xFF) {
            if (outOfBand)
                outOfBand->push_back(d);
            continue;
        }
        DeliverDatagram(to, d);
        ++n;
    }
    return n;
}

// A server peer and a client peer joined by an in-memory wire.
struct PeerPair {
    PeerPair() : server(serverHost, NetAddress(0x0100007F, 50000)), client(clientHost, NetAddress(0x0100007F, 3455))
    {
        server.clientId = 3;
        client.clientId = 3;
    }

    // Runs both ends' service steps and delivers until the wire is quiet.
    void Settle(int rounds = 4)
    {
        for (int i = 0; i < rounds; ++i) {
            serverHost.now += 100;
            clientHost.now += 100;
            server.Service();
            client.Service();
            Pump(serverHost, client);
            Pump(clientHost, server);
        }
    }

    // Opens the connection and walks it into play on both ends.
    void Connect()
    {
        client.state = EStateConnecting;
        NetMessage open(MAX_UDP_PACKET_SIZE);
        open.WriteU8(HIGHLAYER_OPEN);
        open.Finish();
        client.SendMessage(true, open);
        Settle(12);
    }

    FakeNetHost serverHost{true};
    FakeNetHost clientHost{false};
    NetPeer server;
    NetPeer client;
};
