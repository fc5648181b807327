// The listing's answers through the query service: challenges, the reply
// limits, the local-only mode; and the scripts' custom keys on the manager.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/ListingQueryClient.h"
#include "net/listing/ListingChallenge.h"
#include "net/listing/ListingReplyLimits.h"
#include "net/listing/ListingService.h"
#include "net/listing/ListingValues.h"
#include "net/manager/NetManager.h"
#include "net/manager/ServerListing.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Bytes 0 to 15, the same bytes the SipHash check takes as its two key words.
const uint8_t kSecret[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const uint8_t kId[4] = {1, 2, 3, 4};

uint32_t Ip(const char* text)
{
    // inet_addr gives the address in network byte order, the same form htonl produces in the
    // byte-budget tests.
    return inet_addr(text);
}

TEST(ListingChallenge, SipHashMatchesTheReferenceVector)
{
    uint8_t message[15];
    for (int i = 0; i < 15; ++i)
        message[i] = static_cast<uint8_t>(i);
    // 0x0706050403020100 and 0x0F0E0D0C0B0A0908 are bytes 0 to 15 read little-endian, hashed over
    // a 15-byte message of 0 to 14.
    EXPECT_EQ(SipHash24(0x0706050403020100ull, 0x0F0E0D0C0B0A0908ull, message, sizeof(message)),
              0xA129CA6149BE45E5ull);
}

TEST(ListingChallenge, HoldsForItsSlotAndTheNextOnlyAndOnlyForItsSource)
{
    ListingChallenge challenge(kSecret);
    const uint32_t address = Ip("10.0.0.7");
    const uint64_t issued = 1000 * ListingChallenge::kSlotMs + 29000; // late in its slot
    int32_t value = challenge.Issue(address, 5000, issued);
    // The value is bound to its time, address and port: it holds 30 s later, fails 61 s later, and
    // fails for port 5001, another address or a changed value.
    EXPECT_TRUE(challenge.IsValid(value, address, 5000, issued));
    EXPECT_TRUE(challenge.IsValid(value, address, 5000, issued + 30000));
    EXPECT_FALSE(challenge.IsValid(value, address, 5000, issued + 61000));
    EXPECT_FALSE(challenge.IsValid(value, address, 5001, issued));
    EXPECT_FALSE(challenge.IsValid(value, Ip("10.0.0.8"), 5000, issued));
    EXPECT_FALSE(challenge.IsValid(value + 1, address, 5000, issued));
    // Another secret gives other challenges.
    const uint8_t other[16] = {1};
    // A secret differing only in its first byte gives another challenge for the same address, port
    // and time.
    EXPECT_NE(ListingChallenge(other).Issue(address, 5000, issued), value);
}

// A query and, when the budget admits it, its reply of `bytes`.
bool Reply(ListingReplyLimits& limits, uint32_t address, size_t bytes, uint32_t now)
{
    // The && short-circuit spends no bytes when the query itself is refused.
    return limits.TakeQuery(address, now) && limits.TakeBytes(address, bytes, now);
}

TEST(ListingReplyLimits, TenAtOnceThenFiveASecondPerAddress)
{
    ListingReplyLimits limits;
    const uint32_t a = Ip("10.0.0.1");
    int given = 0;
    for (int i = 0; i < 100; ++i)
        given += Reply(limits, a, 100, 5000) ? 1 : 0;
    // Ten replies go out at once to one address; the other 90 are refused.
    EXPECT_EQ(given, 10);
    EXPECT_FALSE(limits.TakeQuery(a, 5000));
    // Another address has its own budget.
    EXPECT_TRUE(Reply(limits, Ip("10.0.0.2"), 100, 5000));
    given = 0;
    for (uint32_t t = 5001; t <= 6000; ++t)
        given += Reply(limits, a, 100, t) ? 1 : 0;
    // Over the next 1000 ms the address earns five more replies.
    EXPECT_EQ(given, 5);
}

TEST(ListingReplyLimits, AllRepliesTogetherStayWithinTheByteBudget)
{
    for (uint32_t budget : {64u * 1024u, 20000u}) {
        SCOPED_TRACE(budget);
        // Each pass starts a fresh limits object with this shared byte budget.
        ListingReplyLimits limits(budget);
        size_t sent = 0;
        // Many sources, each with its own budget: the shared bytes bound them.
        for (uint32_t source = 1; source < 5000; ++source)
            sent += Reply(limits, htonl(0x0A000000 + source), 1400, 1000) ? 1400 : 0;
        EXPECT_LE(sent, budget);
        EXPECT_GT(sent, budget - 1400);
        // A second later the budget is back.
        EXPECT_TRUE(Reply(limits, htonl(0x0B000001), 1400, 2000));
    }
}

// Sources that spent their queries leave headroom that a source asking for
// the first time may use.
TEST(ListingReplyLimits, ARareSourceIsServedWhileFloodersWait)
{
    ListingReplyLimits limits;
    uint32_t now = 1000;
    size_t flooded = 0;
    // 200 sources ask every 10 ms for 400 rounds, 4 s in all, for 875-byte replies, far past what
    // the budgets allow.
    for (int round = 0; round < 400; ++round, now += 10) {
        for (uint32_t source = 1; source <= 200; ++source)
            flooded += Reply(limits, htonl(0x0A000000 + source), 875, now) ? 875 : 0;
    }
    // Four seconds: the first second's worth at once, then the rate.
    EXPECT_LE(flooded, 5u * 64u * 1024u);
    // At now = 5000 a source never seen before still gets a small and a full-size reply while the
    // flooders wait.
    EXPECT_TRUE(Reply(limits, htonl(0x0B000001), 15, now));
    EXPECT_TRUE(Reply(limits, htonl(0x0B000001), 1400, now));
}

class ListingServiceTest : public ::testing::Test {
protected:
    // Members are built in declaration order: info before source, which reads it, and sent before
    // service, whose sink pushes every outgoing datagram into sent.
    ListingServiceTest()
        : source(info), service(names, source, [this](uint32_t address, uint16_t port, const ListingDatagram& d) {
              sent.push_back({address, port, d});
          })
    {
        // The secret is set before any query, and serverName is what the hostname rule reports
        // later.
        service.SetChallengeSecret(kSecret);
        info.serverName = String("Unit");
    }

    struct Sent {
        uint32_t address;
        uint16_t port;
        ListingDatagram datagram;
    };

    void Query(const Bytes& datagram, uint32_t address, uint16_t port, uint64_t now)
    {
        service.HandleQuery(datagram.data(), datagram.size(), address, port, now);
    }

    ServerInfo info;
    ListingKeyNames names;
    ServerInfoListingSource source;
    std::vector<Sent> sent;
    ListingService service;
};

TEST_F(ListingServiceTest, ChallengedQueriesNeedTheSourcesOwnFreshChallenge)
{
    const uint32_t a = Ip("192.168.1.5");
    // The challenge request is answered once, to the asking address and port.
    Query(ListingQueryClient::ChallengeRequest(kId), a, 4000, 100000);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].address, a);
    EXPECT_EQ(sent[0].port, 4000);
    int32_t challenge = 0;
    ASSERT_TRUE(ListingQueryClient::ReadChallenge(sent[0].datagram, kId, challenge));
    sent.clear();

    // The same challenge from port 4001 is refused, as is the right port 61 s later; 1 s later it
    // gets one datagram, read as a split answer.
    Query(ListingQueryClient::ChallengedQuery(kId, challenge, true, false, false), a, 4001, 100000);
    Query(ListingQueryClient::ChallengedQuery(kId, challenge, true, false, false), a, 4000, 100000 + 61000);
    EXPECT_TRUE(sent.empty()) << "foreign port and stale challenge answered";
    Query(ListingQueryClient::ChallengedQuery(kId, challenge, true, false, false), a, 4000, 100000 + 1000);
    ASSERT_EQ(sent.size(), 1u);
    ListingQueryClient::Listing listing;
    ASSERT_TRUE(ListingQueryClient::ParseSplit({sent[0].datagram}, listing));
    EXPECT_EQ(listing.Rule("hostname"), "Unit");
}

