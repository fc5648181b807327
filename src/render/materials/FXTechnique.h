#pragma once

#include "core/String.h"

#include <cstdint>

// One pass of a compiled effect's technique: the programs' bytes stay owned
// by the effect object and live as long as it does.
class FXPass {
public:
    String name;
    const void* vertexProgram = nullptr;
    uint32_t vertexProgramSize = 0;
    const void* pixelProgram = nullptr;
    uint32_t pixelProgramSize = 0;
};

// A technique of a compiled effect, as FXEffect::GetTechniques lists them.
// Only the first pass is used.
class FXTechnique {
public:
    static constexpr int kMaxPasses = 4;

    String name;
    int32_t passCount = 0;
    // For FXEffect::GetAnnotation.
    uint32_t handle = 0;
    FXPass passes[kMaxPasses];
};
