// Both listing services of the real server under a flood of queries from
// 200 sources, as spoofed sources would send it: what the server reflects
// to them stays within the configured bytes a second, and a browser that
// asks once meanwhile is answered within a second.
//   first service, game port:   three-flag query FE FD 00 id(4) 01 01 01
//   second service, port + 123: status query "s"
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "LoopbackEnd.h"
#include "ServerProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

struct FloodCase {
    const char* name;
    uint16_t portOffset;
    std::vector<uint8_t> query;
    // The config.ini line, or none for the default.
    std::string config;
    double bytesPerSecond;
};

void PrintTo(const FloodCase& c, std::ostream* out)
{
    *out << c.name;
}

size_t DrainBytes(const LoopbackEnd& end)
{
    size_t bytes = 0;
    uint8_t buffer[2048];
    for (;;) {
        ssize_t n = recv(end.Descriptor(), buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n < 0)
            return bytes;
        bytes += static_cast<size_t>(n);
    }
}

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

class ListingFloodE2E : public ::testing::TestWithParam<FloodCase> {};

TEST_P(ListingFloodE2E, ReflectsWithinTheBudgetAndStillAnswersABrowser)
{
    const FloodCase& c = GetParam();
    ServerProcess server;
    server.WriteConfig("MaxPlayers = 8\n" + c.config);
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    const NetAddress target(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(server.Port() + c.portOffset));

    std::vector<std::unique_ptr<LoopbackEnd>> flooders;
    for (uint32_t i = 0; i < 200; ++i)
        flooders.emplace_back(new LoopbackEnd(0x7F000A01u + i)); // 127.0.10.1 ..
    LoopbackEnd browser(0x7F000B01u);

    // Each flooder asks 20 times a second for 3 s, the 200 spread evenly;
    // the rate is measured over the last 2 s, once the first second's budget
    // is spent. The browser asks 1.5 s in, and again every 250 ms until
    // answered (a flood may overrun the server's socket queue), as browsers
    // do.
    const auto start = Clock::now();
    auto nextSlice = start;
    size_t nextFlooder = 0;
    Clock::time_point asked{}, lastAsk{}, answered{};
    size_t measured = 0;
    size_t total = 0;
    for (auto now = start; now - start < std::chrono::seconds(3); now = Clock::now()) {
        for (; nextSlice <= now; nextSlice += std::chrono::milliseconds(5)) {
            for (int i = 0; i < 20; ++i, nextFlooder = (nextFlooder + 1) % flooders.size())
                flooders[nextFlooder]->SendTo(target, c.query);
        }
        const bool waiting = answered == Clock::time_point{};
        if (waiting && now - start >= std::chrono::milliseconds(1500) &&
            (asked == Clock::time_point{} || now - lastAsk >= std::chrono::milliseconds(250))) {
            browser.SendTo(target, c.query);
            if (asked == Clock::time_point{})
                asked = now;
            lastAsk = now;
        }
        for (auto& flooder : flooders) {
            size_t bytes = DrainBytes(*flooder);
            total += bytes;
            if (now - start >= std::chrono::seconds(1))
                measured += bytes;
        }
        if (asked != Clock::time_point{} && waiting && DrainBytes(browser) > 0)
            answered = Clock::now();
        usleep(1000);
    }
    const double perSecond = static_cast<double>(measured) / 2.0;
    std::printf("[ %s ] reflected %.0f bytes/s under the flood (%zu bytes in 3 s); browser answered after %.0f ms\n",
                c.name, perSecond, total, answered == Clock::time_point{} ? -1.0 : Milliseconds(answered - asked));
    EXPECT_LE(perSecond, c.bytesPerSecond * 1.1 + 1400) << server.Output();
    // The budget, not something else, is what holds the flood back.
    EXPECT_GE(perSecond, c.bytesPerSecond * 0.5) << server.Output();
    ASSERT_NE(answered, Clock::time_point{}) << "the browser got no answer";
    EXPECT_LT(Milliseconds(answered - asked), 1000.0);
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Services, ListingFloodE2E,
    ::testing::Values(FloodCase{"first", 0, {0xFE, 0xFD, 0x00, 1, 2, 3, 4, 1, 1, 1}, "", 64 * 1024},
                      FloodCase{"second", 123, {'s'}, "", 64 * 1024},
                      FloodCase{"second_configured", 123, {'s'}, "ListingReplyBytesPerSecond = 32768\n", 32768}),
    [](const ::testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });

} // namespace
