// The second listing service's own socket on real UDP: what it answers, how
// often, and its reports to the master.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "LoopbackEnd.h"
#include "TestClient.h"
#include "net/listing/SecondListing.h"
#include "net/listing/ServerInfo.h"
#include "script/ScriptFixture.h"

namespace {

// Fixture that runs a SecondListing on loopback with a hand-moved millisecond clock `now`. The
// listing reads its socket and sends only when a test calls Check(now), so every test calls Check
// itself after sending.
class SecondListingServiceTest : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        info.serverName = String("Probe");
        // A free port for the query socket; the game port is 123 below it.
        do {
            queryPort = FindFreeUdpPort();
        } while (queryPort <= SecondListing::kPortOffset);
        gamePort = static_cast<uint16_t>(queryPort - SecondListing::kPortOffset);
    }

    // Passes the game port; the listing adds kPortOffset itself, which the first test confirms
    // through GetQueryPort. An empty NetAddress means no master.
    bool Start(bool isPublic, const NetAddress& master = NetAddress())
    {
        return listing.Start(gamePort, isPublic, htonl(INADDR_LOOPBACK), master, now);
    }
    NetAddress QueryAddress() const { return NetAddress(htonl(INADDR_LOOPBACK), queryPort); }

    // Declared before `listing` because members are built in declaration order and the listing's
    // initializer takes `info`. Tests fill it before Start.
    ServerInfo info;
    SecondListing listing{info, "Linux"};
    uint16_t gamePort = 0;
    uint16_t queryPort = 0;
    uint32_t now = 50000;
};

TEST_F(SecondListingServiceTest, AnswersOnlyTheStatusQueryOnGamePortPlus123)
{
    ASSERT_TRUE(Start(false));
    EXPECT_EQ(listing.GetQueryPort(), queryPort);
    LoopbackEnd browser;
    for (std::vector<uint8_t> other : {std::vector<uint8_t>{'x'}, std::vector<uint8_t>{'s', 's'},
                                       std::vector<uint8_t>{'S'}, std::vector<uint8_t>{0xFE, 0xFD, 0x00}}) {
        browser.SendTo(QueryAddress(), other);
        // The pause lets the datagram reach the socket before Check reads it. Without it an empty
        // reply would prove nothing.
        usleep(2000);
        ASSERT_TRUE(listing.Check(now));
        EXPECT_TRUE(browser.Receive(20).empty());
    }
    browser.SendTo(QueryAddress(), {'s'});
    usleep(2000);
    ASSERT_TRUE(listing.Check(now));
    std::vector<uint8_t> reply = browser.Receive(200);
    ASSERT_GE(reply.size(), 20u);
    EXPECT_EQ(std::string(reply.begin(), reply.begin() + 4), "EYE1");
    EXPECT_EQ(std::string(reply.begin() + 5, reply.begin() + 15), "duskhammer");
    EXPECT_EQ(reply[4], 11);
}

TEST_F(SecondListingServiceTest, ASourceGetsTenRepliesAtOnceThenFiveASecond)
{
    ASSERT_TRUE(Start(false));
    LoopbackEnd flooder;
    LoopbackEnd other(0x7F000002); // 127.0.0.2
    for (int i = 0; i < 40; ++i)
        flooder.SendTo(QueryAddress(), {'s'});
    other.SendTo(QueryAddress(), {'s'});
    // 20 ms for all 41 datagrams to be queued before the single Check.
    usleep(20000);
    ASSERT_TRUE(listing.Check(now));
    EXPECT_EQ(flooder.ReceiveAll(50).size(), 10u);
    EXPECT_EQ(other.ReceiveAll(50).size(), 1u); // another source has its own budget

    now += 1000;
    for (int i = 0; i < 40; ++i)
        flooder.SendTo(QueryAddress(), {'s'});
    usleep(20000);
    ASSERT_TRUE(listing.Check(now));
    EXPECT_EQ(flooder.ReceiveAll(50).size(), 5u);
}

TEST_F(SecondListingServiceTest, AllRepliesTogetherStayWithinTheByteBudget)
{
    // Full answers: some 1.4 KiB each, so 64 KiB a second is some 46 of them.
    for (int i = 0; i < 60; ++i) {
        std::string name = "k" + std::to_string(i) + std::string(120, 'k');
        info.customVariables.Push(ListingVariable{uint32_t(103 + i), String(name.c_str()), true,
                                                  String(std::string(120, 'v').c_str()), 0});
    }
    ASSERT_TRUE(Start(false));
    std::vector<std::unique_ptr<LoopbackEnd>> sources;
    for (int i = 0; i < 250; ++i) {
        // On Linux the whole 127/8 range reaches the loopback interface, so each end can bind its
        // own address.
        sources.emplace_back(new LoopbackEnd(0x7F000100u + static_cast<uint32_t>(i)));
        sources.back()->SendTo(QueryAddress(), {'s'});
    }
    usleep(20000);
    ASSERT_TRUE(listing.Check(now));
    size_t bytes = 0;
    for (auto& s : sources) {
        for (const auto& d : s->ReceiveAll(10))
            bytes += d.size();
    }
    EXPECT_LE(bytes, static_cast<size_t>(ListingReplyLimits::kDefaultBytesPerSecond));
    EXPECT_GT(bytes, static_cast<size_t>(ListingReplyLimits::kDefaultBytesPerSecond) / 2);
}

// The first Check after a public Start reports at once, from the query socket itself. The next
// report is due 60000 ms after the first: at +59000 nothing goes, and at +60000 it does.
TEST_F(SecondListingServiceTest, APublicServerReportsToItsMasterEveryMinute)
{
    LoopbackEnd master;
    ASSERT_TRUE(Start(true, master.Address()));
    ASSERT_TRUE(listing.Check(now));
    NetAddress from;
    std::vector<uint8_t> report = master.Receive(200, &from);
    ASSERT_GE(report.size(), 4u);
    EXPECT_EQ(std::string(report.begin(), report.begin() + 4), "EYE1");
    EXPECT_EQ(from.port, queryPort);

    now += 59000;
    ASSERT_TRUE(listing.Check(now));
    EXPECT_TRUE(master.Receive(50).empty());
    now += 1000;
    ASSERT_TRUE(listing.Check(now));
    EXPECT_FALSE(master.Receive(200).empty());
}

// isPublic false: three Checks a minute apart send nothing, even with a master address given.
TEST_F(SecondListingServiceTest, NoReportsWithoutAMasterOrFromALanServer)
{
    LoopbackEnd master;
    ASSERT_TRUE(Start(false, master.Address()));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(listing.Check(now));
        now += 60000;
    }
    EXPECT_TRUE(master.Receive(50).empty());
}

// `holder` already owns the query port the first Start would need, so binding fails and error text
// is set. 65535 − 122 + 123 = 65536, which no 16-bit port can hold, so the second Start is
// refused. Check then returns false because the listing never started.
TEST_F(SecondListingServiceTest, StartFailsWhenThePortIsTakenOrOutOfRange)
{
    LoopbackEnd holder;
    ASSERT_GT(holder.port, SecondListing::kPortOffset);
    EXPECT_FALSE(listing.Start(static_cast<uint16_t>(holder.port - SecondListing::kPortOffset), false,
                               htonl(INADDR_LOOPBACK), NetAddress(), now));
    EXPECT_FALSE(listing.GetErrorText().empty());
    EXPECT_FALSE(listing.Start(65535 - 122, false, htonl(INADDR_LOOPBACK), NetAddress(), now));
    EXPECT_FALSE(listing.Check(now));
}

} // namespace
