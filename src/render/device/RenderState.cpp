/*
 * Builds the default pass state that RenderStateChanges compares against: depth test, depth write
 * and colour write on, less-equal depth, always-pass alpha and stencil, and cull mode 1.
 */
#include "render/device/RenderState.h"

RenderState::RenderState()
    : switches(kDepthTest | kDepthWrite | kColorWrite),
      moreSwitches(kNormalizeNormals),
      depthFunc(kLessEqual),
      alphaFunc(kAlways),
      alphaRef(0),
      stencilFunc(kAlways),
      stencilRef(0),
      stencilMask(255),
      stencilFailOp(kKeep),
      stencilDepthFailOp(kKeep),
      stencilPassOp(kKeep),
      blendMode(0),
      cullMode(1),
      fillMode(0),
      constColor(0),
      ambientColor(0),
      lastWord(0)
{
}

void RenderState::SetAlphaTest(bool on)
{
    if (on)
        switches = uint8_t(switches | kAlphaTest);
    else
        switches = uint8_t(switches & ~kAlphaTest);
}
