#pragma once

#include <cstdint>

class LogFile;

// Fixed-function state of one material pass, handed to the render device
// whole. The server never draws; only the defaults matter to it.
class RenderState {
public:
    // Bits of switches.
    static constexpr uint8_t kDepthTest = 0x01;
    static constexpr uint8_t kDepthWrite = 0x02;
    static constexpr uint8_t kColorWrite = 0x04;
    static constexpr uint8_t kAlphaWrite = 0x08;
    static constexpr uint8_t kStencilTest = 0x10;
    static constexpr uint8_t kAlphaTest = 0x20;
    static constexpr uint8_t kLighting = 0x80;
    // Bits of moreSwitches.
    static constexpr uint8_t kNormalizeNormals = 0x01;
    static constexpr uint8_t kSpecular = 0x02;

    // Comparison codes of the depth, alpha and stencil functions.
    enum Compare : uint8_t {
        kNever = 0, kLess = 1, kEqual = 2, kLessEqual = 3,
        kGreater = 4, kNotEqual = 5, kGreaterEqual = 6, kAlways = 7,
    };
    // Stencil operations.
    enum StencilOp : uint8_t { kKeep = 0, kZero = 1, kReplace = 2 };

    uint8_t switches;
    uint8_t moreSwitches;
    uint8_t depthFunc;
    uint8_t alphaFunc;
    uint8_t alphaRef;
    uint8_t stencilFunc;
    uint8_t stencilRef;
    uint8_t stencilMask;
    uint8_t stencilFailOp;
    uint8_t stencilDepthFailOp;
    uint8_t stencilPassOp;
    uint8_t blendMode;
    uint8_t cullMode;
    uint8_t fillMode;
    uint32_t constColor;     // 0xAARRGGBB
    uint32_t ambientColor;   // 0xAARRGGBB
    uint32_t lastWord;

    RenderState();

    void SetAlphaTest(bool on);
    void SetBlend(uint8_t mode) { blendMode = mode; }
    void SetCull(uint8_t mode) { cullMode = mode; }
    uint8_t GetBlend() const { return blendMode; }
    void SetConstColor(uint32_t color) { constColor = color; }

    // Logs one line per field that differs from a default block: a
    // debugging aid.
    static void Dump(const RenderState& state, LogFile* log);
};
