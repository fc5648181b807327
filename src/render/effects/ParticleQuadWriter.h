#pragma once

#include "math/Vector3.h"
#include "render/effects/ParticleQuadGeometry.h"

#include <cstdint>

struct Particle;

// Writes particles as quads into locked vertex memory.
//
// Vertex layout (format 262, 24 bytes, little-endian):
//   0  f32 x, 4 f32 y, 8 f32 z   position
//   12 u32 colour                ARGB
//   16 f32 u, 20 f32 v           texture coordinates

constexpr int kParticleVertexSize = 24;
// A ring of 20000 vertices holds 5000 quads: the most one batch may lock.
constexpr int kParticleBatchQuads = 5000;

// What every quad of one drawing pass shares.
struct ParticleQuadContext {
    ParticleViewAxes axes;
    Vector3 cameraPosition;
    // Colour channels are multiplied by it (ParticleColorScale).
    float colorScale = 255.0f;
    // Sparks reach their direction both ways from the particle
    // (GetCentredSparkCorners) instead of starting at it.
    bool centredSparks = false;
};

void WriteParticleVertex(uint8_t* out, const Vector3& position, uint32_t colour, float u, float v);

// The four corners of a particle as its emitter draws it: a spark for
// emitters of the spark type (EmitterDefinition::kSparkType), a camera-facing square otherwise.
void GetEmitterParticleCorners(const ParticleQuadContext& context, int emitterType,
                               const Particle& particle, Vector3 corners[4]);
uint32_t GetParticleColor(const ParticleQuadContext& context, const Particle& particle);

// Four vertices of a quad for the static index buffer: corners 0..3.
void WriteParticleQuad(uint8_t* out, const Vector3 corners[4], uint32_t colour);
// Four vertices of a triangle strip: corners 0, 1, 3, 2.
void WriteParticleStrip(uint8_t* out, const Vector3 corners[4], uint32_t colour);

// Writes up to maxQuads particles of the list starting at first, in list
// order; returns how many it wrote and leaves next at the first particle
// not written (null at the end of the list).
int WriteParticleQuads(const ParticleQuadContext& context, int emitterType, const Particle* first,
                       int maxQuads, uint8_t* out, const Particle*& next);
