/*
 * Keeps the physics parameter sets behind 16-bit ids that a writer and a reader share. The writer
 * sends a bare id for a set the reader is known to hold, and the id plus the full set otherwise.
 * The reader appends a set that arrives with the next free id, and reads and skips the bytes of a
 * set it already has. StartFrame, Write and RollBack move writerBoundary, frontier and the
 * confirmation tracker, keeping references within the sets the reader can hold.
 */
#include "net/channel/PhysicsParamDictionary.h"

#include "net/channel/NetMessage.h"

namespace {

const int kMaxSets = 65536; // ids are 16-bit

} // namespace

void PhysicsParamDictionary::Write(NetMessage& msg, const PhysicsParams& params)
{
    int id = 0;
    while (id < sets.Count() && !(sets[id] == params))
        ++id;
    // Below the boundary the reader has confirmed the set, so the id alone is enough.
    if (id < writerBoundary) {
        msg.WriteU16(static_cast<uint16_t>(id));
        return;
    }
    // The reader may hold no set past the frontier: a reference there could
    // be refused, or a set taken from the bytes of another field.
    if (id > frontier || id >= kMaxSets) {
        msg.SetError();
        return;
    }
    if (id == sets.Count()) {
        PhysicsParams copy = params;
        copy.id = static_cast<uint16_t>(id);
        sets.Push(copy);
    }
    if (id == frontier)
        ++frontier;
    msg.WriteU16(static_cast<uint16_t>(id));
    sets[id].Write(msg);
    confirmations.Carried(static_cast<uint16_t>(id));
}

PhysicsParams PhysicsParamDictionary::Read(NetMessage& msg)
{
    int id = msg.ReadU16();
    if (msg.HasError())
        return PhysicsParams();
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
    // A set at or past the boundary arrives with its bytes again; they are read and discarded to
    // keep the stream aligned, and the stored copy is returned.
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
    confirmations.Clear();
    frontier = 0;
    writerBoundary = 0;
    readerBoundary = 0;
}

void PhysicsParamDictionary::StartFrame(uint16_t baseCount)
{
    int prefix = confirmations.ConfirmedPrefix();
    // Example: a base count of 5 with only 3 sets confirmed gives a boundary of 3, so sets 3 and 4
    // are sent in full again.
    writerBoundary = static_cast<uint16_t>(baseCount < prefix ? baseCount : prefix);
    frontier = writerBoundary;
    confirmations.TakeCarried();
}

void PhysicsParamDictionary::RollBack(const WriterMark& mark)
{
    while (sets.Count() > mark.count)
        sets.PopBack();
    frontier = mark.frontier;
    confirmations.DropCarriedFrom(mark.carried);
}
