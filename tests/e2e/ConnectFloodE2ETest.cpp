// The real server under a flood of junk connect requests (FF FF FF FF 04
// and a few bytes that parse as no request) from one machine's many ports,
// or from a handful of machines, at tens of thousands a second on loopback:
// new clients from other addresses, one a second, must still connect within
// 2 s each. The flooders' sources are forged 127.0.1.x addresses; the
// clients bind 127.0.0.2 and up. The kernel's drop count of the server's
// socket (the last column of /proc/net/udp) is printed with the result.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "DatagramFlood.h"
#include "LoopbackUdpTable.h"
#include "NetworkHooks.h"
#include "ServerProcess.h"
#include "TestClient.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::vector<uint8_t> kJunkConnect = {0xFF, 0xFF, 0xFF, 0xFF, 4, 'j', 'u', 'n', 'k'};

struct FloodCase {
    const char* name;
    int addresses;
    int ports;
    int perSecond;
};

void PrintTo(const FloodCase& c, std::ostream* out)
{
    *out << c.name;
}

class ConnectFloodE2E : public ::testing::TestWithParam<FloodCase> {};

TEST_P(ConnectFloodE2E, NewClientsFromOtherAddressesConnectWithinTwoSeconds)
{
    const FloodCase& c = GetParam();
    ServerProcess server;
    server.WriteConfig("MaxPlayers = 16\n");
    server.AppendToLoader(NetworkHooks);
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput("LOADED DM_Sacred")) << server.Output();
    const NetAddress target(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(server.Port()));
    const long dropsBefore = KernelDrops(server.Port());
    ASSERT_GE(dropsBefore, 0);

    std::vector<uint32_t> sources;
    for (int i = 0; i < c.addresses; ++i)
        sources.push_back(LoopbackAddress(256 + 1 + static_cast<uint32_t>(i))); // 127.0.1.1 ..
    DatagramFlood flood(target, kJunkConnect, c.ports, sources, c.perSecond);
    ASSERT_TRUE(flood.Ready());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // past every burst

    constexpr int kClients = 10;
    int connected = 0;
    std::vector<std::unique_ptr<TestClient>> clients;
    const Clock::time_point first = Clock::now();
    for (int i = 0; i < kClients; ++i) {
        std::this_thread::sleep_until(first + std::chrono::seconds(i));
        clients.emplace_back(new TestClient(target, LoopbackAddress(2 + static_cast<uint32_t>(i))));
        const Clock::time_point asked = Clock::now();
        if (clients.back()->Handshake(kNetworkTestVersion, kNetworkTestNetVersion, "", 2000) &&
            Clock::now() - asked < std::chrono::seconds(2))
            ++connected;
    }
    const double rate = flood.Rate();
    const long sent = flood.Sent();
    const long dropped = KernelDrops(server.Port()) - dropsBefore;
    std::printf("[ %s ] %d of %d new clients connected under %.0f junk connect requests a second; "
                "the kernel dropped %ld of %ld datagrams (%.1f %%)\n",
                c.name, connected, kClients, rate, dropped, sent, sent > 0 ? 100.0 * dropped / sent : 0.0);
    // The flood ran at the rate asked, or the case tests nothing.
    EXPECT_GE(rate, c.perSecond * 0.8);
    EXPECT_GE(connected, 9) << server.Output();
}

// One machine on many ports at the two rates seen, a handful of machines,
// more machines than the shared budget has room for at their own budgets
// together, and so many that each sends under its own budget and the
// per-address table overflows.
INSTANTIATE_TEST_SUITE_P(Floods, ConnectFloodE2E,
                         ::testing::Values(FloodCase{"one_address_150_ports", 1, 150, 42000},
                                           FloodCase{"one_address_100_ports", 1, 100, 20000},
                                           FloodCase{"six_addresses", 6, 150, 42000},
                                           FloodCase{"forty_addresses", 40, 150, 42000},
                                           FloodCase{"five_thousand_addresses", 5000, 4, 30000}),
                         [](const ::testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });

} // namespace
