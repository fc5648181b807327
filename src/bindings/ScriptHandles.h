#pragma once

#include <cstdint>
#include <vector>

// Engine objects that are not entities (point arrays, script messages, ...)
// reach the scripts as light userdata, which a script can forge (ToLightUD)
// or keep after the object is gone. So the scripts never see the object's
// address: they get a handle of this table, which records the object, its
// kind and whether it still lives. A handle that fails the check resolves to
// null, so every entry gives its answer for "no object".
//
// A handle is (generation << kSlotBits) | (slot + 1): never 0, below 2^53 so
// that it survives the trip through a script number, and a freed slot gets a
// new generation, so an old handle never names the slot's next object.
class ScriptHandles {
public:
    enum Kind : uint8_t {
        KindNone = 0,
        KindPointArray,
        KindNetMessage,
        // The network's receive buffer lent to GetNetEvent: readable only.
        KindReceivedNetMessage,
        // A path of the zone/portal pathfinder (PATH library).
        KindPathfinderPath,
        // FS: a file open for writing (the file system owns it and closes
        // what is left open at exit) and a pack mounted by the scripts.
        KindFile,
        KindPack,
        // MATERIAL: a texture of the renderer's material system, which owns it.
        KindTexture,
    };

    // Frees an object the scripts own.
    using Destroyer = void (*)(void* object);

    // A new handle for a live object (null objects get the null handle).
    // Objects the scripts own come with their destroyer: whatever they still
    // hold when the process ends is freed with the table, not leaked.
    static void* Add(void* object, Kind kind, Destroyer destroy = nullptr);
    // The object behind a live handle of that kind; null otherwise.
    static void* Resolve(const void* handle, Kind kind);
    // Resolves and retires the handle in one step: the object (for the caller
    // to destroy) or null; afterwards the handle resolves to null.
    static void* Remove(const void* handle, Kind kind);
    // Live handles (for tests and statistics).
    static int LiveCount();

private:
    static constexpr int kSlotBits = 24;
    static constexpr uint64_t kSlotMask = (uint64_t(1) << kSlotBits) - 1;
    static constexpr uint32_t kGenerationMask = (uint32_t(1) << 28) - 1;

    ScriptHandles() = default;
    ~ScriptHandles();

    struct Slot {
        void* object = nullptr;
        Destroyer destroy = nullptr;
        uint32_t generation = 1;
        Kind kind = KindNone;
    };

    static ScriptHandles& Table();
    Slot* Find(const void* handle, Kind kind);

    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    int live = 0;
};
