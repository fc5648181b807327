#include "render/effects/ParticleRenderers.h"

void DrawParticleEffect(ParticleFX& /*effect*/, Renderer& /*renderer*/)
{
}
