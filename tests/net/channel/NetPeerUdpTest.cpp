/*
 * Runs a server NetPeer and a client NetPeer against each other over real loopback UDP sockets.
 * Each host drops about a fifth of what it sends, driven by its own seeded generator. Both hosts
 * read one clock that the test advances. Each step sends queued traffic through Service and then
 * drains each socket into its peer, which reads the header and only then processes the messages.
 * The test checks that 300 reliable messages arrive each way, complete and in order, and that the
 * measured loss lies between 10% and 30%.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/channel/NetMessage.h"
#include "net/channel/NetPeer.h"
#include "net/channel/NetPeerHost.h"

namespace {

// A peer's surroundings over a real UDP socket on 127.0.0.1 with a clock the
// test moves; a seeded generator drops a share of the datagrams sent.
class UdpHost : public NetPeerHost {
public:
    // Port 0 lets the system pick a free port. getsockname reads the chosen port back into local
    // so the other peer can be aimed at it.
    UdpHost(bool server_, uint32_t seed, int dropPercent_) : server(server_), random(seed), dropPercent(dropPercent_)
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        socklen_t len = sizeof(addr);
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        local = NetAddress::FromSockAddr(addr);
    }
    ~UdpHost() override { close(fd); }

    // The clock pointer must be set before the first peer call.
    uint32_t GetTime() override { return *clock; }
    bool IsServer() const override { return server; }
    bool SendDatagram(const NetAddress& to, const NetMessage& msg) override
    {
        // A linear congruential step with different seeds gives the two directions different loss
        // patterns. With dropPercent 20, values 0..19 of the high bits mod 100 are dropped.
        random = random * 1103515245u + 12345u;
        if ((random >> 16) % 100 < static_cast<uint32_t>(dropPercent))
            return true; // lost on the way
        sockaddr_in addr;
        to.ToSockAddr(addr);
        return sendto(fd, msg.GetData(), msg.GetSize(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) ==
               msg.GetSize();
    }
    void InterpretVariable(int, const char* name, const char* value) override
    {
        received.push_back(std::string(name) + "=" + value);
    }

    // Hands every waiting datagram to the peer.
    void Receive(NetPeer& peer)
    {
        // The buffer is larger than any UDP datagram, so recvfrom never cuts one short.
        NetMessage datagram(65537);
        for (;;) {
            sockaddr_in from;
            socklen_t len = sizeof(from);
            ssize_t n = recvfrom(fd, datagram.GetData(), datagram.GetCapacity(), MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&from), &len);
            // MSG_DONTWAIT makes recvfrom fail once the socket is empty, which ends the drain.
            if (n < 0)
                return;
            if (!(NetAddress::FromSockAddr(from) == peer.GetAddress()))
                continue;
            // SetReceived marks the n bytes just read as the message size.
            datagram.SetReceived(static_cast<int>(n));
            // ProcessMessages runs only when the header accepts the datagram, as the manager does.
            if (peer.ReadHeader(datagram))
                peer.ProcessMessages(datagram);
        }
    }

    bool server;
    uint32_t random;
    int dropPercent;
    int fd;
    NetAddress local;
    uint32_t* clock = nullptr;
    std::vector<std::string> received;
};

void QueueNumbered(NetPeer& peer, const char* name, int i)
{
    NetMessage msg(MAX_UDP_PACKET_SIZE);
    msg.WriteU8(NETMSG_VARIABLE);
    msg.WriteString(name);
    // Each message is the variable name=i, so the receiver's list shows order and gaps.
    msg.WriteString(std::to_string(i).c_str());
    msg.Finish();
    ASSERT_TRUE(peer.SendMessage(true, msg));
}

} // namespace

TEST(NetPeerUdp, ReliableMessagesSurviveTwentyPercentLoss)
{
    uint32_t now = 1000;
    UdpHost serverHost(true, 12345, 20);
    UdpHost clientHost(false, 67890, 20);
    // Both hosts share the one clock, so time moves the same for both peers.
    serverHost.clock = &now;
    clientHost.clock = &now;
    NetPeer server(serverHost, clientHost.local);
    NetPeer client(clientHost, serverHost.local);

    const int kMessages = 300;
    int queued = 0;
    for (int step = 0; step < 20000; ++step) {
        now += 37;
        // A few new messages each way per step, with unreliable traffic
        // beside them as in play.
        for (int k = 0; k < 3 && queued < kMessages; ++k, ++queued) {
            QueueNumbered(server, "s", queued);
            QueueNumbered(client, "c", queued);
        }
        // These empty variables arrive as "=". The prefix filter below keeps them out of the
        // comparison.
        NetMessage noise(64);
        noise.WriteU8(NETMSG_VARIABLE);
        noise.WriteString("");
        noise.WriteString("");
        noise.Finish();
        if (step % 2 == 0)
            client.SendMessage(false, noise);
        server.Service();
        client.Service();
        serverHost.Receive(server);
        clientHost.Receive(client);
        // The loop stops early once everything is queued and both sides have had their reliable
        // queues acknowledged.
        if (queued == kMessages && server.GetReliableQueueCount() == 0 && client.GetReliableQueueCount() == 0)
            break;
    }
    ASSERT_FALSE(server.IsDisconnected());
    ASSERT_FALSE(client.IsDisconnected());

    auto numbered = [](const std::vector<std::string>& all, const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& s : all)
            if (s.rfind(prefix, 0) == 0)
                out.push_back(s);
        return out;
    };
    std::vector<std::string> expectS, expectC;
    for (int i = 0; i < kMessages; ++i) {
        expectS.push_back("s=" + std::to_string(i));
        expectC.push_back("c=" + std::to_string(i));
    }
    EXPECT_EQ(numbered(clientHost.received, "s="), expectS);
    EXPECT_EQ(numbered(serverHost.received, "c="), expectC);
    // Loss really happened and was seen.
    server.RotateStatistics(now);
    EXPECT_GT(server.GetPacketLoss(), 0.1f);
    EXPECT_LT(server.GetPacketLoss(), 0.3f);
}
