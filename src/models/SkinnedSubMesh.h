#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "world/Mesh.h"

#include <cstdint>

class Material;
class Texture;

struct BoneInfluence {
    uint16_t bone = 0;
    float weight = 0.0f;
};

// Device skinning data: palette positions and weights of one vertex.
struct PaletteWeights {
    float w0 = 0.0f, w1 = 0.0f, w2 = 0.0f;
    uint8_t i0 = 0, i1 = 0, i2 = 0, i3 = 0;
};

// The textures one material group draws with.
struct SkinnedGroupTextures {
    Texture* texture = nullptr;
    Texture* glow = nullptr;
};

// One skinned part of an animated mesh: Mesh geometry whose vertices carry
// bone influences.
class SkinnedSubMesh : public Mesh {
public:
    int32_t maxInfluences = 0;
    uint8_t lit = 1;
    uint8_t warp = 0;
    String name;
    Array<Array<BoneInfluence>> influences;   // one list per vertex
    Array<uint16_t> palette;
    Array<PaletteWeights> paletteWeights;
    int32_t weightsStream = -1;
    uint32_t technique = 0x80000000u;

    // Drawing resources; all stay null without a renderer. The streams are
    // the Mesh's device buffers (vertex, normal/tangent, index).
    Material* material = nullptr;
    Material* volumeMaterial = nullptr;
    Material* shadowMaterial = nullptr;
    Material* blurMaterial = nullptr;
    Material* ghostMaterial = nullptr;
    Texture* normalMap = nullptr;
    Array<SkinnedGroupTextures> groupTextures;   // one per material group
};

// Values of technique.
enum : uint32_t {
    SKIN_TECHNIQUE_NONE = 0x80000000u,
    SKIN_TECHNIQUE_PROCESSOR = 1,
    SKIN_TECHNIQUE_PROCESSOR_PERPIXEL = 2,
    SKIN_TECHNIQUE_PALETTE = 4,
    SKIN_TECHNIQUE_PALETTE_PERPIXEL = 8,
    SKIN_TECHNIQUE_PALETTE_WATER = 16,
};
