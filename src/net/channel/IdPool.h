#pragma once

#include <cstdint>

#include "core/Array.h"

// Small ids handed out and taken back. A freed id waits in a ring until 1023
// further ids have been freed after it; only then may it be handed out again,
// so a stale reference to a freed id does not meet a new owner soon.
class IdPool {
public:
    static constexpr uint32_t kRingSize = 1024;

    uint32_t Alloc();
    void Free(uint32_t id);
    void Reset();
    // No id handed out since construction or the last reset.
    bool IsFresh() const { return nextId == 0; }

private:
    uint32_t nextId = 0;
    uint32_t ring[kRingSize] = {};
    uint32_t readIndex = 0;
    uint32_t writeIndex = 0;
    Array<uint32_t> reusable;
};
