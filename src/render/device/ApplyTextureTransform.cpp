#include "render/device/ApplyTextureTransform.h"

#include "render/device/RenderDevice.h"
#include "render/device/TextureTransformState.h"

void ApplyTextureTransform(RenderDevice* device, int a, int b) {
    if (!device) {
        return;
    }
    const TextureTransformState state(a, b);
    device->SetTextureTransform(&state, 1);
}
