// The connect-reply budget on its own clock: an address's share, and the
// reserve of the shared budget that flooding addresses cannot take from
// newcomers. Addresses are in network byte order, as the socket gives them.

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdint>

#include "net/manager/ConnectReplyBudget.h"

namespace {

uint32_t Address(uint32_t n)
{
    return htonl(0x7F000000u + n);
}

// Replies the address is given when it asks `times` times at `now`.
int Given(ConnectReplyBudget& budget, uint32_t address, int times, uint32_t now)
{
    int given = 0;
    for (int i = 0; i < times; ++i)
        given += budget.Allow(address, now) ? 1 : 0;
    return given;
}

} // namespace

TEST(ConnectReplyBudget, AnAddressGetsItsBurstThenItsRate)
{
    ConnectReplyBudget budget;
    EXPECT_EQ(Given(budget, Address(2), 100, 1000), 40);
    EXPECT_EQ(Given(budget, Address(2), 100, 1500), 10);
    EXPECT_EQ(Given(budget, Address(2), 100, 2500), 20);
    // Another address has its own share.
    EXPECT_EQ(Given(budget, Address(3), 100, 2500), 40);
}

TEST(ConnectReplyBudget, FloodingAddressesLeaveTheReserveToNewcomers)
{
    // 100 addresses ask 100 times every 50 ms for 3 s: at their own rates
    // they would take 2000 replies a second, four times the shared 500.
    ConnectReplyBudget budget;
    uint32_t now = 1000;
    long flooders = 0;
    for (; now <= 4000; now += 50) {
        for (uint32_t a = 0; a < 100; ++a)
            flooders += Given(budget, Address(1000 + a), 100, now);
    }
    now -= 50;
    // They took the shared budget down to its reserve, not into it.
    EXPECT_LE(flooders, 1000 + 500 * 3 - 250);
    // In the same moment ten newcomers each get the replies of a handshake
    // and a retry.
    for (uint32_t n = 0; n < 10; ++n)
        EXPECT_EQ(Given(budget, Address(2 + n), 2, now), 2) << n;
    // An address that asks for more than clients do gets only the first few
    // from the reserve.
    EXPECT_EQ(Given(budget, Address(50), 20, now), static_cast<int>(ConnectReplyBudget::kQuietSpent) + 1);
}
