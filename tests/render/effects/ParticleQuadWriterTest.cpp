/*
 * Checks how the particle quad writer turns a linked list of particles into 24-byte vertices in
 * memory the caller supplies: four vertices per particle, in list order, up to a batch limit, with
 * an out-pointer telling where the next batch should resume. Vertices are read back byte by byte,
 * as the device reads them, so the layout, byte order and texture coordinates are tested along
 * with the positions. Separate tests check that spark particles stretch along their velocity and
 * that the strip helper reorders its corners.
 */
#include "render/effects/ParticlePool.h"
#include "render/effects/ParticleQuadWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kNormalType = 1;
constexpr int kSparkType = 2;

// One vertex as the device reads it: 24 bytes, little-endian.
struct ReadVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// The top byte is widened to uint32_t before the shift, so it never shifts into the sign bit of an
// int.
uint32_t GetU32(const uint8_t* in) { return in[0] | in[1] << 8 | in[2] << 16 | uint32_t(in[3]) << 24; }

float GetF32(const uint8_t* in)
{
    // memcpy reinterprets the bits as a float without breaking aliasing rules.
    uint32_t bits = GetU32(in);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

ReadVertex ReadAt(const std::vector<uint8_t>& memory, int index)
{
    // The vertex index times the 24-byte stride gives the offset; the colour sits at byte 12 and
    // the texture coordinates at bytes 16 and 20.
    const uint8_t* in = memory.data() + index * 24;
    return {GetF32(in), GetF32(in + 4), GetF32(in + 8), GetU32(in + 12), GetF32(in + 16), GetF32(in + 20)};
}

// Particles linked in list order, each at x = its index, size 1, unrotated,
// white at half alpha; a spark moves along +X.
class ParticleQuadWriterTest : public testing::Test {
protected:
    void SetUp() override
    {
        context.axes = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
        context.cameraPosition = Vector3(0, 0, -10);
        particles.resize(3);
        for (size_t i = 0; i < particles.size(); ++i) {
            Particle& p = particles[i];
            // Fields not set below start at zero.
            std::memset(&p, 0, sizeof p);
            p.position = Vector3(float(i), 0, 0);
            p.velocity = Vector3(1, 0, 0);
            p.color = Vector3(1, 1, 1);
            p.alpha = 0.5f;
            p.size = 1.0f;
            p.length = 2.0f;
            p.thickness = 0.25f;
            // The last particle ends the list with nullptr, and the writer reports that back
            // through its next out-parameter.
            p.next = i + 1 < particles.size() ? &particles[i + 1] : nullptr;
        }
    }

    ParticleQuadContext context;
    std::vector<Particle> particles;
};

TEST_F(ParticleQuadWriterTest, QuadsFollowListOrderWithCornerTextureCoordinates)
{
    // The 0xCD fill makes untouched bytes detectable. The limit of 10 exceeds the three particles,
    // so all three are written.
    std::vector<uint8_t> memory(3 * 4 * 24, 0xCD);
    const Particle* next = &particles[0];
    EXPECT_EQ(WriteParticleQuads(context, kNormalType, &particles[0], 10, memory.data(), next), 3);
    EXPECT_EQ(next, nullptr);
    const float u[4] = {0, 1, 1, 0}, v[4] = {1, 1, 0, 0};
    // Size 1 puts the corners one unit either side of each centre. The colour 0x7FFFFFFF is white
    // with alpha 0.5 truncated to 0x7F.
    const float dx[4] = {-1, 1, 1, -1}, dy[4] = {1, 1, -1, -1};
    for (int q = 0; q < 3; ++q) {
        for (int c = 0; c < 4; ++c) {
            ReadVertex vertex = ReadAt(memory, q * 4 + c);
            EXPECT_FLOAT_EQ(vertex.x, float(q) + dx[c]) << "quad " << q << " corner " << c;
            EXPECT_FLOAT_EQ(vertex.y, dy[c]) << "quad " << q << " corner " << c;
            EXPECT_FLOAT_EQ(vertex.z, 0.0f);
            EXPECT_EQ(vertex.colour, 0x7FFFFFFFu);
            EXPECT_EQ(vertex.u, u[c]);
            EXPECT_EQ(vertex.v, v[c]);
        }
    }
}

TEST_F(ParticleQuadWriterTest, BatchLimitStopsAtTheNextParticle)
{
    std::vector<uint8_t> memory(3 * 4 * 24, 0xCD);
    const Particle* next = nullptr;
    // A limit of 2 writes particles 0 and 1, which is 2 * 4 * 24 = 192 bytes, and leaves next on
    // particle 2.
    EXPECT_EQ(WriteParticleQuads(context, kNormalType, &particles[0], 2, memory.data(), next), 2);
    EXPECT_EQ(next, &particles[2]);
    // Nothing beyond the two quads was touched.
    for (size_t i = 2 * 4 * 24; i < memory.size(); ++i)
        ASSERT_EQ(memory[i], 0xCD) << "byte " << i;
    // Resuming from next writes at the start of memory again, so particle 2 at x = 2 puts its
    // corner 0 at x = 1.
    EXPECT_EQ(WriteParticleQuads(context, kNormalType, next, 2, memory.data(), next), 1);
    EXPECT_EQ(next, nullptr);
    EXPECT_FLOAT_EQ(ReadAt(memory, 0).x, 1.0f);  // particle 2's corner 0
}

TEST_F(ParticleQuadWriterTest, SparkEmittersStretchAlongTheVelocity)
{
    std::vector<uint8_t> memory(4 * 24);
    particles[0].next = nullptr;
    const Particle* next = nullptr;
    // Velocity (1,0,0) times length 2 gives the direction (2,0,0). With the camera on -Z, the side
    // runs along Y with the thickness 0.25.
    ASSERT_EQ(WriteParticleQuads(context, kSparkType, &particles[0], 1, memory.data(), next), 1);
    // Corner 1 and 2 lie a spark length ahead; 2 and 3 on the particle's line.
    EXPECT_FLOAT_EQ(ReadAt(memory, 1).x, 2.0f);
    EXPECT_FLOAT_EQ(ReadAt(memory, 2).x, 2.0f);
    EXPECT_FLOAT_EQ(ReadAt(memory, 2).y, 0.0f);
    EXPECT_FLOAT_EQ(ReadAt(memory, 3).x, 0.0f);
    EXPECT_NEAR(std::fabs(ReadAt(memory, 0).y), 0.25f, 1e-6f);
}

TEST_F(ParticleQuadWriterTest, StripWritesCornersZeroOneThreeTwo)
{
    Vector3 corners[4] = {Vector3(0, 1, 0), Vector3(1, 1, 0), Vector3(1, 0, 0), Vector3(0, 0, 0)};
    std::vector<uint8_t> memory(4 * 24);
    // In strip order, vertex 2 is the bottom-left corner (0,0) and vertex 3 is the bottom-right
    // corner (1,0), and each keeps its own texture coordinates.
    WriteParticleStrip(memory.data(), corners, 0x11223344);
    struct Expected {
        float x, y, u, v;
    } expected[4] = {{0, 1, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {1, 0, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        ReadVertex vertex = ReadAt(memory, i);
        EXPECT_EQ(vertex.x, expected[i].x) << i;
        EXPECT_EQ(vertex.y, expected[i].y) << i;
        EXPECT_EQ(vertex.u, expected[i].u) << i;
        EXPECT_EQ(vertex.v, expected[i].v) << i;
        EXPECT_EQ(vertex.colour, 0x11223344u) << i;
        EXPECT_EQ(memory[i * 24 + 12], 0x44) << "colour is little-endian";
    }
}

} // namespace
