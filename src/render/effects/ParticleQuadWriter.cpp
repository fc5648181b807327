/*
 * Serialises particles into 24-byte little-endian vertices. Corners come from the geometry
 * helpers, and each colour is packed once per particle and repeated on its four vertices.
 * WriteParticleQuads walks an emitter's linked list until the list ends or the batch is full. The
 * next pointer it leaves lets a caller resume the same list in a further batch.
 */
#include "render/effects/ParticleQuadWriter.h"

#include "render/effects/EmitterDefinition.h"
#include "render/effects/ParticlePool.h"

#include <cstring>

namespace {

// Texture coordinates of corners 0..3.
constexpr float kCornerU[4] = {0.0f, 1.0f, 1.0f, 0.0f};
constexpr float kCornerV[4] = {1.0f, 1.0f, 0.0f, 0.0f};

// Stores the low byte first, so the layout is little-endian whatever the host byte order.
void PutU32(uint8_t* out, uint32_t value)
{
    out[0] = uint8_t(value);
    out[1] = uint8_t(value >> 8);
    out[2] = uint8_t(value >> 16);
    out[3] = uint8_t(value >> 24);
}

void PutF32(uint8_t* out, float value)
{
    uint32_t bits;
    // memcpy copies the float's bit pattern into an integer without breaking aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(out, bits);
}

void WriteCorner(uint8_t* out, const Vector3 corners[4], int corner, uint32_t colour)
{
    WriteParticleVertex(out, corners[corner], colour, kCornerU[corner], kCornerV[corner]);
}

} // namespace

void WriteParticleVertex(uint8_t* out, const Vector3& position, uint32_t colour, float u, float v)
{
    PutF32(out, position.x);
    PutF32(out + 4, position.y);
    PutF32(out + 8, position.z);
    PutU32(out + 12, colour);
    PutF32(out + 16, u);
    PutF32(out + 20, v);
}

void GetEmitterParticleCorners(const ParticleQuadContext& context, int emitterType,
                               const Particle& particle, Vector3 corners[4])
{
    Vector3 a, b;
    if (emitterType == EmitterDefinition::kSparkType) {
        GetSparkCorners(particle.position, particle.velocity, particle.length, particle.thickness,
                        context.cameraPosition, a, b, corners);
        // Centred sparks reuse the direction and side GetSparkCorners computed, overwriting the
        // corners it wrote.
        if (context.centredSparks)
            GetCentredSparkCorners(particle.position, a, b, corners);
    } else
        GetParticleCorners(context.axes, particle.position, particle.size, particle.rotationAngle, a, b, corners);
}

uint32_t GetParticleColor(const ParticleQuadContext& context, const Particle& particle)
{
    return PackParticleColor(particle.color.x, particle.color.y, particle.color.z, particle.alpha,
                             context.colorScale);
}

void WriteParticleQuad(uint8_t* out, const Vector3 corners[4], uint32_t colour)
{
    for (int corner = 0; corner < 4; ++corner)
        WriteCorner(out + corner * kParticleVertexSize, corners, corner, colour);
}

void WriteParticleStrip(uint8_t* out, const Vector3 corners[4], uint32_t colour)
{
    // Swapping corners 2 and 3 turns the clockwise quad order into a strip whose triangles are (0,
    // 1, 3) and (1, 3, 2).
    static constexpr int kStripOrder[4] = {0, 1, 3, 2};
    for (int i = 0; i < 4; ++i)
        WriteCorner(out + i * kParticleVertexSize, corners, kStripOrder[i], colour);
}

int WriteParticleQuads(const ParticleQuadContext& context, int emitterType, const Particle* first,
                       int maxQuads, uint8_t* out, const Particle*& next)
{
    int written = 0;
    const Particle* particle = first;
    // Stops at the end of the list or at maxQuads; with maxQuads 0 nothing is written and next is
    // first.
    for (; particle && written < maxQuads; particle = particle->next, ++written) {
        Vector3 corners[4];
        GetEmitterParticleCorners(context, emitterType, *particle, corners);
        // Each quad takes 4 * 24 = 96 bytes, so the third quad (written = 2) starts at byte 192.
        WriteParticleQuad(out + written * 4 * kParticleVertexSize, corners, GetParticleColor(context, *particle));
    }
    next = particle;
    return written;
}
