// The handshake across the wrap of the server's 32-bit millisecond count
// (2^32 ms, some 49.7 days after it started): what was stamped before the
// wrap ages on after it.

#include <algorithm>
#include <vector>

#include "net/NetManagerFixture.h"

namespace {

using Bytes = TestClient::Bytes;

constexpr uint64_t kWrap = uint64_t(1) << 32;

Bytes Accepted(uint8_t id)
{
    return Bytes{0xFF, 0xFF, 0xFF, 0xFF, 5, id};
}

Bytes ConnectEchoing(const std::string& challenge)
{
    return TestClient::ConnectRequest("1.4nv2", "dn7", challenge, false, "", false, 0);
}

} // namespace

TEST_F(NetManagerFixture, AClientAcceptedBeforeTheWrapIsAnsweredAgainAfterIt)
{
    // Accepted a second before the wrap; it starts again from the same
    // address and port.
    manager->now = kWrap - 1000;
    TestClient& client = NewClient();
    ASSERT_EQ(Connect(client), Accepted(0));

    // The challenge in the reply to a get-challenge; the channel's own
    // datagrams to the client are passed over. Empty when none came.
    auto challengeOf = [&] {
        std::string challenge;
        client.SendRaw(TestClient::OutOfBand({2}));
        for (Bytes d = Answer(client); !d.empty(); d = client.ReceiveRaw(d, 20) ? d : Bytes()) {
            if (d.size() == 17 && d[4] == 3)
                challenge.assign(reinterpret_cast<const char*>(&d[5]), 10);
        }
        return challenge;
    };
    // The repeat guard still runs its three seconds, across the wrap.
    manager->now += 2999;
    EXPECT_EQ(challengeOf(), "");
    manager->now += 1;
    const std::string challenge = challengeOf();
    ASSERT_EQ(challenge.size(), 10u);
    EXPECT_EQ(Exchange(client, ConnectEchoing(challenge)), Accepted(0));
}

TEST_F(NetManagerFixture, AChallengeIssuedBeforeTheWrapHoldsAfterIt)
{
    manager->now = kWrap - 100;
    TestClient& client = NewClient();
    const std::string challenge = ChallengeOf(client);
    ASSERT_EQ(challenge.size(), 10u);
    manager->now += 5000;
    EXPECT_EQ(Exchange(client, ConnectEchoing(challenge)), Accepted(0));
}

TEST_F(NetManagerFixture, AFullChallengeTableReplacesItsOldestEntryAcrossTheWrap)
{
    // Entries from just before the wrap, the last one just after it: its
    // count is the smallest, but it is the newest.
    auto source = [](uint32_t i) { return NetAddress(htonl(0x0A000000u + i), 40000); };
    const uint32_t full = NetManager::kMaxChallenges;
    manager->now = kWrap - 5000;
    for (uint32_t i = 0; i + 1 < full; ++i, ++manager->now)
        manager->AddChallenge(source(i), String("ABCDEFGHIJ"));
    manager->now = kWrap + 10;
    manager->AddChallenge(source(full - 1), String("ABCDEFGHIJ"));
    ASSERT_EQ(manager->GetChallenges().size(), static_cast<size_t>(full));

    manager->now += 10;
    manager->AddChallenge(source(full), String("ABCDEFGHIJ"));
    std::vector<uint32_t> held;
    for (const ChallengeEntry& e : manager->GetChallenges())
        held.push_back(ntohl(e.address.address) - 0x0A000000u);
    ASSERT_EQ(held.size(), static_cast<size_t>(full));
    EXPECT_EQ(std::count(held.begin(), held.end(), 0u), 0) << "the oldest entry stayed";
    EXPECT_EQ(std::count(held.begin(), held.end(), full - 1), 1) << "the newest entry went";
    EXPECT_EQ(std::count(held.begin(), held.end(), full), 1);
}
