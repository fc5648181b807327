#include "render/device/TextureTransformState.h"

TextureTransformState::TextureTransformState(int stage_, int texture_)
    : stageBytes{0, 0},
      stage(stage_),
      texture(texture_),
      reserved(0),
      tile{1.0f, 1.0f},
      pan{0.0f, 0.0f},
      baseMatrix(gIdentityMatrix),
      rotation(0.0f),
      currentMatrix(gIdentityMatrix),
      transformSource(0),
      transformOptions(0)
{
}
