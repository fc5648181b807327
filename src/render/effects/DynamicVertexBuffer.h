#pragma once

#include <cstdint>

class RenderDevice;

// A device vertex buffer handed out as a ring: each Lock takes the next n
// elements, restarting at element 0 when they would run past the end. Starts
// and counts are elements, never bytes.
class DynamicVertexBuffer {
public:
    static constexpr uint32_t kNoBuffer = 0xFFFFFFFF;
    // Effect rings: 4096 effect vertices of format 0x106.
    static constexpr int kEffectCapacity = 4096;
    static constexpr uint32_t kEffectFormat = 0x106;
    static constexpr int kEffectVertexSize = 24;

    explicit DynamicVertexBuffer(int capacity = kEffectCapacity) : capacity(capacity) {}
    ~DynamicVertexBuffer() = default;
    DynamicVertexBuffer(const DynamicVertexBuffer&) = delete;
    DynamicVertexBuffer& operator=(const DynamicVertexBuffer&) = delete;

    // Makes the device buffer (no initial data); false when the device
    // gives none.
    bool Create(RenderDevice* on);
    // Frees the device buffer when there is one.
    void Release();
    // The next n elements, or null when n exceeds the capacity (the
    // counters stay advanced). Restarts at 0 when the ring is full.
    void* Lock(int n);
    // Ends the latest lock; its first element.
    int Unlock();
    // Rounds the used count up to a multiple of n (a power of two), so a
    // later quad batch starts on a quad boundary after an odd-sized lock.
    void AlignUsed(int n) { used = (used + n - 1) & ~(n - 1); }

    uint32_t GetHandle() const { return handle; }
    int GetCapacity() const { return capacity; }
    int GetUsed() const { return used; }
    int GetLastStart() const { return lastStart; }

private:
    RenderDevice* device = nullptr;
    uint32_t handle = kNoBuffer;
    int used = 0;
    int lastStart = 0;
    int capacity;
};
