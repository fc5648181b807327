/*
 * Runs one device vertex buffer as a ring. Create makes the buffer and zeroes the counters, Lock
 * reserves and maps the next elements, and Unlock unmaps them and returns the start a draw needs.
 * Release frees the buffer.
 */
#include "render/effects/DynamicVertexBuffer.h"

#include "render/device/RenderDevice.h"

bool DynamicVertexBuffer::Create(RenderDevice* on)
{
    device = on;
    used = 0;
    lastStart = 0;
    handle = device ? device->CreateDynamicVertexBuffer(nullptr, kEffectFormat, capacity, kEffectVertexSize)
                    : kNoBuffer;
    return handle != kNoBuffer;
}

void DynamicVertexBuffer::Release()
{
    if (handle == kNoBuffer)
        return;
    // Freed on the device it was made on, which is the Engine's device.
    if (device)
        device->ReleaseResources(2, &handle, 1);
    handle = kNoBuffer;
}

void* DynamicVertexBuffer::Lock(int n)
{
    lastStart = used;
    used += n;
    // With capacity 4096 and used 4000, Lock(200) would reach 4200, so the run restarts at element
    // 0 and used becomes 200.
    if (used > capacity) {
        if (n > capacity)
            return nullptr;
        lastStart = 0;
        used = n;
    }
    return device ? device->LockVertexBuffer(handle, lastStart, n) : nullptr;
}

int DynamicVertexBuffer::Unlock()
{
    if (device)
        device->UnlockVertexBuffer(handle);
    return lastStart;
}
