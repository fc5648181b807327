// Limits that keep the listing and negotiation paths from being turned into
// a packet source or a work source by strangers.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <vector>

#include "LoopbackEnd.h"
#include "e2e/ListingQueryClient.h"
#include "net/listing/ListingService.h"
#include "net/listing/ListingValues.h"
#include "net/listing/NatNegotiation.h"
#include "net/listing/ServerInfo.h"

namespace {

// Counts the INIT datagrams a negotiation sends to the service.
class CountingLink : public NatNegotiationLink {
public:
    void SendNegotiationDatagram(const NetAddress&, const uint8_t*, int) override { ++sent; }
    void OnNegotiationProgress(int32_t, int, int) override {}
    void OnNegotiationDone(int32_t, int, int, const NetAddress&) override { ++done; }
    int sent = 0;
    int done = 0;
};

TEST(NatNegotiationCap, NewCookiesAreRefusedWhileSixteenRun)
{
    LoopbackEnd service;
    CountingLink link;
    NatNegotiation negotiation(link, service.Address(), NetAddress(htonl(INADDR_LOOPBACK), 1));
    for (int32_t cookie = 1; cookie <= 16; ++cookie)
        EXPECT_TRUE(negotiation.Start(cookie, ENatRoleServer, 0));
    EXPECT_FALSE(negotiation.Start(17, ENatRoleServer, 0));
    EXPECT_EQ(negotiation.Count(), 16);
    EXPECT_EQ(link.sent, 16);
    // Once they time out there is room again.
    negotiation.Think(NatNegotiation::kTimeoutMs);
    EXPECT_EQ(link.done, 16);
    EXPECT_TRUE(negotiation.Start(17, ENatRoleServer, NatNegotiation::kTimeoutMs));
    EXPECT_EQ(negotiation.Count(), 1);
}

// Challenge guesses take from the source's reply budget: after ten wrong
// ones the source is refused even a fresh challenge until the budget grows.
TEST(ListingChallengeGuesses, WrongChallengesSpendTheSourcesBudget)
{
    const uint8_t id[4] = {1, 2, 3, 4};
    ServerInfo info;
    ListingKeyNames names;
    ServerInfoListingSource source(info);
    int replies = 0;
    ListingService service(names, source, [&](uint32_t, uint16_t, const ListingDatagram&) { ++replies; });
    const uint32_t guesser = inet_addr("10.2.2.2");
    for (int32_t guess = 0; guess < 10; ++guess) {
        std::vector<uint8_t> q = ListingQueryClient::ChallengedQuery(id, guess, true, false, false);
        service.HandleQuery(q.data(), q.size(), guesser, 5000, 100000);
    }
    EXPECT_EQ(replies, 0);
    std::vector<uint8_t> request = ListingQueryClient::ChallengeRequest(id);
    service.HandleQuery(request.data(), request.size(), guesser, 5000, 100000);
    EXPECT_EQ(replies, 0);
    service.HandleQuery(request.data(), request.size(), inet_addr("10.2.2.3"), 5000, 100000);
    EXPECT_EQ(replies, 1); // another source keeps its own budget
    service.HandleQuery(request.data(), request.size(), guesser, 5000, 101000);
    EXPECT_EQ(replies, 2);
}

} // namespace
