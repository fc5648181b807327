#pragma once

#include <cstdint>
#include <vector>

#include "core/Array.h"
#include "net/channel/DictionaryConfirmations.h"
#include "net/channel/PhysicsParams.h"

class NetMessage;

// Per-peer ids of physics parameter sets; entry i has id i. Same scheme as
// the string dictionary.
//
// The reader learns sets strictly in id order (a set follows the id equal
// to its table size) and refuses ids past its table, so its table is always
// a prefix of the writer's. A frame whose set was lost leaves the writer not
// knowing how long that prefix is beyond the sets carried by frames the
// reader confirmed. The writer therefore lowers each frame's boundary to
// that confirmed prefix, sends the set with every id at or above it, and
// within the frame refers only to ids the reader is sure to hold by then:
// the prefix, and each next id once the frame has carried all before it.
// A record that would need any other id is refused (error flag on its
// message) and waits for a later frame.
class PhysicsParamDictionary {
public:
    void Write(NetMessage& msg, const PhysicsParams& params);
    // An id past the next one, or a set that does not follow, sets the
    // message's error flag and yields a default set.
    PhysicsParams Read(NetMessage& msg);
    void Clear();
    int Count() const { return sets.Count(); }

    // Writer, per frame: StartFrame with the set count of the frame it is
    // coded against sets the boundary (never above the confirmed prefix);
    // TakeCarried after the frame; Confirm with the ids carried by a frame
    // the reader confirmed.
    void StartFrame(uint16_t baseCount);
    std::vector<uint16_t> TakeCarried() { return confirmations.TakeCarried(); }
    void Confirm(const std::vector<uint16_t>& carriedIds) { confirmations.Confirm(carriedIds); }

    // Writer: a mark taken before a record and taking back what the record
    // added when it is not sent after all.
    struct WriterMark {
        int count;
        int frontier;
        size_t carried;
    };
    WriterMark Mark() const { return {sets.Count(), frontier, confirmations.CarriedCount()}; }
    void RollBack(const WriterMark& mark);

    Array<PhysicsParams> sets;
    uint16_t writerBoundary = 0;
    uint16_t readerBoundary = 0;

private:
    // Writer: every id below it is held by the reader once it has read the
    // current frame this far.
    int frontier = 0;
    DictionaryConfirmations confirmations;
};
