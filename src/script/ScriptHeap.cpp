#include "script/ScriptHeap.h"

#include <cstdlib>

ScriptHeap gScriptHeap;

void* ScriptHeap::Allocate(void* userData, void* block, size_t oldSize, size_t newSize)
{
    ScriptHeap* heap = static_cast<ScriptHeap*>(userData);
    if (newSize == 0) {
        if (block) {
            free(block);
            heap->bytesInUse -= oldSize;
        }
        return nullptr;
    }
    size_t current = block ? oldSize : 0;
    // A script that allocates without end fails here, with Lua's memory
    // error, instead of taking the machine's memory.
    if (newSize > current && heap->bytesInUse - current + newSize > MaxBytes)
        return nullptr;
    void* result = realloc(block, newSize);
    if (!result)
        return nullptr;  // Lua keeps the old block and raises its memory error
    heap->bytesInUse = heap->bytesInUse - current + newSize;
    if (heap->bytesInUse > heap->peakBytes)
        heap->peakBytes = heap->bytesInUse;
    return result;
}
