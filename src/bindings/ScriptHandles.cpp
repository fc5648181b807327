/*
 * Implements the handle table as one process-wide instance. Add fills a recycled slot or appends
 * one, and Find decodes a handle and checks its slot's generation and kind. Remove retires a slot
 * by bumping its generation and queueing it for reuse.
 */
#include "bindings/ScriptHandles.h"

ScriptHandles& ScriptHandles::Table()
{
    static ScriptHandles table;
    return table;
}

// Runs at static destruction; only objects still held that came with a destroyer are freed.
ScriptHandles::~ScriptHandles()
{
    for (Slot& slot : slots) {
        if (slot.object && slot.destroy)
            slot.destroy(slot.object);
    }
}

void* ScriptHandles::Add(void* object, Kind kind, Destroyer destroy)
{
    if (!object || kind == KindNone)
        return nullptr;
    ScriptHandles& t = Table();
    uint32_t index;
    if (!t.freeSlots.empty()) {
        index = t.freeSlots.back();
        t.freeSlots.pop_back();
    } else {
        // The cap keeps index + 1 within the 24 slot bits; a full table answers null, as for a
        // null object.
        if (t.slots.size() >= kSlotMask)
            return nullptr;
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    Slot& slot = t.slots[index];
    slot.object = object;
    slot.destroy = destroy;
    slot.kind = kind;
    ++t.live;
    // Example: slot 0 at generation 1 gives (1 << 24) | 1 = 16777217.
    uint64_t value = (uint64_t(slot.generation) << kSlotBits) | (uint64_t(index) + 1);
    return reinterpret_cast<void*>(static_cast<uintptr_t>(value));
}

ScriptHandles::Slot* ScriptHandles::Find(const void* handle, Kind kind)
{
    uint64_t value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
    uint64_t index = (value & kSlotMask);
    uint64_t generation = value >> kSlotBits;
    // Index 0 is the null handle. A generation wider than 28 bits was never issued.
    if (index == 0 || index > slots.size() || generation > kGenerationMask)
        return nullptr;
    Slot& slot = slots[index - 1];
    // A freed slot's kind is KindNone, so it fails every kind check, and a KindNone query fails as
    // well.
    if (slot.generation != generation || slot.kind != kind || kind == KindNone)
        return nullptr;
    return &slot;
}

void* ScriptHandles::Resolve(const void* handle, Kind kind)
{
    Slot* slot = Table().Find(handle, kind);
    return slot ? slot->object : nullptr;
}

void* ScriptHandles::Remove(const void* handle, Kind kind)
{
    ScriptHandles& t = Table();
    Slot* slot = t.Find(handle, kind);
    if (!slot)
        return nullptr;
    void* object = slot->object;
    slot->object = nullptr;
    slot->destroy = nullptr;
    slot->kind = KindNone;
    // Generations run 1 .. kGenerationMask, so a handle is never 0.
    slot->generation = slot->generation == kGenerationMask ? 1 : slot->generation + 1;
    // The slot index comes from the pointer difference; freed slots are reused last-in, first-out.
    t.freeSlots.push_back(static_cast<uint32_t>(slot - t.slots.data()));
    --t.live;
    return object;
}

int ScriptHandles::LiveCount()
{
    return Table().live;
}
