#pragma once

#include "core/String.h"
#include "math/AABB.h"
#include "math/Quaternion.h"
#include "math/Vector3.h"

#include <cstdint>

class Entity;
class Material;
class Texture;
struct Particle;
struct ParticlePool;

// A (min, max) pair of reals.
struct FloatRange {
    float min = 0.0f;
    float max = 0.0f;
};

// A box of vectors: each component is drawn or interpolated on its own.
struct VectorRange {
    Vector3 min{0.0f, 0.0f, 0.0f};
    Vector3 max{0.0f, 0.0f, 0.0f};
};

// One particle emitter. The same record serves as a definition (read from its
// file and cached by name in the particle system) and as an instance (a copy
// attached to one particle effect, owning that emitter's live particles).
class EmitterDefinition {
public:
    // Bits of flags.
    static constexpr uint8_t kActive = 0x01;
    static constexpr uint8_t kRandomNormal = 0x02;
    static constexpr uint8_t kSaved = 0x04;
    static constexpr uint8_t kEvolve = 0x08;
    static constexpr uint8_t kColorOverLife = 0x10;
    static constexpr uint8_t kDepthTest = 0x20;
    static constexpr uint8_t kDying = 0x40;
    static constexpr uint8_t kWarp = 0x80;
    static constexpr int kSparkType = 2;

    EmitterDefinition();
    EmitterDefinition(const EmitterDefinition&) = delete;
    EmitterDefinition& operator=(const EmitterDefinition&) = delete;

    // Makes this instance a fresh copy of the definition: no particles, not
    // dying, the spawn timer full so the first update emits at once.
    void CopyFrom(const EmitterDefinition& source);
    // The ranges that scale with the effect become the definition's times s.
    void SetScale(float s);

    // Emits the particles due and evolves the live ones by dt seconds.
    void Update(float dt);
    // Frees every particle and starts emitting again.
    void Restart();
    // With release the particles vanish at once; without, they finish their
    // lives and then the emitter finishes.
    void Stop(bool release);
    // Draws a new particle's velocities, colour, spin, life and sizes.
    void SpawnParticle(Particle& particle);

    bool HasFlag(uint8_t bit) const { return (flags & bit) != 0; }
    void SetFlag(uint8_t bit, bool on) { flags = on ? uint8_t(flags | bit) : uint8_t(flags & ~bit); }

    int32_t type = 1;
    Vector3 position{0.0f, 0.0f, 0.0f};
    Vector3 previousPosition{0.0f, 0.0f, 0.0f};
    VectorRange positionRange{{-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}};
    VectorRange startVelocity{{-80.0f, -6.0f, 0.0f}, {-64.0f, 6.0f, 0.0f}};
    VectorRange endVelocity{{-80.0f, -6.0f, 0.0f}, {-64.0f, 6.0f, 0.0f}};
    VectorRange acceleration{{0.0f, -0.1f, 0.0f}, {0.0f, -0.1f, 0.0f}};
    EmitterDefinition* definition = nullptr;
    VectorRange color{{0.5f, 0.1f, 0.0f}, {1.0f, 0.5f, 0.0f}};
    FloatRange startSize{2.0f, 4.0f};
    FloatRange endSize{8.0f, 12.0f};
    FloatRange lifetime{0.5f, 0.8f};
    float alphaStart = 0.8f;
    float alphaEnd = 0.0f;
    // The reader always sets these three; a record whose file never opened
    // keeps what an empty file would give.
    float alphaMiddle = 0.0f;
    FloatRange fadeTimes{100.0f, 100.0f};
    FloatRange velocityBlend{100.0f, 100.0f};
    FloatRange rotationSpeed{-1.0f, 1.0f};
    int32_t immortal = 0;
    FloatRange thickness{0.3f, 0.5f};
    FloatRange length{0.3f, 0.5f};
    ParticlePool* pool = nullptr;
    Particle* firstParticle = nullptr;
    Particle* lastParticle = nullptr;
    float spawnInterval = 0.01f;
    float spawnTimer = 0.01f;
    int32_t maxParticles = 128;
    int32_t liveCount = 0;
    int32_t spawnedCount = 0;
    String name;
    String textureName;
    Texture* texture = nullptr;
    String warpTextureName;
    Texture* warpTexture = nullptr;
    String materialName;
    Material* material = nullptr;
    float textureAnimationRate = 10.0f;
    float killDistanceSquared = 0.0f;
    int32_t blendMode = 512;
    EmitterDefinition* nextInstance = nullptr;
    EmitterDefinition** previousLink = nullptr;
    AABB bounds;
    // The particle effect this instance is attached to; null = free for reuse.
    Entity* owner = nullptr;
    Quaternion rotation;
    uint8_t flags = kActive | kEvolve | kColorOverLife | kDepthTest;
    // The particle system's detail level (2 full, 1 half, 0 no emission).
    const int32_t* detailLevel = nullptr;
};
