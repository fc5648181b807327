// What strangers' datagrams can put on the real server's console: error
// reports are answers to a connection attempt, which a server never makes,
// so they are ignored; the notices of rejected requests reach the scripts
// (and the console) at a bounded rate, with a count of those held back.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "LoopbackUdpTable.h"
#include "NetworkHooks.h"
#include "ServerProcess.h"
#include "TestClient.h"

namespace {

using Bytes = TestClient::Bytes;

// The scripts count the network notices they are handed; "notices" prints
// the count and the last note of held-back messages.
const char* const kNoticeHooks = R"(
local notices, heldNote = 0, "-"
function DuskMenu_MultiplayerErrorCallback(kind, text)
    notices = notices + 1
    if string.find(text, "were not shown", 1, true) then heldNote = text end
end
local consoleCommand = Hud_OnConsoleCommand
local queries = 0
function Hud_OnConsoleCommand(text)
    if text ~= "notices" then return consoleCommand(text) end
    queries = queries + 1
    MsgBox("NOTICES" .. queries .. " " .. notices .. " [" .. heldNote .. "]")
end
)";

using Clock = std::chrono::steady_clock;

class StrangerNoticesE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.AppendToLoader(std::string(NetworkHooks) + kNoticeHooks);
        server.Start({"+interface", "127.0.0.1"});
        ASSERT_TRUE(server.WaitForOutput("LOADED")) << server.Output();
    }

    // Senders on 127.0.0.first .. 127.0.0.(first + count - 1).
    void AddStrangers(uint32_t first, int count)
    {
        for (int i = 0; i < count; ++i)
            strangers.emplace_back(new TestClient(NetAddress(htonl(INADDR_LOOPBACK), server.Port()),
                                                  LoopbackAddress(first + static_cast<uint32_t>(i))));
    }

    // The scripts' count of notices so far, and the held-back note ("-"
    // when none came).
    int Notices(std::string* heldNote = nullptr)
    {
        // The datagrams sent are taken in first, however busy the machine.
        for (int waited = 0; waited < 10000 && ReceiveQueue(server.Port()) > 0; waited += 10)
            usleep(10000);
        usleep(50000);
        const std::string tag = "NOTICES" + std::to_string(++queries) + " ";
        server.Type("notices\r");
        EXPECT_TRUE(server.WaitForOutput(tag)) << server.Output();
        EXPECT_TRUE(server.WaitForOutputAfter(tag, "]")) << server.Output(); // the rest of the line
        const size_t at = server.Output().rfind(tag);
        if (at == std::string::npos)
            return -1;
        const std::string line = server.Output().substr(at + tag.size());
        if (heldNote) {
            const size_t open = line.find('[');
            *heldNote = open == std::string::npos ? "" : line.substr(open + 1, line.find(']') - open - 1);
        }
        return std::atoi(line.c_str());
    }

    ServerProcess server;
    std::vector<std::unique_ptr<TestClient>> strangers;
    int queries = 0;
};

TEST_F(StrangerNoticesE2E, ErrorReportsFromStrangersAreIgnored)
{
    AddStrangers(10, 20);
    // Every code the client side knows, with the strings some carry, and
    // an unknown one.
    const Bytes reports[] = {
        TestClient::OutOfBand({0, 0}),
        TestClient::OutOfBand({0, 1, 'x', 0, 'y', 0}),
        TestClient::OutOfBand({0, 3}),
        TestClient::OutOfBand({0, 5}),
        TestClient::OutOfBand({0, 9, 'z', 0}),
        TestClient::OutOfBand({0, 99}),
    };
    for (int round = 0; round < 10; ++round) {
        for (auto& stranger : strangers) {
            for (const Bytes& report : reports)
                stranger->SendRaw(report);
        }
    }
    EXPECT_EQ(Notices(), 0) << server.Output();
    EXPECT_EQ(server.Output().find("Network error"), std::string::npos) << server.Output();

    // The server still serves: a client joins.
    TestClient client(NetAddress(htonl(INADDR_LOOPBACK), server.Port()), LoopbackAddress(2));
    EXPECT_TRUE(client.Handshake(kNetworkTestVersion, kNetworkTestNetVersion, "")) << client.lastError;
}

TEST_F(StrangerNoticesE2E, RejectionNoticesAreRateLimitedAndTheRestCounted)
{
    AddStrangers(10, 30);
    // 600 connect requests of another version, 20 from each address (what
    // the per-address reply budget lets through), each a rejection notice.
    const Bytes request = TestClient::ConnectRequest("0.9nv2", "dn7", "AAAAAAAAAA", false, "", false, 0);
    const Clock::time_point flooded = Clock::now();
    for (int round = 0; round < 20; ++round) {
        for (auto& stranger : strangers)
            stranger->SendRaw(request);
        usleep(20000); // paced, so the socket's queue never overflows
    }
    // A burst of 20 and 5 a second: at most 30 in the first second (about
    // what passes on an idle machine) and 5 in each second more that a busy
    // one takes; without a limit, 600.
    const int shown = Notices();
    const double seconds = std::chrono::duration<double>(Clock::now() - flooded).count();
    EXPECT_GE(shown, 20) << server.Output();
    EXPECT_LE(shown, 30 + static_cast<int>(5.0 * seconds)) << seconds << " s\n" << server.Output();

    // Once the flood is over, the next notice comes with the count of those
    // not shown.
    usleep(500000);
    strangers.front()->SendRaw(request);
    std::string note;
    const int after = Notices(&note);
    EXPECT_EQ(after, shown + 2) << server.Output();
    unsigned held = 0;
    EXPECT_EQ(std::sscanf(note.c_str(), "Net Info: %u network messages were not shown", &held), 1) << note;
    // Those not shown are counted (how many of the 600 were rejected at all
    // is the reply budget's matter).
    EXPECT_GT(held, 0u) << note;
    EXPECT_LE(held + static_cast<unsigned>(shown), 600u) << note;
}

} // namespace
