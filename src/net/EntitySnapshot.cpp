/*
 * Copies a snapshot and clears its next link, so the copy belongs to no frame list.
 */
#include "net/EntitySnapshot.h"

EntitySnapshot* EntitySnapshot::Clone() const
{
    EntitySnapshot* copy = new EntitySnapshot(*this);
    copy->next = nullptr;
    return copy;
}