TEST_F(ListingServiceTest, AFloodFromOneAddressGetsAtMostFifteenReplies)
{
    const Bytes query = ListingQueryClient::ThreeFlagQuery(kId, true, true, true);
    for (int i = 0; i < 1000; ++i)
        Query(query, Ip("10.1.1.1"), static_cast<uint16_t>(1000 + i), 50000 + static_cast<uint64_t>(i));
    EXPECT_GE(sent.size(), 10u);
    EXPECT_LE(sent.size(), 15u);
}

TEST_F(ListingServiceTest, OffTheListingOnlyTheLocalNetworkIsAnswered)
{
    service.SetLocalOnly(true);
    const Bytes query = ListingQueryClient::ThreeFlagQuery(kId, true, false, false);
    for (const char* address : {"8.8.8.8", "172.32.0.1", "11.0.0.1"})
        Query(query, Ip(address), 1, 1000);
    EXPECT_TRUE(sent.empty());
    // Loopback, 10/8, 172.16/12, 192.168/16 and link-local 169.254/16 are each answered once.
    for (const char* address : {"127.0.0.1", "10.9.9.9", "172.16.0.1", "192.168.0.2", "169.254.1.1"})
        Query(query, Ip(address), 1, 1000);
    EXPECT_EQ(sent.size(), 5u);
}

