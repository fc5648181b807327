/*
 * Spends one token from the address's own budget, then one shared reply, holding back the reserve
 * unless the address is quiet.
 */
#include "net/manager/ConnectReplyBudget.h"

bool ConnectReplyBudget::Allow(uint32_t address, uint32_t now)
{
    bool quiet = asked.Tokens(address, now) >= kBurstPerAddress - kQuietSpent;
    if (!asked.Allow(address, now))
        return false;
    return shared.Allow(0, now, quiet ? 0.0 : kReserve);
}
