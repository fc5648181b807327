#include "render/device/RenderDevice.h"

RenderDevice* CreateRenderDevice(int /*kind*/)
{
    // No graphics layer is linked into this program.
    return nullptr;
}

void ReleaseRenderDevice(RenderDevice* device)
{
    delete device;
}
