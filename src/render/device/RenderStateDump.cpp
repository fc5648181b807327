/*
 * Turns a RenderState into text lines that name only the fields differing from a newly constructed
 * default, then feeds them to a log. RenderStateChanges builds the whole string first, formatting
 * each line through a 128-byte buffer. RenderState::Dump then splits that string at newlines, so
 * each Printf call receives one line.
 */
#include "render/device/RenderStateDump.h"

#include "core/LogFile.h"
#include "render/device/RenderNames.h"
#include "render/device/RenderState.h"

#include <cstdarg>
#include <cstdio>

namespace {

// The format attribute lets the compiler check each call's arguments against its printf format
// string.
void AppendLine(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

void AppendLine(std::string& out, const char* format, ...)
{
    char line[128];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts any line longer than 127 characters and always terminates the buffer.
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
}

int Bit(uint8_t bits, uint8_t mask)
{
    // Reduces a masked bit to 0 or 1, so bits at any position compare equal and print through %d.
    return (bits & mask) ? 1 : 0;
}

} // namespace

std::string RenderStateChanges(const RenderState& s)
{
    // A default-constructed block is the reference, so changing the RenderState constructor
    // changes which fields appear.
    const RenderState d;
    std::string out;
    if (s.depthFunc != d.depthFunc)
        AppendLine(out, "\t\tSetDepthFunc %s\n", CompareFunctionName(s.depthFunc));
    if (Bit(s.switches, RenderState::kDepthTest) != Bit(d.switches, RenderState::kDepthTest))
        AppendLine(out, "\t\tSetDepthTest: %d\n", Bit(s.switches, RenderState::kDepthTest));
    if (Bit(s.switches, RenderState::kDepthWrite) != Bit(d.switches, RenderState::kDepthWrite))
        AppendLine(out, "\t\tSetDepthWrite: %d\n", Bit(s.switches, RenderState::kDepthWrite));
    // Stencil test prints "1" or "0" through %s, the same text the %d lines give.
    if (Bit(s.switches, RenderState::kStencilTest) != Bit(d.switches, RenderState::kStencilTest))
        AppendLine(out, "\t\tSetStencilTest: %s\n", Bit(s.switches, RenderState::kStencilTest) ? "1" : "0");
    if (s.stencilFailOp != d.stencilFailOp)
        AppendLine(out, "\t\tSetStencilFailOp: %s\n", StencilOpName(s.stencilFailOp));
    if (s.stencilDepthFailOp != d.stencilDepthFailOp)
        AppendLine(out, "\t\tSetStencilZFailOp: %s\n", StencilOpName(s.stencilDepthFailOp));
    if (s.stencilPassOp != d.stencilPassOp)
        AppendLine(out, "\t\tSetStencilPassOp: %s\n", StencilOpName(s.stencilPassOp));
    if (s.alphaFunc != d.alphaFunc)
        AppendLine(out, "\t\tSetAlphaFunc: %s\n", CompareFunctionName(s.alphaFunc));
    if (Bit(s.switches, RenderState::kAlphaTest) != Bit(d.switches, RenderState::kAlphaTest))
        AppendLine(out, "\t\tSetAlphaTest: %d\n", Bit(s.switches, RenderState::kAlphaTest));
    if (s.alphaRef != d.alphaRef)
        AppendLine(out, "\t\tSetAlphaRef: %d\n", s.alphaRef);
    if (Bit(s.switches, RenderState::kLighting) != Bit(d.switches, RenderState::kLighting))
        AppendLine(out, "\t\tSetLighting: %d\n", Bit(s.switches, RenderState::kLighting));
    if (Bit(s.moreSwitches, RenderState::kNormalizeNormals) != Bit(d.moreSwitches, RenderState::kNormalizeNormals))
        AppendLine(out, "\t\tSetNormalizeNormals: %d\n", Bit(s.moreSwitches, RenderState::kNormalizeNormals));
    if (Bit(s.moreSwitches, RenderState::kSpecular) != Bit(d.moreSwitches, RenderState::kSpecular))
        AppendLine(out, "\t\tSetSpecularEnable: %d\n", Bit(s.moreSwitches, RenderState::kSpecular));
    if (s.blendMode != d.blendMode)
        AppendLine(out, "\t\tSetBlendMode: %s\n", BlendModeName(s.blendMode));
    if (s.fillMode != d.fillMode)
        AppendLine(out, "\t\tSetFillMode: %s\n", FillModeName(s.fillMode));
    if (s.cullMode != d.cullMode)
        AppendLine(out, "\t\tSetCullMode: %s\n", CullModeName(s.cullMode));
    if (s.constColor != d.constColor)
        AppendLine(out, "\t\tSetConstColor: %08x\n", s.constColor);
    // Colour and alpha write share one line: a change to either bit prints both current bits.
    int rgb = Bit(s.switches, RenderState::kColorWrite), alpha = Bit(s.switches, RenderState::kAlphaWrite);
    if (rgb != Bit(d.switches, RenderState::kColorWrite) || alpha != Bit(d.switches, RenderState::kAlphaWrite))
        AppendLine(out, "\t\tSetColorWrite: RGB:%d A:%d\n", rgb, alpha);
    if (s.ambientColor != d.ambientColor)
        AppendLine(out, "\t\tSetAmbientColor: %08x\n", s.ambientColor);
    return out;
}

void RenderState::Dump(const RenderState& state, LogFile* log)
{
    // A null log dumps nothing, and the changes are not even computed.
    if (!log)
        return;
    const std::string changes = RenderStateChanges(state);
    for (size_t start = 0; start < changes.size();) {
        // end lands just past the next newline, so each Printf gets one line together with its
        // newline.
        size_t end = changes.find('\n', start) + 1;
        log->Printf("%s", changes.substr(start, end - start).c_str());
        start = end;
    }
}
