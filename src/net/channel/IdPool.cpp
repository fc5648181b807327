/*
 * Alloc prefers released ids, newest first, over fresh ones. Free parks ids in the ring and
 * releases the oldest once the ring fills.
 */
#include "net/channel/IdPool.h"

uint32_t IdPool::Alloc()
{
    int n = reusable.Count();
    if (n > 0) {
        uint32_t id = reusable[n - 1];
        reusable.PopBack();
        return id;
    }
    return nextId++;
}

void IdPool::Free(uint32_t id)
{
    ring[writeIndex] = id;
    uint32_t next = (writeIndex + 1) % kRingSize;
    // The ring keeps at most 1023 waiting ids. The next Free releases the oldest one to reusable.
    if (next == readIndex) {
        reusable.Push(ring[readIndex]);
        readIndex = (readIndex + 1) % kRingSize;
    }
    writeIndex = next;
}

void IdPool::Reset()
{
    reusable.Reset(0);
    nextId = 0;
    readIndex = 0;
    writeIndex = 0;
    for (uint32_t& slot : ring)
        slot = 0;
}
