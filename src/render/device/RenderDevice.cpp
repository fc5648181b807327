/*
 * Keeps one process-wide device maker: CreateRenderDevice asks it and answers null when none is
 * installed, while SetRenderDeviceFactory swaps it and returns the old one.
 */
#include "render/device/RenderDevice.h"

namespace {

// No graphics layer is linked into the programs themselves.
RenderDeviceFactory gDeviceFactory = nullptr;

}

RenderDevice* CreateRenderDevice(int kind)
{
    return gDeviceFactory ? gDeviceFactory(kind) : nullptr;
}

void ReleaseRenderDevice(RenderDevice* device)
{
    delete device;
}

RenderDeviceFactory SetRenderDeviceFactory(RenderDeviceFactory factory)
{
    RenderDeviceFactory previous = gDeviceFactory;
    gDeviceFactory = factory;
    return previous;
}
