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
