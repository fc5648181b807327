#pragma once

#include "core/String.h"

#include <cstdint>

// One texture of the renderer: the whole file (or texels made in memory)
// kept in memory, and the device's handle of it. Records live in the
// MaterialSystem's texture table; loading and unloading only fill and empty
// them.
class Texture {
public:
    // Kinds, the format byte.
    static constexpr uint8_t kPlain = 0;
    static constexpr uint8_t kCubeMap = 1;
    static constexpr uint8_t kNormalizationCubeMap = 22;

    // Flags. Bits not named here come from callers and reach the device
    // unchanged.
    static constexpr uint32_t kNotLoadable = 0x1;     // no file, or made by the system
    static constexpr uint32_t kDudv = 0x4;            // map names containing "dudv"
    static constexpr uint32_t kFramesMark = 0x8;      // set together with kFrames
    static constexpr uint32_t kMemory32 = 0x0800;     // made in memory, 32-bit texels
    static constexpr uint32_t kMemoryOther = 0x1000;  // made in memory, other texel sizes
    static constexpr uint32_t kFrames = 0x2000;       // a numbered frame sequence
    static constexpr uint32_t kKeep = 0x4000;         // never unloaded when unreferenced
    static constexpr uint32_t kNoReload = 0x8000;
    // The special textures of the material system.
    static constexpr uint32_t kSpecialFlags = 0x4003;
    static constexpr uint32_t kSpecialLoadFlags = 0x400a;

    static constexpr int kMaxFrames = 32;
    // Handle of a texture whose creation is impossible (file missing).
    static constexpr uint32_t kNoHandle = 0xFFFFFFFF;

    Texture(uint8_t format = kPlain, uint32_t flags = 0);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Reads the whole file through gFileSystem, replacing any data held;
    // false when the file does not open.
    bool LoadFileData(const char* path);
    void FreeFileData();

    bool IsFrameSequence() const { return (flags & kFrames) != 0; }

    uint8_t format;
    uint8_t secondByte = 0;
    uint32_t flags;
    uint32_t animatedByTime = 0;
    float frameRate = 0.0f;
    int32_t referenceCount = 0;
    uint8_t* fileData = nullptr;  // malloc'd
    uint32_t dataSize = 0;
    // 0 not created, kNoHandle impossible, else the device's handle (for a
    // frame sequence the frame in use).
    uint32_t handle = 0;
    int32_t frameCount = 0;
    uint32_t frames[kMaxFrames] = {};
    int32_t width = 0;
    int32_t height = 0;
    String fileName;
    // Passed through from the caller to the device.
    uint32_t extra = 0;
};
