/*
 * Wraps one newly built stage record, holding only stage and texture, in a device call.
 */
#include "render/device/ApplyTextureTransform.h"

#include "render/device/RenderDevice.h"
#include "render/device/TextureTransformState.h"

void ApplyTextureTransform(RenderDevice* device, int stage, int texture)
{
    const TextureTransformState record(stage, texture);
    device->SetTextureTransform(&record, 1);
}
