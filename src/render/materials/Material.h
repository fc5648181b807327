#pragma once

#include "render/device/RenderState.h"
#include "render/device/TextureTransformState.h"

#include <cstdint>

class Texture;

// The stream formats of a program's vertex streams (codes of the shader
// scripts' stream-format words).
struct StreamDef {
    explicit StreamDef(uint32_t format) : formats{format, 0, 0, 0}, count(1) {}
    StreamDef(uint32_t first, uint32_t second) : formats{first, second, 0, 0}, count(2) {}

    uint32_t formats[4];
    uint32_t count;
};

// Where a stage's texture comes from.
struct TextureBinding {
    static constexpr uint32_t kNone = 0;
    static constexpr uint32_t kOwnTexture = 1;
    // kFirstParameter + i is material parameter i (0 to 10).
    static constexpr uint32_t kFirstParameter = 2;
    static constexpr uint32_t kLastParameter = 12;
    static constexpr uint32_t kFrameBuffer = 13;
    static constexpr uint32_t kFirstExtraFrameBuffer = 14;
    static constexpr uint32_t kSecondExtraFrameBuffer = 15;

    uint32_t kind = kNone;
    Texture* texture = nullptr;  // used by kOwnTexture
};

// The five texture-animation values a caller hands in for the blend, alpha
// and detail transforms.
struct TextureAnimParams {
    float panU = 0.0f;
    float panV = 0.0f;
    float tileU = 1.0f;
    float tileV = 1.0f;
    float rotation = 0.0f;
};

// The per-draw parameters a caller fills before MaterialPass::ApplyStages:
// eleven textures, then the three animation records.
struct MaterialParams {
    enum TextureSlot : int {
        kColorMap, kLightMap, kNormalMap, kDetailMap, kCubeMap, kBlendMap,
        kAlphaMap, kEmissiveMap, kGlossMap, kEnvironmentCubeMap, kWarpMap,
        kTextureCount,
    };
    enum Transform : int { kBlendTransform, kAlphaTransform, kDetailTransform, kTransformCount };
    // The mask mesh drawing passes: textures 0 to 8 and the three transforms.
    static constexpr uint32_t kMeshMask = 0x39FF;

    // For each mask bit 0 to 10 set, in ascending order, the next texture of
    // the list; for each bit 11 to 13 set the next transform record. Entries
    // whose bit is clear keep their value.
    void SetMasked(uint32_t mask, Texture* const* textureList, const TextureAnimParams* const* transformList);

    Texture* textures[kTextureCount] = {};
    const TextureAnimParams* transforms[kTransformCount] = {};
};

// The three textures meshes and models draw a group with: colour map, light
// (second) map and normal map.
struct MaterialTextures : MaterialParams {
    void Set(Texture* color, Texture* second, Texture* normal)
    {
        textures[kColorMap] = color;
        textures[kLightMap] = second;
        textures[kNormalMap] = normal;
    }
};

// One pass of a material: render states, up to eight texture stages, the
// programs and an optional render target.
class MaterialPass {
public:
    static constexpr int kMaxStages = 8;
    static constexpr uint32_t kNoProgram = 0xFFFFFFFF;
    // Render targets of flags.
    static constexpr uint32_t kTargetFrameBuffer = 0x100000;
    static constexpr uint32_t kTargetFirstExtra = 0x200000;
    static constexpr uint32_t kTargetSecondExtra = 0x400000;
    // The first vertex-program register of the stage transforms (three each).
    static constexpr int kStageTransformRegister = 24;

    MaterialPass();
    MaterialPass(const MaterialPass& other) : MaterialPass() { CopyFrom(other); }
    MaterialPass& operator=(const MaterialPass& other)
    {
        CopyFrom(other);
        return *this;
    }

    void CopyFrom(const MaterialPass& other);
    // Render target, programs and render states, on the active material
    // system's device.
    void Apply() const;
    // Resolves the stage textures and transforms and hands the stages over.
    void ApplyStages(const MaterialParams& params);

    TextureBinding bindings[kMaxStages];
    TextureTransformState stages[kMaxStages];
    int32_t stageCount = 0;
    RenderState renderState;
    uint32_t vertexProgram = kNoProgram;
    uint32_t pixelProgram = kNoProgram;
    uint32_t flags = 0;
};

// What the shader scripts describe and drawing binds: up to four passes.
class Material {
public:
    static constexpr int kMaxPasses = 4;
    // Flags ("setflag").
    static constexpr uint32_t kWarp = 2;
    static constexpr uint32_t kTranslucent = 4;
    static constexpr uint32_t kReflective = 8;
    static constexpr uint32_t kRefractive = 16;
    static constexpr uint32_t kWater = 32;

    Material() = default;
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    // Everything, the reference count included.
    void CopyFrom(const Material& other);

    uint32_t flags = 0;
    MaterialPass passes[kMaxPasses];
    int32_t passCount = 0;
    int32_t referenceCount = 0;
};
