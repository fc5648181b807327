/*
 * FrameInfo owns a singly linked list of snapshots, pushed at the head and each deleted when the
 * info is destroyed.
 */
#include "net/channel/FrameRecord.h"

#include "net/channel/EntitySnapshot.h"

FrameInfo::~FrameInfo()
{
    while (snapshots) {
        EntitySnapshot* next = snapshots->next;
        delete snapshots;
        snapshots = next;
    }
}

// The list runs newest first, so a walk finds the snapshot added last before older ones.
void FrameInfo::AddSnapshot(EntitySnapshot* snapshot)
{
    snapshot->next = snapshots;
    snapshots = snapshot;
}
