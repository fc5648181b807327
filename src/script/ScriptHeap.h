#pragma once

#include <cstddef>

// The script engine's private heap: every allocation of the Lua state goes
// through it, so the engine can tell how much memory the scripts hold.
class ScriptHeap {
public:
    // Most the scripts may hold; the demo game needs a few megabytes.
    static constexpr size_t MaxBytes = size_t{256} << 20;

    // Lua's allocator interface (lua_Alloc); userData is the ScriptHeap.
    static void* Allocate(void* userData, void* block, size_t oldSize, size_t newSize);

    size_t GetBytesInUse() const { return bytesInUse; }
    size_t GetPeakBytes() const { return peakBytes; }

private:
    size_t bytesInUse = 0;
    size_t peakBytes = 0;
};

extern ScriptHeap gScriptHeap;
