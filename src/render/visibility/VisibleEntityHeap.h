#pragma once

#include <cstdint>

class Entity;

// An entity the visibility update lists, keyed by its squared distance from
// the eye.
struct VisibleEntity {
    Entity* entity;
    float key;
};

// A fixed max-heap of visible entities (parent of i at (i - 1) / 2) that
// sorts itself ascending in place. Nothing is written past its capacity.
class VisibleEntityHeap {
public:
    static constexpr int kCapacity = 4096;

    // False, with the heap unchanged, when it is full.
    bool Push(Entity* entity, float key);
    // The entry with the largest key; the heap must not be empty.
    VisibleEntity Pop();
    // Pops everything into the freed slots: the entries end in ascending key
    // order and the count is restored.
    void Sort();

    int Count() const { return count; }
    const VisibleEntity& operator[](int i) const { return entries[i]; }
    void Clear() { count = 0; }

private:
    int32_t count = 0;
    VisibleEntity entries[kCapacity];
};
