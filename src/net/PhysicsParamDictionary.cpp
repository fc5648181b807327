/*
 * Gives each distinct physics parameter set a 16-bit id for one peer. The writer sends only the id
 * for a known set, and the id followed by the set for a new one; the reader appends a set when the
 * id equals its count. Known sets at or past the boundary are sent and read in full again.
 */
#include "net/PhysicsParamDictionary.h"

#include "net/NetMessage.h"

namespace {

const int kMaxSets = 65536; // ids are 16-bit

} // namespace

void PhysicsParamDictionary::Write(NetMessage& msg, const PhysicsParams& params)
{
    for (int i = 0; i < sets.Count(); ++i) {
        if (sets[i] == params) {
            msg.WriteU16(static_cast<uint16_t>(i));
            // A known set at or above writerBoundary is written in full again after its id.
            if (i >= writerBoundary)
                sets[i].Write(msg);
            return;
        }
    }
    // 65536 sets use up every 16-bit id, so a new set sets the message's error flag instead.
    if (sets.Count() >= kMaxSets) {
        msg.SetError();
        return;
    }
    PhysicsParams copy = params;
    copy.id = static_cast<uint16_t>(sets.Count());
    sets.Push(copy);
    msg.WriteU16(copy.id);
    copy.Write(msg);
}

PhysicsParams PhysicsParamDictionary::Read(NetMessage& msg)
{
    int id = msg.ReadU16();
    if (msg.HasError())
        return PhysicsParams();
    // An id equal to the count is the next new set.
    if (id == sets.Count()) {
        PhysicsParams params;
        params.Read(msg);
        if (msg.HasError())
            return PhysicsParams();
        params.id = static_cast<uint16_t>(id);
        sets.Push(params);
        return params;
    }
    if (id > sets.Count()) {
        msg.SetError();
        return PhysicsParams();
    }
    // A known id at or past readerBoundary is followed by a full set; that set is read to move
    // past it, and the stored set is returned.
    if (id >= readerBoundary) {
        PhysicsParams dropped;
        dropped.Read(msg);
        if (msg.HasError())
            return PhysicsParams();
    }
    return sets[id];
}

void PhysicsParamDictionary::Clear()
{
    sets.Reset(0);
    writerBoundary = 0;
    readerBoundary = 0;
}

void PhysicsParamDictionary::RollBack(int count)
{
    // Example: save Count() as 5, add two sets, then RollBack(5) removes both; the boundaries are
    // not changed.
    while (sets.Count() > count)
        sets.PopBack();
}
