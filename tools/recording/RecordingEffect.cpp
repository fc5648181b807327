/*
 * Parses a line-based effect text into techniques with annotations and passes, then presents them
 * through the FXEffect interface. The first line must read FXTEXT. Each later line is a technique,
 * annotation or pass keyword line, and annotation and pass lines attach to the most recent
 * technique. Any malformed line makes Parse return null rather than a partial effect.
 * GetTechniques hands out 1-based handles, and GetAnnotation takes the same handles back.
 */
#include "RecordingEffect.h"

#include <charconv>
#include <sstream>

namespace {

// Trims leading spaces and tabs and trailing whitespace including a carriage return: "  hot key
// \r" yields "hot key", and a blank remainder yields an empty string.
std::string RestOfLine(std::istringstream& words)
{
    std::string rest;
    std::getline(words, rest);
    const size_t first = rest.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const size_t last = rest.find_last_not_of(" \t\r");
    return rest.substr(first, last - first + 1);
}

}

std::unique_ptr<RecordingEffect> RecordingEffect::Parse(std::string_view text)
{
    std::istringstream lines{std::string(text)};
    std::string line;
    // Only trailing whitespace is ignored, so a leading space fails. For an empty or all-blank
    // line, find_last_not_of gives npos, npos + 1 wraps to 0, and the empty substring is rejected.
    if (!std::getline(lines, line) || line.substr(0, line.find_last_not_of(" \t\r") + 1) != "FXTEXT")
        return nullptr;
    auto effect = std::make_unique<RecordingEffect>();
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        // Blank lines and lines whose first word starts with # are skipped.
        if (!(words >> word) || word[0] == '#')
            continue;
        if (word == "technique") {
            Technique technique;
            if (!(words >> technique.name))
                return nullptr;
            std::string count;
            // The pass count is optional and stays 1 when absent; it must be a whole integer word,
            // so "3x" rejects the effect.
            if (words >> count) {
                const auto [end, fault] =
                    std::from_chars(count.data(), count.data() + count.size(), technique.passCount);
                if (fault != std::errc() || end != count.data() + count.size())
                    return nullptr;
            }
            effect->techniques.push_back(std::move(technique));
            continue;
        }
        // An annotation or pass line before any technique line has nothing to attach to, so the
        // text is rejected.
        if (effect->techniques.empty())
            return nullptr;
        Technique& technique = effect->techniques.back();
        if (word == "annotation") {
            std::string key;
            if (!(words >> key))
                return nullptr;
            // The value is the trimmed rest of the line and may be empty.
            technique.annotations.emplace_back(key, RestOfLine(words));
        } else if (word == "pass") {
            Pass pass;
            if (!(words >> pass.name))
                return nullptr;
            std::string which;
            // The vs and ps pairs may come in either order, and a repeated one overwrites the
            // earlier program; an unpaired last word or any other tag rejects the effect.
            while (words >> which) {
                std::string program;
                if (!(words >> program) || (which != "vs" && which != "ps"))
                    return nullptr;
                (which == "vs" ? pass.vertexProgram : pass.pixelProgram) = program;
            }
            // Only the first four passes of a technique are kept; later pass lines are still
            // checked, then dropped.
            if (technique.passes.size() < 4)
                technique.passes.push_back(std::move(pass));
        } else {
            return nullptr;
        }
    }
    return effect;
}

bool RecordingEffect::GetTechniques(Array<FXTechnique>& out)
{
    for (size_t t = 0; t < techniques.size(); t++) {
        const Technique& source = techniques[t];
        FXTechnique technique;
        technique.name = String(source.name.c_str());
        // This is the declared count from the technique line, independent of how many pass lines
        // followed.
        technique.passCount = source.passCount;
        // The handle is the index plus one, so 0 is never a valid handle and GetAnnotation rejects
        // it.
        technique.handle = static_cast<uint32_t>(t + 1);
        for (size_t p = 0; p < source.passes.size(); p++) {
            const Pass& pass = source.passes[p];
            FXPass& target = technique.passes[p];
            target.name = String(pass.name.c_str());
            if (!pass.vertexProgram.empty()) {
                // These pointers refer into this effect's own strings and stay valid only while
                // the effect lives and its techniques are unchanged.
                target.vertexProgram = pass.vertexProgram.c_str();
                target.vertexProgramSize = static_cast<uint32_t>(pass.vertexProgram.size());
            }
            if (!pass.pixelProgram.empty()) {
                target.pixelProgram = pass.pixelProgram.c_str();
                target.pixelProgramSize = static_cast<uint32_t>(pass.pixelProgram.size());
            }
        }
        out.Push(technique);
    }
    return true;
}

bool RecordingEffect::GetAnnotation(uint32_t technique, const char* key, String* out)
{
    if (technique == 0 || technique > techniques.size())
        return false;
    // With duplicate keys, the first one listed wins.
    for (const auto& [name, value] : techniques[technique - 1].annotations) {
        if (name == key) {
            // A null out just tests whether the key exists.
            if (out)
                *out = String(value.c_str());
            return true;
        }
    }
    return false;
}
