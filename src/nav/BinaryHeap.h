#pragma once

#include "core/Array.h"

// The open list of the navigation searches: a binary min-heap of pointers to
// nodes that live in the search's own array. A node type has float members g
// (cost so far) and h (estimate); its key is g + h, summed in double so that
// the sum is never rounded back to single precision. Entry 0 is the top;
// entry i has its children at 2i + 1 and 2i + 2.
//
// Which node comes out first among equal keys decides the paths the searches
// return, so the order of the sifts is fixed: Push sifts up on a strictly
// smaller key only, and RemoveAt sifts down only (no upward pass).
template <class Node>
class BinaryHeap {
public:
    BinaryHeap() = default;
    BinaryHeap(const BinaryHeap&) = delete;
    BinaryHeap& operator=(const BinaryHeap&) = delete;

    int Count() const { return entries.Count(); }

    void Push(Node* node)
    {
        int i = entries.Push(node);
        while (i != 0) {
            const int parent = (i - 1) / 2;
            if (!Less(entries[i], entries[parent]))
                break;
            Swap(i, parent);
            i = parent;
        }
    }

    // Takes out entry i (0 takes the top) and returns it.
    Node* RemoveAt(int i)
    {
        Node* removed = entries[i];
        const int last = entries.Count() - 1;
        Swap(i, last);
        entries.PopBack();
        const int count = entries.Count();
        int c = 2 * i + 1;
        while (c < count) {
            if (c + 1 < count && Less(entries[c + 1], entries[c]))
                c = c + 1;
            if (!Less(entries[c], entries[i]))
                break;
            Swap(i, c);
            i = c;
            c = 2 * i + 1;
        }
        return removed;
    }

    // Takes the node out wherever it is; null when it is not in the heap.
    Node* Remove(Node* node)
    {
        for (int i = 0; i < entries.Count(); i++)
            if (entries[i] == node)
                return RemoveAt(i);
        return nullptr;
    }

    Node* At(int i) const { return entries[i]; }

    static bool Less(const Node* a, const Node* b) { return Key(a) < Key(b); }

private:
    static double Key(const Node* n) { return static_cast<double>(n->g) + static_cast<double>(n->h); }

    void Swap(int a, int b)
    {
        Node* t = entries[a];
        entries[a] = entries[b];
        entries[b] = t;
    }

    Array<Node*> entries;
};
