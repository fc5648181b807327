/*
 * Threads every slot into a singly linked free list at construction, so Alloc pops the head and
 * Free pushes a particle back on.
 */
#include "render/effects/ParticlePool.h"

ParticlePool::ParticlePool()
{
    for (int i = 0; i < kCapacity; i++)
        particles[i].nextFree = i + 1 < kCapacity ? &particles[i + 1] : nullptr;
    freeHead = &particles[0];
}

Particle* ParticlePool::Alloc()
{
    Particle* particle = freeHead;
    if (!particle)
        return nullptr;
    freeHead = particle->nextFree;
    // Cleared so a reused slot carries no emitter links from its last use.
    particle->next = nullptr;
    particle->previous = nullptr;
    return particle;
}

void ParticlePool::Free(Particle* particle)
{
    particle->nextFree = freeHead;
    freeHead = particle;
}
