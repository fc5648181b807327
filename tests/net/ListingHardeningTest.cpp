// Limits that keep the listing and negotiation paths from being turned into
// a packet source or a work source by strangers.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <vector>

#include "LoopbackEnd.h"
#include "net/NatNegotiation.h"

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

} // namespace
