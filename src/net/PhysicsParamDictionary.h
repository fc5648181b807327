#pragma once

#include <cstdint>

#include "core/Array.h"
#include "net/PhysicsParams.h"

class NetMessage;

// Per-peer ids of physics parameter sets; entry i has id i. Same scheme as
// the string dictionary.
class PhysicsParamDictionary {
public:
    void Write(NetMessage& msg, const PhysicsParams& params);
    // An id past the next one, or a set that does not follow, sets the
    // message's error flag and yields a default set.
    PhysicsParams Read(NetMessage& msg);
    void Clear();
    int Count() const { return sets.Count(); }
    // Writer: drops the sets added after a count taken with Count().
    void RollBack(int count);

    Array<PhysicsParams> sets;
    uint16_t writerBoundary = 0;
    uint16_t readerBoundary = 0;
};
