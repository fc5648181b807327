#pragma once

#include "render/materials/FXTechnique.h"
#include "render/device/RenderDevice.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The recording device's compiled effect: techniques, their annotations and
// their programs read from effect text (format in RecordingDevice.h).
class RecordingEffect final : public FXEffect {
public:
    // Null when the text is not effect text.
    static std::unique_ptr<RecordingEffect> Parse(std::string_view text);

    bool GetTechniques(Array<FXTechnique>& out) override;
    bool GetAnnotation(uint32_t technique, const char* key, String* out) override;

private:
    struct Pass {
        std::string name;
        std::string vertexProgram;
        std::string pixelProgram;
    };
    struct Technique {
        std::string name;
        int passCount = 1;
        std::vector<std::pair<std::string, std::string>> annotations;
        std::vector<Pass> passes;
    };
    std::vector<Technique> techniques;
};
