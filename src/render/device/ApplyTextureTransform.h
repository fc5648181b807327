#pragma once

class RenderDevice;

// Hands the device one stage record built for stage a with texture handle b.
void ApplyTextureTransform(RenderDevice* device, int a, int b);
