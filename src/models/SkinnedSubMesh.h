#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "world/Mesh.h"

#include <cstdint>

struct BoneInfluence {
    uint16_t bone = 0;
    float weight = 0.0f;
};

// Device skinning data: palette positions and weights of one vertex.
struct PaletteWeights {
    float w0 = 0.0f, w1 = 0.0f, w2 = 0.0f;
    uint8_t i0 = 0, i1 = 0, i2 = 0, i3 = 0;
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
};
