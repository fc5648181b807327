/*
 * A max-heap of visible entities on a fixed array, which Sort turns into an ascending list in
 * place.
 */
#include "render/visibility/VisibleEntityHeap.h"

bool VisibleEntityHeap::Push(Entity* entity, float key)
{
    if (count >= kCapacity)
        return false;
    // Parents move down into the hole until the new key's slot is found: keys [9, 4, 7] plus 8
    // moves 4 to slot 3 and puts 8 in slot 1.
    int i = count++;
    // Up while strictly larger than the parent (ties and NaN stay put).
    while (i > 0) {
        const int parent = (i - 1) / 2;
        if (!(key > entries[parent].key))
            break;
        entries[i] = entries[parent];
        i = parent;
    }
    entries[i] = VisibleEntity{entity, key};
    return true;
}

VisibleEntity VisibleEntityHeap::Pop()
{
    const VisibleEntity top = entries[0];
    const VisibleEntity last = entries[--count];
    int i = 0;
    for (;;) {
        const int left = 2 * i + 1;
        if (left >= count)
            break;
        int child = left;
        if (left + 1 < count && entries[left + 1].key > entries[left].key)
            child = left + 1;
        if (!(entries[child].key > last.key))
            break;
        entries[i] = entries[child];
        i = child;
    }
    if (count > 0)
        entries[i] = last;
    return top;
}

void VisibleEntityHeap::Sort()
{
    const int n = count;
    while (count > 0) {
        const VisibleEntity top = Pop();
        // Each pop frees the slot at the new count, which takes the largest key left, so keys fill
        // from the back.
        entries[count] = top;
    }
    count = n;
}
