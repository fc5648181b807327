/*
 * A fixture and helpers for particle drawing tests. SetUp spawns an effect with one "still"
 * emitter, and tests must let it run before using fx or emitter. Fill links hand-placed particles
 * onto that emitter's list. UseRingUpTo marks the front of the vertex ring as used. RingVertex
 * reads vertices back from the device's copy of the ring buffer.
 */
#pragma once

#include "ParticleFXTestUtil.h"

#include "render/effects/ParticleDrawing.h"
#include "render/effects/ParticleRenderers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// The effect tests show Render counting this pass as seen for a non-demonic effect.
constexpr int kPass = 0x40000000;

// One vertex as the ring's bytes hold it.
struct StoredVertex {
    Vector3 position;
    uint32_t colour;
    float u, v;
};

// A particle effect with one emitter whose particles the test places by
// hand, drawn into the recording device.
class ParticleDrawingTest : public ParticleFXTest {
protected:
    void SetUp() override
    {
        ParticleFXTest::SetUp();
        fx = Spawn();
        emitter = Attach(*fx, "still");
    }

    // Live particles at the positions, in list order: white, opaque, half a
    // unit wide, unturned.
    std::vector<Particle*> Fill(EmitterDefinition& e, const std::vector<Vector3>& positions)
    {
        ParticlePool& pool = Particles().GetPool();
        std::vector<Particle*> out;
        for (const Vector3& at : positions) {
            Particle* p = pool.Alloc();
            // Zeroing leaves every field not set below at zero, so next is null and the new
            // particle ends the list.
            std::memset(p, 0, sizeof *p);
            p->position = at;
            p->color = Vector3(1, 1, 1);
            p->alpha = 1.0f;
            p->size = 0.5f;
            p->previous = e.lastParticle;
            if (e.lastParticle)
                e.lastParticle->next = p;
            else
                e.firstParticle = p;
            e.lastParticle = p;
            // The pool's and the emitter's live counts are both raised to match each linked
            // particle.
            ++pool.liveCount;
            ++e.liveCount;
            out.push_back(p);
        }
        return out;
    }
    std::vector<Particle*> FillRow(EmitterDefinition& e, int n)
    {
        std::vector<Vector3> positions;
        for (int i = 0; i < n; ++i)
            positions.push_back(Vector3(float(i), 0, 10));
        return Fill(e, positions);
    }

    // Earlier drawing took the ring's first n vertices.
    void UseRingUpTo(int n)
    {
        Particles().GetVertexRing()->Lock(n);
        Particles().GetVertexRing()->Unlock();
        // Clearing the log makes later checks see only the drawing under test.
        Device().Log().Clear();
    }

    StoredVertex RingVertex(int index)
    {
        const std::vector<uint8_t>* bytes = Device().BufferBytes(Particles().GetVertexBuffer());
        StoredVertex v{};
        // Each vertex takes 24 bytes, so index 2 needs at least 72. A missing or short buffer
        // fails the test and returns a zeroed vertex.
        if (!bytes || bytes->size() < size_t(index + 1) * 24) {
            ADD_FAILURE() << "vertex " << index << " outside the ring";
            return v;
        }
        const uint8_t* at = bytes->data() + index * 24;
        std::memcpy(&v.position.x, at, 4);
        std::memcpy(&v.position.y, at + 4, 4);
        std::memcpy(&v.position.z, at + 8, 4);
        std::memcpy(&v.colour, at + 12, 4);
        std::memcpy(&v.u, at + 16, 4);
        std::memcpy(&v.v, at + 20, 4);
        return v;
    }

    std::string RingHandle() { return std::to_string(Particles().GetVertexBuffer()); }

    ParticleFX* fx = nullptr;
    EmitterDefinition* emitter = nullptr;
};

inline void ExpectNear(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

