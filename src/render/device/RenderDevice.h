#pragma once

#include "core/Array.h"

#include <cstdint>

class FXTechnique;
class RenderState;
class String;
class Texture;
class TextureTransformState;
struct FogParams;
struct StreamDef;
class Matrix4;

// The device's compiled effect: its techniques and their annotations.
class FXEffect {
public:
    virtual ~FXEffect() = default;
    virtual bool GetTechniques(Array<FXTechnique>& out) = 0;
    // True when the technique carries the annotation; its text goes to out.
    virtual bool GetAnnotation(uint32_t technique, const char* key, String* out) = 0;
};

// The graphics layer every drawing call goes through. The server has none:
// CreateRenderDevice answers null and every caller tests for the renderer.
// Handles are the device's 32-bit values; kNoHandle stands for none.
class RenderDevice {
public:
    static constexpr uint32_t kNoHandle = 0xFFFFFFFF;
    // Kinds of CreateShader and SetShader.
    static constexpr int kVertexProgram = 1;
    static constexpr int kFragmentProgram = 2;
    // Kinds of ReleaseResources.
    static constexpr int kTextures = 1;
    static constexpr int kBuffers = 2;
    // Bits of capabilityFlags.
    static constexpr uint32_t kShadowMaps = 0x2;

    virtual ~RenderDevice() = default;

    virtual void Shutdown() = 0;
    // Bit 0 of the third mode value asks for full screen; non-zero on success.
    virtual int Init(int a, int b, int c, int d) = 0;
    virtual void SetViewport(int x, int y, int width, int height, float minDepth, float maxDepth) = 0;
    virtual void Clear(uint32_t argb) = 0;
    // Stores the device's handle in the texture; 0 there means failure.
    virtual void CreateTexture(Texture* texture) = 0;
    virtual void SetRenderTarget(Texture* target, int a, int b) = 0;
    virtual void RestoreRenderTarget() = 0;
    virtual void GetBackBufferSize(int* width, int* height) = 0;
    virtual void SetTexturePriority(Texture* texture, int priority) = 0;
    virtual void PreloadTexture(Texture* texture) = 0;
    // Format: vertex-format bits, or kIndexBuffer16 for 16-bit indices.
    virtual uint32_t CreateDynamicVertexBuffer(const void* initialData, uint32_t format, int elementCount,
                                               int elementSize) = 0;
    // First 0 and count 0 lock the whole buffer; null on failure.
    virtual void* LockVertexBuffer(uint32_t handle, int first, int count) = 0;
    virtual void UnlockVertexBuffer(uint32_t handle) = 0;
    // The program's bytes come with their count: the layer cannot find a
    // program's end by itself. Null program data asks for a fixed-function
    // vertex program.
    virtual uint32_t CreateShader(int kind, const void* program, uint32_t programSize, const StreamDef* streams,
                                  int streamCount) = 0;
    virtual void SetVertexShaderConstants(int firstRegister, const float* vectors, int registerCount) = 0;
    virtual void SetPixelShaderConstants(int firstRegister, const float* vectors, int registerCount) = 0;
    virtual void SetVertexShaderConstantsAlt(int registerIndex, const void* data, int count) = 0;
    virtual void SetShader(uint32_t program, int kind) = 0;
    virtual FXEffect* CreateEffect(int reserved, const void* data, uint32_t size) = 0;
    virtual void SetRenderStates(const RenderState* state) = 0;
    virtual void SetVertexBuffer(const uint32_t* vertexBuffers, int streamCount, uint32_t indexBuffer,
                                 int reserved) = 0;
    virtual void SetTextureTransform(const TextureTransformState* stages, int count) = 0;
    // Mode 0 turns fog off.
    virtual void SetFog(const FogParams* fog) = 0;
    // Start and counts as the callers' Parts give them; -1 for the vertex
    // range when no index buffer is bound.
    virtual void DrawPrimitive(int kind, int start, int primitiveCount, int firstVertex, int vertexCount,
                               int reserved) = 0;
    virtual void ReleaseResources(int kind, const uint32_t* handles, int count) = 0;
    virtual void SetWorldTransform(const Matrix4* world) = 0;
    virtual void SetViewTransform(const Matrix4* view) = 0;
    virtual void SetProjectionTransform(const Matrix4* projection) = 0;

    // Hardware class: 1 "tnl", 2 "nv20", 3 "nv25", 4 "r200", 5 "nv30",
    // 6 "nv40"; higher is more capable.
    int32_t hwClass = 0;
    // Dynamic-light drawing needs a level above 4.
    int32_t capabilityLevel = 0;
    uint32_t capabilityFlags = 0;
    // Texture quality for architecture, weapons, characters and skies.
    int32_t textureQuality[4] = {0, 0, 0, 0};

    // Format of an index buffer of 16-bit indices.
    static constexpr uint32_t kIndexBuffer16 = 0x1000000;
};

// A device of the kind, or null when the kind is not available. The factory
// asks the installed maker; no program installs one but tests and tools, so
// on the server every kind answers null.
RenderDevice* CreateRenderDevice(int kind);
void ReleaseRenderDevice(RenderDevice* device);

// The maker CreateRenderDevice asks; null uninstalls it. Returns the maker
// that was installed before, so a caller can put it back.
using RenderDeviceFactory = RenderDevice* (*)(int kind);
RenderDeviceFactory SetRenderDeviceFactory(RenderDeviceFactory factory);
