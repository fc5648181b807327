/*
 * Collects the ids carried by the frame being built and hands them off with TakeCarried. Confirm
 * marks them when their frame is confirmed, and ConfirmedPrefix gives the boundary below which the
 * receiver holds every id.
 */
#include "net/channel/DictionaryConfirmations.h"

void DictionaryConfirmations::DropCarriedFrom(size_t n)
{
    if (carried.size() > n)
        carried.resize(n);
}

std::vector<uint16_t> DictionaryConfirmations::TakeCarried()
{
    std::vector<uint16_t> out;
    out.swap(carried);
    return out;
}

void DictionaryConfirmations::Confirm(const std::vector<uint16_t>& carriedIds)
{
    for (uint16_t id : carriedIds) {
        // The bitmap grows on demand and fills gaps with false. An id confirmed out of order
        // leaves the prefix short until every id before it is confirmed.
        if (id >= confirmed.size())
            confirmed.resize(static_cast<size_t>(id) + 1, false);
        confirmed[id] = true;
    }
}

int DictionaryConfirmations::ConfirmedPrefix() const
{
    int n = 0;
    // For example, confirmed ids 0, 1 and 3 give 2.
    while (n < static_cast<int>(confirmed.size()) && confirmed[n])
        ++n;
    return n;
}

void DictionaryConfirmations::Clear()
{
    carried.clear();
    confirmed.clear();
}
