/*
 * Sets up, copies, rescales, restarts and stops particle emitters. CopyFrom turns a definition
 * into a fresh instance, and SetScale recomputes an instance's ranges from the record its
 * definition field points to. Restart and Stop hand an instance's particles back to the shared
 * pool.
 */
#include "render/effects/EmitterDefinition.h"

#include "render/effects/ParticlePool.h"

EmitterDefinition::EmitterDefinition()
{
    rotation.SetIdentity();
}

void EmitterDefinition::CopyFrom(const EmitterDefinition& d)
{
    // Callers copy only into instances that hold no particles.
    firstParticle = nullptr;
    lastParticle = nullptr;
    liveCount = 0;
    spawnedCount = 0;
    SetFlag(kDying, false);
    bounds.Reset();

    maxParticles = d.maxParticles;
    SetFlag(kActive, d.HasFlag(kActive));
    name = d.name;
    textureName = d.textureName;
    texture = d.texture;
    warpTextureName = d.warpTextureName;
    warpTexture = d.warpTexture;
    materialName = d.materialName;
    material = d.material;
    // The pool pointer is shared, so every instance copied from one definition frees its particles
    // into the same pool.
    pool = d.pool;
    position = d.position;
    positionRange = d.positionRange;
    startVelocity = d.startVelocity;
    endVelocity = d.endVelocity;
    acceleration = d.acceleration;
    startSize = d.startSize;
    endSize = d.endSize;
    lifetime = d.lifetime;
    immortal = d.immortal;
    alphaStart = d.alphaStart;
    alphaEnd = d.alphaEnd;
    alphaMiddle = d.alphaMiddle;
    fadeTimes = d.fadeTimes;
    velocityBlend = d.velocityBlend;
    rotationSpeed = d.rotationSpeed;
    // These six bits plus kActive above and kDying cleared above cover all eight flag bits.
    for (uint8_t bit : {kSaved, kEvolve, kWarp, kColorOverLife, kRandomNormal, kDepthTest})
        SetFlag(bit, d.HasFlag(bit));
    thickness = d.thickness;
    length = d.length;
    color = d.color;
    spawnInterval = d.spawnInterval;
    spawnTimer = d.spawnInterval;
    type = d.type;
    blendMode = d.blendMode;
    rotation = d.rotation;
    textureAnimationRate = d.textureAnimationRate;
    killDistanceSquared = d.killDistanceSquared;
    detailLevel = d.detailLevel;
}

void EmitterDefinition::SetScale(float s)
{
    // Each call starts from the definition's values, not the current ones, so scaling by 2 and
    // then by 3 leaves 3 times the definition. Position, colour, lifetime and rotation speed are
    // not scaled.
    if (!definition)
        return;
    const EmitterDefinition& d = *definition;
    auto scaled = [s](const VectorRange& r) { return VectorRange{r.min * s, r.max * s}; };
    auto scaledPair = [s](const FloatRange& r) { return FloatRange{r.min * s, r.max * s}; };
    positionRange = scaled(d.positionRange);
    startVelocity = scaled(d.startVelocity);
    endVelocity = scaled(d.endVelocity);
    acceleration = scaled(d.acceleration);
    startSize = scaledPair(d.startSize);
    endSize = scaledPair(d.endSize);
    thickness = scaledPair(d.thickness);
    length = scaledPair(d.length);
}

void EmitterDefinition::Restart()
{
    liveCount = 0;
    spawnedCount = 0;
    spawnTimer = spawnInterval;
    SetFlag(kActive, true);
    SetFlag(kDying, false);
    // The next link is read before Free so the freed node is never touched again; each freed
    // particle also lowers the pool's own live count.
    for (Particle* p = firstParticle; p;) {
        Particle* next = p->next;
        pool->Free(p);
        pool->liveCount--;
        p = next;
    }
    firstParticle = nullptr;
    lastParticle = nullptr;
}

void EmitterDefinition::Stop(bool release)
{
    // With release, Restart empties the list and then kActive is cleared, which leaves an inactive
    // emitter with no particles.
    if (release) {
        Restart();
        SetFlag(kActive, false);
        return;
    }
    immortal = 0;
    SetFlag(kDying, true);
    SetFlag(kEvolve, false);
}
