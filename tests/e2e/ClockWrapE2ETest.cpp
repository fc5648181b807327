// The server's millisecond count wraps 2^32 ms (about 49.7 days) after it
// started. Its monotonic clock is moved on to shortly before that, and the
// game goes on across the wrap: the players stay, clients that left before
// it get in again from the same address and port, the scripts' time keeps
// rising and the console keeps drawing what is typed.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ClockStepFixture.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kForward = 2;
constexpr uint32_t kBack = 4;
constexpr int kWalkers = 4;
// Where the millisecond count wraps, in seconds.
constexpr double kWrapSeconds = 4294967.296;
// How far before the wrap the step leaves the server's clock: time for every
// client to join first, on a slow machine too.
constexpr int64_t kLeadMs = 20000;

class ClockWrapE2E : public ClockStepFixture {
protected:
    // INP.GetTime() as the server's scripts read it, in seconds; -1 when the
    // reading never came.
    double ServerTime()
    {
        const std::string value = ConsoleReading("servertime");
        return value.empty() ? -1.0 : std::atof(value.c_str());
    }

    // Asks for a challenge and connects from the client's own socket, as a
    // client that starts again does; the players' channels stay alive
    // meanwhile. True when accepted.
    bool Rejoin(TestClient& client)
    {
        // What the server sent the client while it was gone would fill its
        // socket and push the replies out.
        TestClient::Bytes d;
        while (client.ReceiveRaw(d, 0)) {
        }
        client.BeginHandshake("nv2", "", "");
        for (int waited = 0; waited < 10000; waited += 20) {
            while (client.ReceiveRaw(d, 0)) {
                const TestClient::HandshakeState state = client.HandshakeStep(d);
                if (state != TestClient::HandshakeState::Pending)
                    return state == TestClient::HandshakeState::Accepted;
            }
            WaitFor("\x01never", 20);
        }
        return false;
    }
};

} // namespace

TEST_F(ClockWrapE2E, PlayersStayAndReturningClientsGetInAcrossTheWrap)
{
    StartDemo(ConsoleReadingAction("servertime", "INP.GetTime()"));
    // Before anyone joins: a step of weeks would time out every connection.
    const double started = ServerTime();
    ASSERT_GE(started, 0.0) << server.Output();
    SetMonotonicOffsetMs(static_cast<int64_t>(kWrapSeconds * 1000) - kLeadMs - static_cast<int64_t>(started * 1000));
    const double stepped = ServerTime();
    ASSERT_GT(stepped, kWrapSeconds - kLeadMs / 1000.0) << server.Output();

    for (int i = 0; i < kWalkers; ++i)
        Join();
    // Two more clients play and go: one says goodbye, one falls silent.
    struct Returning {
        const char* name;
        bool closes;
        std::unique_ptr<TestClient> client;
    } returning[] = {{"a client that closed", true, nullptr}, {"a client that fell silent", false, nullptr}};
    // Each from an address of its own: joined with the players, then taken
    // from them.
    for (size_t i = 0; i < std::size(returning); ++i)
        Join();
    for (size_t i = std::size(returning); i-- > 0;) {
        returning[i].client = std::move(clients.back());
        clients.pop_back();
        if (returning[i].closes)
            returning[i].client->Close();
    }
    const double joined = ServerTime();
    ASSERT_LT(joined, kWrapSeconds) << "the clients joined after the wrap, not before it";
    std::printf("server time %.3f s when the clients had joined, %.3f s before the wrap\n", joined,
                kWrapSeconds - joined);

    // The players walk to and fro until the wrap is near on the server's
    // own clock, and end where they started. Each round takes a second of
    // real time, which moves the server's clock as much: the rounds outlast
    // the lead however slow the machine.
    std::vector<double> times = {joined};
    Clock::time_point lastSeen = Clock::now();
    for (int round = 0; times.back() < kWrapSeconds - 2.0; ++round) {
        ASSERT_LT(round, kLeadMs / 1000 + 10) << "the server's clock never neared the wrap: " << times.back();
        Walk(500, kForward);
        Walk(500, kBack);
        const double now = ServerTime();
        lastSeen = Clock::now();
        ASSERT_GE(now, 0.0) << server.Output();
        if (now < times.back())
            break; // wrapped back: the scripts' check below says so
        times.push_back(now);
    }
    // The server's clock runs with the real one: past the last reading by
    // what was left to the wrap and half a second more, it has wrapped.
    // Nothing is printed meanwhile.
    const double left = std::max(0.0, kWrapSeconds - times.back());
    const Clock::time_point wrapped = lastSeen + std::chrono::milliseconds(static_cast<int>(left * 1000) + 500);
    while (Clock::now() < wrapped)
        Walk(100, 0);

    // What is typed shows on the console without a new line to draw it.
    const std::string typed = "typedafterwrap";
    server.Type(typed);
    EXPECT_TRUE(WaitFor(typed, 10000)) << "the console did not draw the typed input";
    server.Type(std::string(typed.size(), '\b'));

    // The scripts' time rose all along, past the wrap.
    times.push_back(ServerTime());
    std::string readings;
    for (double t : times)
        readings += " " + std::to_string(t);
    std::printf("the scripts' time across the wrap:%s\n", readings.c_str());
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_GT(times[i], times[i - 1]) << "readings:" << readings;
    EXPECT_GT(times.back(), kWrapSeconds) << "readings:" << readings;

    ASSERT_NO_FATAL_FAILURE(ExpectEveryoneWalksOn("the wrap", kForward));

    // The clients that left before the wrap ask again from the same address
    // and port, are answered and play.
    for (Returning& r : returning) {
        SCOPED_TRACE(r.name);
        const bool accepted = Rejoin(*r.client);
        const std::string outcome =
            accepted ? "accepted again" : "not accepted, error " + std::to_string(r.client->lastError);
        std::printf("after the wrap, %s: %s\n", r.name, outcome.c_str());
        EXPECT_TRUE(accepted) << server.Output();
        if (!accepted)
            continue;
        r.client->Open();
        EXPECT_TRUE(r.client->WaitForPlaying(20000)) << server.Output();
        r.client->Close();
    }
}