// The scripts' custom keys on the network manager.
class ListingCustomKeys : public ::testing::Test {
protected:
    // Custom key numbers come from this global; resetting it before and after makes every test
    // start numbering at kFirstCustomListingKey.
    void SetUp() override { gNextGameSpyKeyId = kFirstCustomListingKey; }
    void TearDown() override { gNextGameSpyKeyId = kFirstCustomListingKey; }

    std::string Value(int key)
    {
        // A fresh source over the manager's record on each call, so every read sees the current
        // values.
        ServerInfoListingSource source(manager.serverInfo);
        return source.Value(kListingServerKeys, key, 0);
    }

    NetManager manager;
};

TEST_F(ListingCustomKeys, SetupAndSetFollowTheNameRules)
{
    // "bad key" holds a space and is refused, so the other three get 103, 104 and 105; as numbers,
    // "12abc" reads as 12 and "abc" as 0.
    manager.SetupGameSpyVariable("level", false, "12abc");
    manager.SetupGameSpyVariable("bad key", true, "x");
    manager.SetupGameSpyVariable("motd", true, "hi");
    manager.SetupGameSpyVariable("word", false, "abc");
    ASSERT_EQ(manager.serverInfo.GetCustomVariableCount(), 3);
    EXPECT_EQ(manager.serverInfo.GetCustomVariableKey(0), 103u);
    EXPECT_EQ(manager.serverInfo.GetCustomVariableKey(1), 104u);
    EXPECT_EQ(Value(103), "12");
    EXPECT_EQ(Value(104), "hi");
    EXPECT_EQ(Value(105), "0");

    // "7 and more" sets 7, while "mo td" with its space and the never-set "unknown" change
    // nothing.
    manager.SetGameSpyVariable("level", "7 and more");
    manager.SetGameSpyVariable("motd", "bye");
    manager.SetGameSpyVariable("mo td", "blank");
    manager.SetGameSpyVariable("unknown", "1");
    EXPECT_EQ(Value(103), "7");
    EXPECT_EQ(Value(104), "bye");

    // The same name twice: two keys, both set by one call.
    manager.SetupGameSpyVariable("motd", true, "again");
    manager.SetGameSpyVariable("motd", "both");
    EXPECT_EQ(Value(104), "both");
    // The second "motd" setup took key 106.
    EXPECT_EQ(Value(106), "both");
}

TEST_F(ListingCustomKeys, TheHundredAndFiftiethKeyIsRefused)
{
    for (int i = 0; i < 150; ++i)
        manager.SetupGameSpyVariable(("k" + std::to_string(i)).c_str(), false, "1");
    // Only 149 of 150 are kept: keys 103 to 251, the last being k148.
    ASSERT_EQ(manager.serverInfo.GetCustomVariableCount(), 149);
    EXPECT_EQ(manager.serverInfo.GetCustomVariableKey(148), 251u);
    EXPECT_EQ(std::string(manager.serverInfo.GetCustomVariableName(148).Text()), "k148");
}

} // namespace
