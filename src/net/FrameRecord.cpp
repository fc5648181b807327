/*
 * A frame owns a singly linked list of entity snapshots. AddSnapshot pushes onto the head,
 * FindSnapshot walks the list and returns the most recently added match for a net id, and the
 * destructor deletes every node.
 */
#include "net/FrameRecord.h"

#include "net/EntitySnapshot.h"

FrameInfo::~FrameInfo()
{
    while (snapshots) {
        EntitySnapshot* next = snapshots->next;
        delete snapshots;
        snapshots = next;
    }
}

void FrameInfo::AddSnapshot(EntitySnapshot* snapshot)
{
    snapshot->next = snapshots;
    snapshots = snapshot;
}

EntitySnapshot* FrameInfo::FindSnapshot(int32_t netId) const
{
    for (EntitySnapshot* s = snapshots; s; s = s->next)
        if (s->netId == netId)
            return s;
    return nullptr;
}
