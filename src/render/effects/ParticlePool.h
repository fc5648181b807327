#pragma once

#include "math/Vector3.h"

#include <cstdint>

// One particle. It lives in the pool and is linked into its emitter's list.
struct Particle {
    Vector3 position;
    Vector3 velocity;
    Vector3 color;
    Vector3 accumulatedAcceleration;
    Vector3 acceleration;
    // The time step of its first update; not above -1 afterwards.
    float firstStep;
    float lifetime;
    float age;
    float size;
    float alpha;
    float animationTime;
    float rotationSpeed;
    float rotationAngle;
    float thickness;
    float length;
    float sizeAtBirth;
    float sizeAtDeath;
    Vector3 startVelocity;
    Vector3 endVelocity;
    int32_t frame;
    Particle* next;
    Particle* previous;
    Particle* nextFree;
};

// Every particle of every emitter, taken from an intrusive free list: no
// allocation per particle.
struct ParticlePool {
    static constexpr int kCapacity = 40960;

    ParticlePool();
    ParticlePool(const ParticlePool&) = delete;
    ParticlePool& operator=(const ParticlePool&) = delete;

    // The free-list head, taken off with its links cleared; null when empty.
    Particle* Alloc();
    void Free(Particle* particle);

    int32_t liveCount = 0;
    Particle particles[kCapacity];
    Particle* freeHead = nullptr;
};
