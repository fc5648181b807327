#pragma once

#include <cstdint>

class RenderDevice;
struct Camera;

// The renderer object and the render settings that drawing code reads. The
// Engine's renderer pointer stays null on the server.
class Renderer {
public:
    // Bits of options.
    static constexpr uint8_t kFullScreen = 0x1;
    static constexpr uint8_t kShadows = 0x2;
    static constexpr uint8_t kWarpEffects = 0x4;
    static constexpr uint8_t kOptionBit3 = 0x8;

    Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    Camera* GetCamera() const { return camera; }
    void SetCamera(Camera* current) { camera = current; }
    RenderDevice* GetDevice() const { return device; }

    uint8_t options = kShadows;
    uint8_t secondOption = 0;

private:
    RenderDevice* device = nullptr;
    Camera* camera = nullptr;
};
