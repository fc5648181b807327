#pragma once

class RenderDevice;

// Selects a texture (device handle, -1 for none) on one stage: one stage
// record handed to the device by itself.
void ApplyTextureTransform(RenderDevice* device, int stage, int texture);
